// One tool over the transactions of a record, one transaction block at a
// time: the walk of every bloc and interaction of the block, the tool's
// decisions (engine/InteractionRules), their reports in the order of the
// reading, and the block the transaction becomes in a target.
//
// vekrecord runs one editor over its source; the suite program runs a list
// of editors over each block in turn, each on the block the one before
// gave, so that a list of edits is the chain of single runs in one pass.
#ifndef VEK_ENGINE_TRANSACTIONEDITOR_H_
#define VEK_ENGINE_TRANSACTIONEDITOR_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ToolVariables.h"
#include "record/TransactionReader.h"
#include "engine/TransactionWriter.h"
#include "record/DataTypes.h"
#include "run/Run.h"

namespace vek {

// A change the tool made, for a caller that reports changes its own way.
// The texts are views, valid during the call.
struct ChangeNote {
  enum Kind {
    kPath,    // the path of ident went from old_text to new_text
    kEvent,   // the event of ident went from old_text to new_text
    kData,    // data item position of ident: old_text and new_text are the
              // values as the console shows them; type is its type
    kDelete,  // the interaction ident (path old_text) was left out
    kInsert,  // a copy of the interaction ident (path new_text) went in
              // before (position -1) or after (1) the interaction whose
              // ident is old_text
  };
  Kind kind;
  std::string_view ident;
  std::string_view old_text;
  std::string_view new_text;
  int position = 0;
  const DataType* type = nullptr;
  // The new value is the old one, byte for byte (type and payload for
  // kData): the edit matched, but what it sets is already there.
  bool same = false;
};

class ChangeObserver {
 public:
  virtual ~ChangeObserver() = default;
  virtual void OnChange(const ChangeNote& note) = 0;
};

// Which interactions the tool may act on; the others go on as they are.
class InteractionFilter {
 public:
  virtual ~InteractionFilter() = default;
  // The interaction of a bloc (its bytes in memory form). A non-empty
  // *failure says the choice could not be made: the run then fails.
  virtual bool Selects(std::string_view bloc, std::string* failure) = 0;
};

class TransactionEditor {
 public:
  // run: the outputs (reports, dump, errors), the trace switch and the
  // outcome. build: the editor makes the block each transaction becomes.
  // observer, when given, hears of every change.
  TransactionEditor(Run& run, const ToolVariables& tool, bool build,
                    ChangeObserver* observer = nullptr, InteractionFilter* filter = nullptr);

  enum class Result {
    kDone,     // the transaction was walked to its end
    kRefused,  // a change was refused (its error printed): the run fails
  };
  // Walks one transaction block. A record that cannot be read ends the run
  // (vek::RunAborted).
  Result Process(std::string_view block);

  // After Process, when building: the block is the source block itself, or
  // Block() is what it became (empty: it produces no block).
  bool Unchanged() const { return writer_.Unchanged(); }
  const std::string& Block() { return writer_.Finish(); }
  std::size_t BlockSize() const { return writer_.Size(); }

  // An interaction met the tool's condition (listed, found, changed or
  // deleted) in some transaction so far.
  bool Matched() const { return matched_; }

  // For an editor that takes the walk up part way: the transactions
  // before the next block (their numbers are in the run's reports).
  void StartAfter(int transactions) { transaction_number_ = transactions; }

  // -Check: the dump's Interactions element around the transactions.
  void StartDump();
  void EndDump();

 private:
  // How the blocs of a transaction ended.
  enum class BlocsEnd { kDone, kRefused };
  // How the data items of an interaction ended.
  enum class ItemsEnd {
    kEndMarker,  // the end-marker item behind the bloc's bytes
    kPastBloc,   // an item ran past the bloc's end: framed error, defect
    kRefused,    // a data change was refused: error printed
  };

  template <typename... Args>
  void Trace(const char* format, Args... args);
  void Print(std::string_view text) {
    out_.text().append(text);
    out_.Commit();
  }
  void Note(const ChangeNote& note) {
    if (observer_ != nullptr) observer_->OnChange(note);
  }

  BlocsEnd WalkBlocs(TransactionReader& transaction);
  void BeginBloc(std::size_t size, bool writers_form);
  bool WalkInteraction(BlocReader& bloc, std::string_view ident, std::string_view bytes,
                       std::size_t start, std::size_t end);
  void EndOfTransactionBloc(TransactionReader& transaction, std::string_view ident,
                            bool as_read, std::size_t start, std::size_t end);
  void ReadField(BlocReader& bloc, std::string_view* field, const char* length_trace,
                 const char* text_trace, const char* fatal_message, bool with_length);
  [[noreturn]] void FatalFieldError(const std::string& message);
  bool DecideAndReportPath(std::string_view ident, std::string_view path);
  bool DecideAndReportEvent(std::string_view ident, std::string_view event);
  // How the measure of the next data item ended.
  enum class ItemStep { kItem, kEnd, kPastBloc };
  ItemsEnd RunDataItems(BlocReader& bloc, std::string_view ident);
  int TakeQuietItems(BlocReader& bloc, std::string_view ident);
  ItemStep MeasureItem(BlocReader& bloc, std::uint8_t* last_code, ItemView* item);
  void ShowItem(int number, const DataType* type, const ItemView& item, int length, bool xml);
  void WarnEmptyItem(std::string_view ident);
  ItemsEnd EndPastBloc(std::string_view ident);
  bool ChangeItem(std::string_view ident, int number, const DataType& type,
                  std::string_view payload);
  void Refuse(const std::string& explanation, const std::string& source);
  void FlushInteraction(std::string_view bytes, std::size_t start, std::size_t end);
  void DataLine(std::string_view head, int number, std::string_view tail,
                const DataType* type, std::string_view payload, bool old_value);

  // The tool's variables for the interaction at hand: the tool's own, or
  // no tool's where the filter passes the interaction by.
  const ToolVariables& v() const { return *current_; }

  Run& run_;
  const ToolVariables& tool_;
  const ToolVariables* current_;
  InteractionFilter* filter_;
  OutputBuffer& out_;
  ChangeObserver* observer_;
  bool build_;
  bool data_tool_;  // the tool changes data items (ToolRow::ChangesData)

  // What is shown for the current interaction: nothing, console lines (a
  // find or delete tool selected it), or the -Check dump (the whole run).
  enum OutputMode { kShowNothing = 0, kShowConsole = 1, kShowXml = 2 };
  int output_mode_ = kShowNothing;
  bool deleted_ = false;
  bool matched_ = false;
  int kept_count_ = 0;    // interactions of the transaction whose path was copied
  int listed_count_ = 0;  // interactions of the transaction listed
  std::string first_listed_ident_;  // the BLOC attribute
  int transaction_number_ = 0;
  int bloc_number_ = 0;

  // The block being built, and what goes on of the current interaction when
  // it differs from its bloc: it is then written again from the bloc, with
  // what changed in place.
  TransactionWriter writer_;
  std::string bloc_out_;
  bool changed_ = false;
  enum class PathOut { kNone, kSame, kNew } path_out_ = PathOut::kSame;
  std::string new_path_;
  bool new_event_ = false;
  int items_taken_ = 0;  // data items read whole from the bloc
  struct Replacement {
    int number;
    std::uint8_t code;
    std::string payload;
  };
  std::vector<Replacement> replacements_;
  TextBuffer scratch_;  // a value on its way to a report
};

}  // namespace vek

#endif  // VEK_ENGINE_TRANSACTIONEDITOR_H_
