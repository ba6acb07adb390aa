#include "textform/RecordDumper.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "platform/VEKMarshal.h"
#include "record/HeaderForm.h"
#include "record/MemoryForm.h"
#include "record/RecordXml.h"
#include "xml/XmlText.h"

namespace vek::textform {

namespace {

namespace fmt = vek::format;

// The ident of the end bloc that closes a transaction: the prefix alone.
constexpr std::string_view kEndIdent = fmt::kEndOfTransactionPrefix;

// One bloc of a transaction block, sorted by the form it can be shown in.
struct Bloc {
  enum Kind { kInteraction, kEnd, kRaw };
  Kind kind = kRaw;
  std::uint8_t code = fmt::kChar;  // code of the bloc item
  std::string_view bytes;          // the bloc item's payload
  std::vector<MemoryItem> items;   // kInteraction, kEnd
};

Bloc Classify(const MemoryItem& item) {
  Bloc b;
  b.code = item.code;
  b.bytes = item.payload;
  if (item.code != fmt::kChar || !ScanMemoryForm(item.payload, &b.items) ||
      b.items.empty() || b.items[0].code != fmt::kChar) {
    b.kind = Bloc::kRaw;
    return b;
  }
  const std::string_view ident = b.items[0].payload;
  if (b.items.size() == 1 && ident.starts_with(fmt::kEndOfTransactionPrefix) &&
      IsPlainText(ident)) {
    b.kind = Bloc::kEnd;
  } else if (b.items.size() >= 3 && b.items[1].code == fmt::kChar &&
             b.items[2].code == fmt::kChar) {
    b.kind = Bloc::kInteraction;
  } else {
    b.kind = Bloc::kRaw;
  }
  return b;
}

// A file item as read: its code, its payload, and the bytes its length took.
struct FileItem {
  std::uint8_t code = 0;
  std::string payload;
  int length_size = 0;

  // The writers give a length in the shortest form; a longer one is kept
  // with LengthSize so that the text compiles into the same bytes.
  bool LongLength() const {
    return static_cast<std::size_t>(length_size) !=
           vek::VarintLength(static_cast<std::uint32_t>(payload.size()));
  }
};

void AppendTransaction(std::string* out, const std::vector<Bloc>& blocs,
                       const FileItem& block) {
  // The implicit form, as the record dump shows a transaction: its
  // interactions, closed by a plain "CEOB" bloc that the text leaves out.
  // A block length in a long form needs the Transaction element to carry it.
  bool implicit = !block.LongLength() && blocs.size() >= 2 &&
                  blocs.back().kind == Bloc::kEnd &&
                  blocs.back().items[0].payload == kEndIdent;
  for (std::size_t i = 0; implicit && i + 1 < blocs.size(); ++i)
    implicit = blocs[i].kind == Bloc::kInteraction;

  const std::string_view indent = implicit ? "" : "  ";
  if (!implicit) AppendTransactionStart(out, block.length_size, block.payload.size());
  std::string first_ident;
  bool have_first = false;
  for (std::size_t i = 0; i < blocs.size(); ++i) {
    const Bloc& b = blocs[i];
    if (implicit && i + 1 == blocs.size()) break;
    switch (b.kind) {
      case Bloc::kInteraction:
        AppendExactInteraction(out, indent, b.items, have_first ? &first_ident : nullptr);
        if (!have_first) {
          first_ident = DisplayText(b.items[0].payload);
          have_first = true;
        }
        break;
      case Bloc::kEnd:
        AppendEndBloc(out, b.items[0].payload);
        break;
      case Bloc::kRaw:
        AppendRawBloc(out, b.code, b.bytes);
        break;
    }
  }
  if (!implicit) AppendTransactionEnd(out);
}

void AppendBlock(std::string* out, const FileItem& block,
                 std::vector<MemoryItem>* scratch) {
  if (block.code == fmt::kBlockType && ScanMemoryForm(block.payload, scratch) &&
      !scratch->empty()) {
    std::vector<Bloc> blocs;
    blocs.reserve(scratch->size());
    for (const MemoryItem& item : *scratch) blocs.push_back(Classify(item));
    AppendTransaction(out, blocs, block);
    return;
  }
  AppendRawItem(out, "  <Block", block.code, block.payload, block.length_size);
}

void AppendHeader(std::string* out, const FileItem& block) {
  HeaderFields f;
  if (block.code == fmt::kBlockType && ParseStandardHeader(block.payload, &f) &&
      IsPlainText(f.vendor) && IsPlainText(f.tool) && IsPlainText(f.date)) {
    AppendExactSource(out, f, block.length_size, block.payload.size());
    return;
  }
  AppendRawItem(out, "<Header", block.code, block.payload, block.length_size);
}

void Emit(std::FILE* out, std::string* text) {
  if (!text->empty()) std::fwrite(text->data(), 1, text->size(), out);
  text->clear();
}

// Reads the next file item into *item; false at the end or at damage.
bool NextItem(VEKMarshal& reader, FileItem* item) {
  int n = reader.ReadNextLength();
  if (n <= 0 || reader.GetLastStatus() != 0) return false;
  item->code = static_cast<std::uint8_t>(MshLastDataType());
  item->length_size = reader.LastLengthSize();
  item->payload.resize(static_cast<std::size_t>(n));
  reader.Read(item->payload.data(), &n);
  item->payload.resize(static_cast<std::size_t>(n));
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
  std::string text;
  AppendDocumentStart(&text);
  FileItem block;
  if (NextItem(reader, &block)) {
    AppendHeader(&text, block);
    text += kInteractionsStart;
    std::vector<MemoryItem> scratch;
    while (NextItem(reader, &block)) {
      AppendBlock(&text, block, &scratch);
      if (text.size() >= (1u << 16)) Emit(out, &text);
    }
    text += kInteractionsEnd;
  }
  text += kRecordEnd;
  Emit(out, &text);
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
