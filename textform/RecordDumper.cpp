#include "textform/RecordDumper.h"

#include <string_view>
#include <vector>

#include "platform/RecordFormat.h"
#include "platform/VEKOrderedPipeline.h"
#include "platform/VEKTerminalText.h"
#include "record/HeaderForm.h"
#include "record/RecordXml.h"
#include "textform/BlockShape.h"
#include "xml/XmlText.h"

namespace vek::textform {

namespace {

namespace fmt = vek::format;

// True when DisplayText(bytes) is bytes itself: printable ASCII.
bool ShowsAsItIs(std::string_view bytes) {
  for (unsigned char c : bytes)
    if (c < 0x20 || c >= 0x7F) return false;
  return true;
}

// The text of blocks. One formatter a thread: its shape keeps the items of
// the block in hand from one block to the next, so that memory is
// allocated only when a block has more items than any before it. (Aligned
// so that the formatters of two threads share no cache line.)
class alignas(64) XmlFormatter {
 public:
  void Format(const RecordBlock& block, std::string* out) {
    if (block.number == 0) {
      Header(out, block);
      out->append(kInteractionsStart);
      return;
    }
    if (!shape_.Take(block)) {
      AppendRawItem(out, "  <Block", block.code, block.payload, block.length_size);
      return;
    }
    Transaction(out, block);
  }

 private:
  void Header(std::string* out, const RecordBlock& block) {
    HeaderFields f;
    if (block.code == fmt::kBlockType && ParseStandardHeader(block.payload, &f) &&
        IsPlainText(f.vendor) && IsPlainText(f.tool) && IsPlainText(f.date)) {
      AppendExactSource(out, f, block.length_size, block.payload.size());
      return;
    }
    AppendRawItem(out, "<Header", block.code, block.payload, block.length_size);
  }

  void Transaction(std::string* out, const RecordBlock& block) {
    // A plain transaction is shown as the record dump shows it: its
    // interactions, without the "CEOB" bloc that closes it. Any other is a
    // Transaction element with every bloc.
    const std::vector<BlocShape>& blocs = shape_.blocs();
    const bool implicit = shape_.plain();
    const std::string_view indent = implicit ? "" : "  ";
    if (!implicit) AppendTransactionStart(out, block.length_size, block.payload.size());
    // BLOC of every interaction but the first: the first one's ident as it
    // shows, worked out once it is needed.
    std::string_view first_ident;
    bool have_first = false, first_shown = false;
    const std::size_t shown = implicit ? blocs.size() - 1 : blocs.size();
    for (std::size_t i = 0; i < shown; ++i) {
      const BlocShape& b = blocs[i];
      switch (b.kind) {
        case BlocShape::kInteraction:
          if (!have_first) {
            AppendExactInteraction(out, indent, shape_.ItemsOf(b), nullptr);
            first_ident = shape_.ItemsOf(b)[0].payload;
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
          AppendExactInteraction(out, indent, shape_.ItemsOf(b), &first_ident);
          break;
        case BlocShape::kEnd:
          // The End element carries its ident as plain text only: an end
          // bloc whose ident is not is shown by its bytes.
          if (IsPlainText(shape_.EndIdent(b))) {
            AppendEndBloc(out, shape_.EndIdent(b));
            break;
          }
          AppendRawBloc(out, b.code, b.bytes);
          break;
        case BlocShape::kRaw:
          AppendRawBloc(out, b.code, b.bytes);
          break;
      }
    }
    if (!implicit) AppendTransactionEnd(out);
  }

  TransactionShape shape_;
  std::string first_display_;
};

}  // namespace

DumpResult DumpRecord(const char* path, std::FILE* out, bool terminal) {
  FormatPlan plan;
  AppendDocumentStart(&plan.start);
  plan.workers = MachineWorkers();
  std::vector<XmlFormatter> formatters(plan.workers + 1);
  std::vector<std::string> shown(terminal ? plan.workers + 1 : 0);
  plan.format = [&formatters, &shown, terminal](const RecordBlock& block, std::string* text,
                                                std::size_t worker) {
    if (!terminal) return formatters[worker].Format(block, text);
    std::string& raw = shown[worker];
    raw.clear();
    formatters[worker].Format(block, &raw);
    AppendTerminalXml(text, raw);
  };
  plan.end = [](const RecordTotals& totals, const DumpResult&) {
    // The document is whole however the reading ended.
    std::string text;
    if (totals.header) text.append(kInteractionsEnd);
    text.append(kRecordEnd);
    return text;
  };
  return FormatRecord(path, out, plan);
}

}  // namespace vek::textform
