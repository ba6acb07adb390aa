/*
 * Scans a file forward for the next transaction block that holds. At each offset the candidates
 * that end there are settled first, by their stored CRC and then by their payload, and after that
 * the offset is tried as the start of a new candidate. One running CRC serves both steps, and
 * since it cannot go back, both must ask for it in rising order of offset.
 */
#include "api/Resync.h"


#include <algorithm>
#include <set>
#include <tuple>

#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "platform/VEKCrc32.h"
#include "record/BlockInteractions.h"
#include "record/RecordReader.h"

namespace vek::suite {
namespace {

namespace fmt = vek::format;

struct Candidate {
  long long end;    // of the payload: where its CRC is stored
  long long start;  // of the item
  std::uint32_t crc_before;  // the running CRC at start
  std::uint32_t length;
  std::uint8_t length_size;
  bool operator<(const Candidate& o) const {
    // The start breaks ties, so two candidates with the same end both stay in the set, and the one
    // that starts earlier is tried first.
    return std::tie(end, start) < std::tie(o.end, o.start);
  }
};

// The CRC-32 of the scanned bytes from the scan's start up to a place.
class RunningCrc {
 public:
  RunningCrc(FileWindow& file, long long from) : file_(file), at_(from) {}

  // Takes the CRC up to offset (never back); false when the file cannot be
  // read.
  bool AdvanceTo(long long offset) {
    while (at_ < offset) {
      std::string_view bytes;
      const auto n = static_cast<std::size_t>(std::min<long long>(offset - at_, 1 << 18));
      // A short read is taken and the loop goes on behind it, but no bytes at all before offset is
      // a failure.
      if (!file_.Get(at_, n, &bytes) || bytes.empty()) return false;
      crc_ = Crc32(crc_, bytes.data(), bytes.size());
      at_ += static_cast<long long>(bytes.size());
    }
    return true;
  }
  std::uint32_t Value() const { return crc_; }

 private:
  FileWindow& file_;
  long long at_;
  std::uint32_t crc_ = 0;
};

bool ParsesAsTransaction(std::string_view payload) {
  BlockInteractions walk(payload);
  BlocInteraction first;
  return walk.Next(&first) || !walk.EndIdent().empty();
}

// Rules 1 and 2 at p; the bytes from p on are in bytes.
bool Frames(std::string_view bytes, long long p, long long size, Candidate* c) {
  // Four bytes are the least that can pass: the type, one length byte and the two of the memory
  // header.
  if (bytes.size() < 4 || static_cast<std::uint8_t>(bytes[0]) != fmt::kBlockType) return false;
  const ItemHead head = ReadItemHead(bytes.substr(0, 1 + fmt::kMaxVarintBytes));
  const std::uint32_t length = head.length;
  const std::size_t used = head.used;
  // A length of 5 spread over two varint bytes is refused.
  if (head.read != VarintResult::kOk || used != VarintLength(length) ||
      length < fmt::kMemoryHeaderSize)
    return false;
  if (!fmt::StartsWithMemoryHeader(bytes.substr(1 + used))) return false;
  // At p 100 with a two-byte length of 300, end is 403, and the file must reach at least 407 to
  // hold the CRC.
  const long long end = p + 1 + static_cast<long long>(used) + length;
  if (end + static_cast<long long>(fmt::kCrcSize) > size) return false;
  c->end = end;
  c->start = p;
  c->length = length;
  c->length_size = static_cast<std::uint8_t>(used);
  return true;
}

}  // namespace

bool FindNextBlock(FileWindow& file, long long from, FoundBlock* found, std::string* error) {
  const long long size = file.Size();
  RunningCrc running(file, from);
  std::set<Candidate> pending;
  // The CRC is kept close behind the scan, inside the window.
  constexpr long long kLag = 1 << 16;

  auto fail = [&] {
    *error = file.Error();
    return false;
  };
  // Rules 3 and 4 for the candidates that end at p.
  auto resolve = [&](long long p, bool* accepted) {
    while (!pending.empty() && pending.begin()->end == p) {
      const Candidate c = *pending.begin();
      pending.erase(pending.begin());
      if (!running.AdvanceTo(p)) return false;
      // The running CRC at p covers the bytes before the item and the item itself. Combining
      // crc_before with 0 over the item's length gives the share of the earlier bytes, and the XOR
      // takes it out, leaving the CRC of the item alone.
      const std::uint32_t item_crc =
          running.Value() ^ Crc32Combine(c.crc_before, 0, static_cast<std::uint64_t>(p - c.start));
      std::string_view stored;
      if (!file.Get(p, fmt::kCrcSize, &stored)) return false;
      if (stored.size() != fmt::kCrcSize || DecodeFixed32(stored.data()) != item_crc) continue;
      std::string_view payload;
      const long long at = c.start + 1 + c.length_size;
      if (!file.Get(at, c.length, &payload)) return false;
      if (payload.size() != c.length || !ParsesAsTransaction(payload)) continue;
      found->offset = c.start;
      found->length_size = c.length_size;
      found->length = c.length;
      found->crc = item_crc;
      found->payload.assign(payload);
      *accepted = true;
      return true;
    }
    return true;
  };

  for (long long p = from; p < size; ++p) {
    bool accepted = false;
    // Frames leaves room for the CRC, so each candidate's end lies below size and the loop reaches
    // it.
    if (!resolve(p, &accepted)) return fail();
    if (accepted) return true;
    std::string_view bytes;
    if (!file.Get(p, 1 + fmt::kMaxVarintBytes + fmt::kMemoryHeaderSize, &bytes)) return fail();
    Candidate c;
    if (Frames(bytes, p, size, &c)) {
      if (!running.AdvanceTo(p)) return fail();
      c.crc_before = running.Value();
      if (pending.size() < kMaxPending) {
        pending.insert(c);
      } else if (c < *pending.rbegin()) {
        pending.erase(std::prev(pending.end()));
        pending.insert(c);
      }
    } else if ((p - from) % kLag == 0 && !running.AdvanceTo(p)) {
      return fail();
    }
  }
  // The error stays untouched here, which is how a caller tells the end of the file from a failed
  // read.
  return false;
}

}  // namespace vek::suite
