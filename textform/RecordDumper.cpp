#include "textform/RecordDumper.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "platform/VEKMarshal.h"
#include "platform/VEKOrderedPipeline.h"
#include "record/HeaderForm.h"
#include "record/MemoryForm.h"
#include "record/RecordXml.h"
#include "xml/XmlText.h"

namespace vek::textform {

namespace {

namespace fmt = vek::format;

// The ident of the end bloc that closes a transaction: the prefix alone.
constexpr std::string_view kEndIdent = fmt::kEndOfTransactionPrefix;

// A file item as read: its code, its payload, and the bytes its length took.
struct FileItem {
  std::uint8_t code = 0;
  std::string_view payload;
  int length_size = 0;

  // The writers give a length in the shortest form; a longer one is kept
  // with LengthSize so that the text compiles into the same bytes.
  bool LongLength() const {
    return static_cast<std::size_t>(length_size) !=
           vek::VarintLength(static_cast<std::uint32_t>(payload.size()));
  }
};

// True when DisplayText(bytes) is bytes itself: printable ASCII.
bool ShowsAsItIs(std::string_view bytes) {
  for (unsigned char c : bytes)
    if (c < 0x20 || c >= 0x7F) return false;
  return true;
}

// The text of blocks. One formatter a thread: it keeps the items of the
// block in hand from one block to the next, so that memory is allocated
// only when a block has more items than any before it. (Aligned so that
// the formatters of two threads share no cache line.)
class alignas(64) BlockFormatter {
 public:
  void Header(std::string* out, const FileItem& block) {
    HeaderFields f;
    if (block.code == fmt::kBlockType && ParseStandardHeader(block.payload, &f) &&
        IsPlainText(f.vendor) && IsPlainText(f.tool) && IsPlainText(f.date)) {
      AppendExactSource(out, f, block.length_size, block.payload.size());
      return;
    }
    AppendRawItem(out, "<Header", block.code, block.payload, block.length_size);
  }

  void Block(std::string* out, const FileItem& block) {
    if (block.code == fmt::kBlockType && ScanMemoryForm(block.payload, &blocs_) &&
        !blocs_.empty()) {
      Classify();
      Transaction(out, block);
      return;
    }
    AppendRawItem(out, "  <Block", block.code, block.payload, block.length_size);
  }

 private:
  // One bloc of the transaction block, sorted by the form it can be shown in.
  struct Bloc {
    enum Kind { kInteraction, kEnd, kRaw };
    Kind kind = kRaw;
    std::uint8_t code = fmt::kChar;  // code of the bloc item
    std::string_view bytes;          // the bloc item's payload
    std::size_t first = 0;           // its items in items_ (kInteraction, kEnd)
    std::size_t count = 0;
  };

  std::span<const MemoryItem> ItemsOf(const Bloc& b) const {
    return std::span<const MemoryItem>(items_.data() + b.first, b.count);
  }

  void Classify() {
    shown_.clear();
    items_.clear();
    for (const MemoryItem& item : blocs_) {
      Bloc b;
      b.code = item.code;
      b.bytes = item.payload;
      b.first = items_.size();
      if (item.code == fmt::kChar && AppendMemoryForm(item.payload, &items_) &&
          items_.size() > b.first && items_[b.first].code == fmt::kChar) {
        b.count = items_.size() - b.first;
        const std::string_view ident = items_[b.first].payload;
        if (b.count == 1 && ident.starts_with(fmt::kEndOfTransactionPrefix) &&
            IsPlainText(ident)) {
          b.kind = Bloc::kEnd;
        } else if (b.count >= 3 && items_[b.first + 1].code == fmt::kChar &&
                   items_[b.first + 2].code == fmt::kChar) {
          b.kind = Bloc::kInteraction;
        }
      }
      if (b.kind == Bloc::kRaw) {
        items_.resize(b.first);
        b.count = 0;
      }
      shown_.push_back(b);
    }
  }

  void Transaction(std::string* out, const FileItem& block) {
    // The implicit form, as the record dump shows a transaction: its
    // interactions, closed by a plain "CEOB" bloc that the text leaves out.
    // A block length in a long form needs the Transaction element to carry it.
    bool implicit = !block.LongLength() && shown_.size() >= 2 &&
                    shown_.back().kind == Bloc::kEnd &&
                    items_[shown_.back().first].payload == kEndIdent;
    for (std::size_t i = 0; implicit && i + 1 < shown_.size(); ++i)
      implicit = shown_[i].kind == Bloc::kInteraction;

    const std::string_view indent = implicit ? "" : "  ";
    if (!implicit) AppendTransactionStart(out, block.length_size, block.payload.size());
    // BLOC of every interaction but the first: the first one's ident as it
    // shows, worked out once it is needed.
    std::string_view first_ident;
    bool have_first = false, first_shown = false;
    const std::size_t shown = implicit ? shown_.size() - 1 : shown_.size();
    for (std::size_t i = 0; i < shown; ++i) {
      const Bloc& b = shown_[i];
      switch (b.kind) {
        case Bloc::kInteraction:
          if (!have_first) {
            AppendExactInteraction(out, indent, ItemsOf(b), nullptr);
            first_ident = items_[b.first].payload;
            have_first = true;
            break;
          }
          if (!first_shown) {
            if (!ShowsAsItIs(first_ident)) {
              first_display_ = DisplayText(first_ident);
              first_ident = first_display_;
            }
            first_shown = true;
          }
          AppendExactInteraction(out, indent, ItemsOf(b), &first_ident);
          break;
        case Bloc::kEnd:
          AppendEndBloc(out, items_[b.first].payload);
          break;
        case Bloc::kRaw:
          AppendRawBloc(out, b.code, b.bytes);
          break;
      }
    }
    if (!implicit) AppendTransactionEnd(out);
  }

  std::vector<MemoryItem> blocs_;  // the bloc items of the block
  std::vector<Bloc> shown_;        // the same, sorted
  std::vector<MemoryItem> items_;  // the items of every bloc, one after the other
  std::string first_display_;
};

// A batch of the record: blocks in the order of the file, and literal
// texts between them; and the text made of them. (Aligned so that the
// batches that two threads fill share no cache line.)
struct alignas(64) DumpBatch {
  struct Entry {
    enum Kind { kText, kHeader, kBlock };
    Kind kind;
    std::uint8_t code;
    int length_size;
    std::size_t offset, size;  // the payload in input (kHeader, kBlock)
    std::string_view text;     // kText
  };
  std::string input;  // the payloads, one after the other
  std::vector<Entry> entries;
  std::string output;

  void Clear() {
    input.clear();
    entries.clear();
  }
  void AddText(std::string_view text) {
    entries.push_back({Entry::kText, 0, 0, 0, 0, text});
  }
  void AddBlock(Entry::Kind kind, std::uint8_t code, int length_size,
                std::string_view payload) {
    entries.push_back({kind, code, length_size, input.size(), payload.size(), {}});
    input.append(payload);
  }
};

// Blocks are handed to the workers about this many bytes at a time.
constexpr std::size_t kBatchBytes = std::size_t{1} << 16;
// A batch that a very large block made larger than this gives its memory
// back once written.
constexpr std::size_t kBatchKeep = std::size_t{4} << 20;
// While the batches in the workers' hands hold this many bytes of the
// record, no further one is filled: a run of very large blocks is not
// read in all at once.
constexpr std::size_t kBytesInHand = std::size_t{8} << 20;

void MakeText(DumpBatch& b, BlockFormatter* formatter) {
  b.output.clear();
  for (const DumpBatch::Entry& e : b.entries) {
    if (e.kind == DumpBatch::Entry::kText) {
      b.output.append(e.text);
      continue;
    }
    const FileItem block{e.code, std::string_view(b.input).substr(e.offset, e.size),
                         e.length_size};
    if (e.kind == DumpBatch::Entry::kHeader)
      formatter->Header(&b.output, block);
    else
      formatter->Block(&b.output, block);
  }
}

void Shrink(std::string* s) {
  if (s->capacity() > kBatchKeep) std::string().swap(*s);
}

// Reads the next file item; false at the end or at damage. The payload
// stays valid until the next call.
bool NextItem(VEKMarshal& reader, std::uint8_t* code, int* length_size,
              std::string_view* payload) {
  const int n = reader.ReadNextLength();
  if (n <= 0 || reader.GetLastStatus() != 0) return false;
  *code = static_cast<std::uint8_t>(MshLastDataType());
  *length_size = reader.LastLengthSize();
  *payload = reader.TakePendingPayload();
  return reader.GetLastStatus() == 0;
}

}  // namespace

DumpResult DumpRecord(const char* path, std::FILE* out) {
  DumpResult result;
  VEKMarshal reader(VEKMarshalFileReader);
  if (reader.OpenArchiveBuffer(path, "rb") <= 0) {
    result.status = DumpResult::kCannotRead;
    result.message = reader.LastError();
    return result;
  }
  const std::size_t threads = MachineWorkers();
  std::vector<BlockFormatter> formatters(threads + 1);
  OrderedPipeline<DumpBatch> pipeline(
      threads, kBytesInHand,
      [&formatters](DumpBatch& b, std::size_t worker) { MakeText(b, &formatters[worker]); },
      [out](DumpBatch& b) {
        if (!b.output.empty()) std::fwrite(b.output.data(), 1, b.output.size(), out);
        Shrink(&b.input);
        Shrink(&b.output);
      });

  std::string document_start;
  AppendDocumentStart(&document_start);
  DumpBatch* batch = &pipeline.Next();
  batch->Clear();
  batch->AddText(document_start);
  std::uint8_t code;
  int length_size;
  std::string_view payload;
  if (NextItem(reader, &code, &length_size, &payload)) {
    batch->AddBlock(DumpBatch::Entry::kHeader, code, length_size, payload);
    batch->AddText(kInteractionsStart);
    while (NextItem(reader, &code, &length_size, &payload)) {
      batch->AddBlock(DumpBatch::Entry::kBlock, code, length_size, payload);
      if (batch->input.size() >= kBatchBytes) {
        pipeline.Submit(batch->input.size());
        batch = &pipeline.Next();
        batch->Clear();
      }
    }
    batch->AddText(kInteractionsEnd);
  }
  batch->AddText(kRecordEnd);
  pipeline.Submit(batch->input.size());
  pipeline.Finish();

  const VEKArchiveDamage& damage = reader.Damage();
  if (damage.IsDamage()) {
    result.status = DumpResult::kDamaged;
    result.message = "damaged at block " + std::to_string(damage.block) +
                     ", byte offset " + std::to_string(damage.offset) + ": " +
                     damage.what + "; the text shows the blocks before it";
  }
  reader.CleanArchiving();
  reader.CloseArchiving();
  return result;
}

}  // namespace vek::textform
