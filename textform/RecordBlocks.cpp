#include "textform/RecordBlocks.h"

#include <vector>

#include "platform/VEKOrderedPipeline.h"

namespace vek::textform {

namespace {

// A batch of blocks in the order of the file, their payloads one after the
// other, and the text made of them. (Aligned so that the batches that two
// threads fill share no cache line.)
struct alignas(64) BlockBatch {
  struct Entry {
    std::uint8_t code;
    int length_size;
    std::uint64_t number;
    std::size_t offset, size;  // the payload in input
  };
  std::string input;
  std::vector<Entry> entries;
  std::string output;

  void Clear() {
    input.clear();
    entries.clear();
  }
  void Add(std::uint8_t code, int length_size, std::uint64_t number, std::string_view payload) {
    entries.push_back({code, length_size, number, input.size(), payload.size()});
    input.append(payload);
  }
};

// Blocks are handed to the workers about this many bytes at a time.
constexpr std::size_t kBatchBytes = std::size_t{1} << 16;
// A batch that a very large block made larger than this gives its memory
// back once written.
constexpr std::size_t kBatchKeep = std::size_t{4} << 20;
// While the batches in the workers' hands hold this many bytes of the
// record, no further one is filled.
constexpr std::size_t kBytesInHand = std::size_t{8} << 20;

void Shrink(std::string* s) {
  if (s->capacity() > kBatchKeep) std::string().swap(*s);
}

}  // namespace

DumpResult FormatRecord(const char* path, std::FILE* out, const FormatPlan& plan) {
  DumpResult result;
  RecordReader reader;
  if (reader.Open(path != nullptr ? path : "") != RecordReader::Opened::kYes) {
    result.status = DumpResult::kCannotRead;
    result.message = reader.Error();
    return result;
  }
  if (!plan.start.empty()) std::fwrite(plan.start.data(), 1, plan.start.size(), out);

  RecordTotals totals;
  {
    OrderedPipeline<BlockBatch> pipeline(
        plan.workers, kBytesInHand,
        [&plan](BlockBatch& b, std::size_t worker) {
          b.output.clear();
          for (const BlockBatch::Entry& e : b.entries) {
            RecordBlock block;
            block.code = e.code;
            block.length_size = e.length_size;
            block.number = e.number;
            block.payload = std::string_view(b.input).substr(e.offset, e.size);
            plan.format(block, &b.output, worker);
          }
        },
        [out](BlockBatch& b) {
          if (!b.output.empty()) std::fwrite(b.output.data(), 1, b.output.size(), out);
          Shrink(&b.input);
          Shrink(&b.output);
        });
    BlockBatch* batch = &pipeline.Next();
    batch->Clear();
    RecordBlock item;
    if (reader.NextItem(&item)) {
      totals.header = true;
      batch->Add(item.code, item.length_size, 0, item.payload);
      while (reader.NextItem(&item)) {
        ++totals.blocks;
        if (totals.blocks > plan.shown_blocks) continue;
        ++totals.shown;
        batch->Add(item.code, item.length_size, totals.blocks, item.payload);
        if (batch->input.size() >= kBatchBytes) {
          pipeline.Submit(batch->input.size());
          batch = &pipeline.Next();
          batch->Clear();
        }
      }
    }
    pipeline.Submit(batch->input.size());
    pipeline.Finish();
  }

  if (const RecordDamage* damage = reader.Damage()) {
    result.status = DumpResult::kDamaged;
    result.message = "damaged at block " + std::to_string(damage->block) +
                     ", byte offset " + std::to_string(damage->offset) + ": " +
                     damage->what + "; the text shows the blocks before it";
  }
  reader.Close();
  if (plan.end) {
    const std::string end = plan.end(totals, result);
    if (!end.empty()) std::fwrite(end.data(), 1, end.size(), out);
  }
  return result;
}

}  // namespace vek::textform
