// The chunks the record API reads views in, at chunk sizes far below the
// library's own, so that a small input has its blocks, its damage and its
// end on every side of the chunks' edges. Apart from the API's reader: the
// record layer's block reader is named here alone.
#include "api/ChunkReader.h"
#include "fuzz/FuzzViewText.h"

namespace vekfuzz {

std::string ChunksText(const std::string& path, std::size_t chunk_bytes, std::size_t workers,
                       bool* read) {
  *read = false;
  vek::BlockReader file;
  if (file.Open(path) != vek::BlockReader::Opened::kYes) return "";
  vek::RecordBlock first;
  if (!file.NextItem(&first)) return "";
  vek::ChunkReader chunks;
  if (!chunks.Start(file.Descriptor(), first.offset + first.size, 0, workers, chunk_bytes))
    return "";
  std::string out;
  vek::TransactionView t;
  while (chunks.Next(&t)) AppendView(t, &out);
  if (!chunks.Error().empty()) return "";
  if (const auto& d = chunks.Damage())
    out += DamageText(d->block + 1, static_cast<std::uint64_t>(d->offset),
                      d->kind == vek::RecordDamage::Kind::kTruncated ? 0 : 1, d->what);
  *read = true;
  return out;
}

}  // namespace vekfuzz
