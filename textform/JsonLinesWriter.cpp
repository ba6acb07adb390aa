/*
 * Turns each block of a record into JSON lines, in readable form where the bytes allow it and in
 * hexadecimal where they do not. FormatRecord reads the blocks and calls the format function on
 * worker threads, each with the JsonFormatter at its own index, so no lock is needed. Block 0 goes
 * to the header code; TransactionShape splits the others into blocs, and the result decides
 * between bare interaction lines, a transaction line followed by its blocs, and a single raw block
 * line.
 */
#include "textform/JsonLinesWriter.h"

#include <cmath>
#include <span>
#include <vector>

#include "platform/RecordFormat.h"
#include "platform/VEKOrderedPipeline.h"
#include "record/DataTypes.h"
#include "record/HeaderForm.h"
#include "record/NumberText.h"
#include "record/RecordXml.h"
#include "textform/BlockShape.h"
#include "textform/JsonDataItem.h"
#include "textform/JsonText.h"
#include "textform/RecordBlocks.h"
#include "xml/HexText.h"

namespace vek::textform {
namespace {

namespace fmt = vek::format;

void PutHexMember(std::string* out, std::string_view bytes) {
  out->append("\"hex\":\"");
  AppendHex(out, bytes);
  out->push_back('"');
}

// `,"code":N` unless code is the block code 1.
void PutCode(std::string* out, std::uint8_t code) {
  if (code == fmt::kBlockType) return;
  out->append(",\"code\":");
  AppendInteger(out, code);
}

// `,"length_size":N` when the length took more bytes than the shortest form.
void PutLengthSize(std::string* out, const RecordBlock& block) {
  if (!block.LongLength()) return;
  out->append(",\"length_size\":");
  AppendInteger(out, block.length_size);
}

// `{"kind":"KIND","transaction":N`
void PutLineStart(std::string* out, std::string_view kind, std::uint64_t transaction) {
  out->append("{\"kind\":\"");
  out->append(kind);
  out->append("\",\"transaction\":");
  AppendInteger(out, static_cast<std::int64_t>(transaction));
}

// items must hold at least three entries: the ident, path and event, in that order. The rest are
// data items numbered from 1, so items[3] gets number 1 (3 - 2).
void PutInteraction(std::string* out, std::uint64_t transaction,
                    std::span<const MemoryItem> items) {
  PutLineStart(out, "interaction", transaction);
  out->push_back(',');
  AppendJsonText(out, "ident", items[0].payload);
  out->push_back(',');
  AppendJsonText(out, "path", items[1].payload);
  out->push_back(',');
  AppendJsonText(out, "event", items[2].payload);
  out->append(",\"data\":[");
  for (std::size_t i = 3; i < items.size(); ++i) {
    if (i > 3) out->push_back(',');
    AppendJsonDataItem(out, static_cast<int>(i - 2), items[i].code, items[i].payload);
  }
  out->append("]}\n");
}

void PutHeaderStart(std::string* out) {
  out->append("{\"kind\":\"header\",\"form\":\"");
  out->append(kRecordVersion);
  out->push_back('"');
}

void PutHeader(std::string* out, const RecordBlock& block) {
  PutHeaderStart(out);
  HeaderFields f;
  // The readable members are used only if all three texts are UTF-8, as AppendJsonString requires;
  // otherwise the whole payload goes out as hex, so that no byte is lost.
  if (block.code == fmt::kBlockType && ParseStandardHeader(block.payload, &f) &&
      IsUtf8(f.vendor) && IsUtf8(f.tool) && IsUtf8(f.date)) {
    out->append(",\"vendor\":");
    AppendJsonString(out, f.vendor);
    out->append(",\"tool\":");
    AppendJsonString(out, f.tool);
    out->append(",\"version\":\"");
    out->push_back(f.version);
    out->append("\",\"date\":");
    AppendJsonString(out, f.date);
    PutLengthSize(out, block);
  } else {
    PutCode(out, block.code);
    PutLengthSize(out, block);
    out->push_back(',');
    PutHexMember(out, block.payload);
  }
  out->append("}\n");
}

// Aligned to 64 bytes so that neighbours in the formatters vector, used by different threads, do
// not share a cache line of that size.
class alignas(64) JsonFormatter {
 public:
  void Format(const RecordBlock& block, std::string* out) {
    if (block.number == 0) return PutHeader(out, block);
    if (!shape_.Take(block)) {
      PutLineStart(out, "block", block.number);
      PutCode(out, block.code);
      PutLengthSize(out, block);
      out->push_back(',');
      PutHexMember(out, block.payload);
      out->append("}\n");
      return;
    }
    const std::vector<BlocShape>& blocs = shape_.blocs();
    if (shape_.plain()) {
      // The last bloc, which closes the transaction, gets no line: four blocs print three
      // interactions. Testing i + 1 against the size also keeps an empty list from wrapping
      // around.
      for (std::size_t i = 0; i + 1 < blocs.size(); ++i)
        PutInteraction(out, block.number, shape_.ItemsOf(blocs[i]));
      return;
    }
    // A transaction of another shape gets a line of its own first, even without interactions, and
    // then one line for each bloc in order, the end bloc included.
    PutLineStart(out, "transaction", block.number);
    PutLengthSize(out, block);
    out->append("}\n");
    for (const BlocShape& b : blocs) {
      switch (b.kind) {
        case BlocShape::kInteraction:
          PutInteraction(out, block.number, shape_.ItemsOf(b));
          break;
        case BlocShape::kEnd:
          PutLineStart(out, "end", block.number);
          out->push_back(',');
          AppendJsonText(out, "ident", shape_.EndIdent(b));
          out->append("}\n");
          break;
        case BlocShape::kRaw:
          PutLineStart(out, "bloc", block.number);
          PutCode(out, b.code);
          out->push_back(',');
          PutHexMember(out, b.bytes);
          out->append("}\n");
          break;
      }
    }
  }

 private:
  TransactionShape shape_;
};

}  // namespace

DumpResult DumpRecordJson(const char* path, std::FILE* out) {
  FormatPlan plan;
  plan.workers = MachineWorkers();
  // Worker numbers run from 0 to plan.workers inclusive, so 4 workers need 5 formatters; one fewer
  // would be indexed past its end.
  std::vector<JsonFormatter> formatters(plan.workers + 1);
  plan.format = [&formatters](const RecordBlock& block, std::string* text, std::size_t worker) {
    formatters[worker].Format(block, text);
  };
  plan.end = [](const RecordTotals& totals, const DumpResult&) {
    std::string text;
    // A file with no block (or damaged in its first): the header line
    // says that there is none.
    if (!totals.header) {
      PutHeaderStart(&text);
      text.append(",\"absent\":true}\n");
    }
    return text;
  };
  return FormatRecord(path, out, plan);
}

}  // namespace vek::textform
