// The walk over a source record: transaction blocks, their blocs, and in
// each bloc one interaction (ident, path, event, data items). The selected
// tool decides what happens to every interaction (engine/InteractionRules);
// the walk prints the decisions' reports and the dump in the order in which
// it reads, and builds the block each transaction becomes in the target.
//
// What no tool changes goes on as it was read: a bloc in the writers' form
// keeps its bytes, and a transaction whose blocs all kept theirs is copied
// with the CRC it came with. Nothing is decoded into copies or re-encoded
// for that; a tool without a target builds no block at all.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ConsoleOutput.h"
#include "engine/InteractionRules.h"
#include "engine/TransactionReader.h"
#include "engine/TransactionWriter.h"
#include "engine/VEKRecordEngine.h"
#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "platform/VEKString.h"
#include "platform/VEKTrace.h"
#include "record/DataTypes.h"
#include "record/ErrorFrame.h"
#include "record/RecordXml.h"
#include "run/RunParameters.h"

namespace fmt = vek::format;

namespace {

constexpr int kTraceLevel = 5;

// What is shown for the current interaction.
enum OutputMode {
  kShowNothing = 0,
  kShowConsole = 1,  // a find or delete tool selected the interaction
  kShowXml = 2,      // the -Check dump, for the whole run
};

// How the blocs of a transaction ended.
enum class BlocsEnd { kDone, kRefused };

// How the data items of an interaction ended.
enum class ItemsEnd {
  kEndMarker,  // the end-marker item behind the bloc's bytes
  kPastBloc,   // an item ran past the bloc's end: framed error, defect
  kRefused,    // a data change was refused: error printed
};

class Walk {
 public:
  explicit Walk(VEKRecordEngine& engine)
      : e_(engine), run_(engine.run), v_(engine.Tool), out_(*engine.run.out) {}
  int Run();

 private:
  template <typename... Args>
  void Trace(const char* format, Args... args) {
    if (run_.trace) traprint(run_.trace_handle, kTraceLevel, format, args...);
  }
  void Print(std::string_view text) {
    out_.text().append(text);
    out_.Commit();
  }

  BlocsEnd WalkBlocs(vek::TransactionReader& transaction);
  bool ReadField(vek::BlocReader& bloc, std::string_view* field, const char* length_trace,
                 const char* text_trace, const char* fatal_message, bool with_length);
  [[noreturn]] void FatalFieldError(const std::string& message);
  ItemsEnd RunDataItems(vek::BlocReader& bloc, std::string_view ident);
  ItemsEnd EndPastBloc(std::string_view ident);
  void Refuse(const std::string& explanation, const std::string& source);
  void CloseEndOfTransaction(std::string_view ident);
  void CloseTransaction();

  VEKRecordEngine& e_;
  vek::Run& run_;
  const vek::ToolVariables& v_;
  vek::OutputBuffer& out_;

  int output_mode_ = kShowNothing;
  bool deleted_ = false;
  bool refused_ = false;
  bool matched_ = false;  // an interaction met the tool's condition
  int kept_count_ = 0;    // interactions of the transaction whose path was copied
  int listed_count_ = 0;  // interactions of the transaction listed
  std::string first_listed_ident_;  // the BLOC attribute
  int transaction_number_ = 0;
  int bloc_number_ = 0;

  // What goes on of the current interaction when it differs from its bloc:
  // it is then written again from the bloc, with what changed in place.
  void FlushInteraction(std::string_view bytes, std::size_t start, std::size_t end);
  void DataLine(std::string_view head, int number, std::string_view tail,
                const vek::DataType* type, std::string_view payload, bool old_value);

  bool build_ = false;
  vek::TransactionWriter writer_;
  std::string bloc_out_;
  bool changed_ = false;  // the interaction differs from its bloc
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
  bool data_tool_ = false;  // -ChangeData, -ChangeDataString
};

int Walk::Run() {
  output_mode_ = kShowNothing;
  if (run_.tool_mode == vek::kToolCheck) {
    output_mode_ = kShowXml;
    Print(vek::kInteractionsStart);
  }
  // The block of every transaction is built for a target; with tracing on
  // also without one, since the traces give its sizes.
  build_ = e_.TargetStream != nullptr || run_.trace;
  data_tool_ = v_.tool == vek::kToolChangeData || v_.tool == vek::kToolChangeDataString;

  transaction_number_ = 0;
  int block_length = 0;
  for (;;) {
    char* block = nullptr;
    int length = 0;
    const int read = e_.SourceStream->ReadBlock(&block, &length);
    if (read == 0) block_length = length;
    Trace("Read LgBuffer memoire =%d\n", block_length);
    if (read != 0) {
      if (output_mode_ == kShowXml) {
        out_.text().append(vek::kInteractionsEnd);
        Print(vek::kRecordEnd);
      }
      break;
    }

    const std::string_view source(block, static_cast<std::size_t>(length));
    vek::TransactionReader transaction(source);
    ++transaction_number_;
    Trace(" --------Bloc Transaction = %d ---------\n", transaction_number_);
    writer_.Begin(source);
    listed_count_ = 0;
    first_listed_ident_.clear();
    kept_count_ = 0;
    bloc_number_ = 0;

    if (WalkBlocs(transaction) == BlocsEnd::kRefused) {
      // Nothing of a run that refused a change is published.
      run_.outcome.ReportFailure();
      if (e_.TargetStream) e_.TargetStream->Abandon();
      break;
    }
    CloseTransaction();
  }
  // A find that listed nothing, an edit whose condition nothing met: the
  // answer is no. -Check lists every interaction, even of an empty record.
  if (!matched_ && run_.tool_mode != vek::kToolCheck) run_.outcome.ReportNoMatch();
  return 0;
}

void Walk::FatalFieldError(const std::string& message) {
  vek::PrintErrorLine(*run_.err, message);
  vek::AbortRun(run_.outcome);
}

// Reads one of the three fields; a field that is missing, empty, or runs
// past its bloc ends the run.
bool Walk::ReadField(vek::BlocReader& bloc, std::string_view* field,
                     const char* length_trace, const char* text_trace,
                     const char* fatal_message, bool with_length) {
  vek::ItemView item;
  int length = 0;
  bool ok = false;
  if (!run_.trace && bloc.TakeInBloc(&item)) {
    length = static_cast<int>(item.payload.size());
    ok = length >= 1;
  } else {
    const vek::Measure m = bloc.Next();
    Trace(length_trace, m.length);
    length = m.length;
    ok = m.length >= 1 && m.in_bloc;
    if (ok) item = bloc.Take();
  }
  if (!ok) {
    std::string message = fatal_message;
    if (with_length) vek::AppendDecimal(&message, length);
    FatalFieldError(message);
  }
  if (item.code != fmt::kChar) changed_ = true;  // written again with code 1
  *field = item.payload;
  if (run_.trace) {
    const std::string text(vek::UpToNul(item.payload));
    Trace(text_trace, text.c_str(), static_cast<int>(item.payload.size()));
  }
  return true;
}

void Walk::Refuse(const std::string& explanation, const std::string& source) {
  vek::PrintStructFrame(*run_.err, explanation, source);
  refused_ = true;
}

BlocsEnd Walk::WalkBlocs(vek::TransactionReader& transaction) {
  for (;;) {
    const std::size_t start = transaction.Offset();
    std::string_view bytes;
    bool writers_form = false;
    const vek::TransactionReader::Next next = transaction.NextBloc(&bytes, &writers_form);
    if (next == vek::TransactionReader::Next::kNoBloc) {
      vek::PrintStructFrame(*run_.err, " Invalid ident length or end of transaction buffer ",
                            " You have reached the end of file ");
      run_.outcome.ReportDefect();
      return BlocsEnd::kDone;
    }
    if (next == vek::TransactionReader::Next::kEndMarker) {
      vek::PrintStructFrame(*run_.err, " End of Transaction buffer ",
                            " You have reached the end of file ");
      run_.outcome.ReportDefect();
      writer_.DropBloc();
      return BlocsEnd::kDone;
    }
    const std::size_t end = transaction.Offset();

    ++bloc_number_;
    deleted_ = false;
    Trace("     ---------Bloc =%d--\n", bloc_number_);
    Trace("LgBuffer = %d\n", static_cast<int>(bytes.size()));
    vek::BlocReader bloc(bytes);
    if (output_mode_ == kShowConsole) output_mode_ = kShowNothing;
    changed_ = !writers_form;
    path_out_ = PathOut::kSame;
    new_event_ = false;
    items_taken_ = 0;
    replacements_.clear();

    std::string_view ident, path, event;
    ReadField(bloc, &ident, "lgdataident = %d", "Ident :%s Ident lg :%d\n",
              " Invalid ident length or end of file ", false);
    if (ident.compare(0, fmt::kEndOfTransactionPrefixSize, fmt::kEndOfTransactionPrefix) ==
        0) {
      // The end-of-transaction bloc goes on as its ident alone: as it was
      // read, when it holds nothing else.
      const bool as_read = !changed_ && bloc.AtEnd() && bloc.Shortest();
      CloseEndOfTransaction(ident);
      if (build_ && vek::KeepEndOfTransaction(v_.tool, kept_count_)) {
        if (as_read && !run_.trace) {
          writer_.KeepBloc(start, end);
        } else {
          bloc_out_.clear();
          vek::StartMemoryForm(&bloc_out_);
          vek::AppendMemoryItem(&bloc_out_, fmt::kChar, ident);
          writer_.AddBloc(bloc_out_);
        }
      } else {
        writer_.DropBloc();
      }
      // The walk reads no bloc behind the end-of-transaction bloc; any that
      // is there is not copied, and the run says so.
      if (transaction.BlocsFollow()) {
        std::string source = " Transaction ";
        vek::AppendDecimal(&source, transaction_number_);
        source += " goes on behind its end-of-transaction bloc; the rest is not copied ";
        vek::PrintStructFrame(*run_.err, " Blocs after the end of transaction ", source);
        run_.outcome.ReportDefect();
        writer_.DropBloc();
      }
      return BlocsEnd::kDone;
    }

    // The ident.
    if (vek::DeletesIdent(v_, ident)) {
      vek::ConsoleLine(out_, "## Interaction deleted ID=", ident);
      output_mode_ = kShowConsole;
      deleted_ = true;
      matched_ = true;
    }

    // The path.
    ReadField(bloc, &path, "lgdatapath = %d", "Path  :%s Path lg :%d\n",
              "## Invalid path length or end of file ", false);
    const vek::PathDecision p = vek::DecidePath(v_, ident, path);
    switch (p.kind) {
      case vek::PathDecision::kCopy:
        ++kept_count_;
        break;
      case vek::PathDecision::kChange:
        matched_ = true;
        changed_ = true;
        vek::ConsoleLine(out_, p.sub_path ? "## Change subpath at interaction ID="
                                          : "## Change path at interaction ID=",
                         ident);
        vek::ConsoleLine(out_, "  Old path = ", path);
        vek::ConsoleLine(out_, "  New path = ", p.new_path);
        Trace(p.sub_path ? "Change sub Path  :%s Path lg :%d\n"
                         : "Change Path  :%s Path lg :%d\n",
              p.new_path.c_str(), static_cast<int>(p.new_path.size()));
        path_out_ = PathOut::kNew;
        new_path_ = p.new_path;
        break;
      case vek::PathDecision::kEmptyPath: {
        std::string source = " The new path of interaction ID=";
        source += vek::UpToNul(ident);
        source += " is empty ";
        Refuse(" Invalid new path ", source);
        return BlocsEnd::kRefused;
      }
      case vek::PathDecision::kFound:
        path_out_ = PathOut::kNone;
        matched_ = true;
        vek::ConsoleLine(out_, "## Path found for interaction : ");
        vek::ConsoleLine(out_, "   ID=", ident);
        output_mode_ = kShowConsole;
        break;
      case vek::PathDecision::kListed:
        path_out_ = PathOut::kNone;
        if (listed_count_ == 0) first_listed_ident_ = vek::UpToNul(ident);
        ++listed_count_;
        matched_ = true;
        if (output_mode_ == kShowXml) {
          vek::AppendCheckInteractionStart(&out_.text(), ident, path,
                                           listed_count_ >= 2 ? &first_listed_ident_ : nullptr);
          out_.Commit();
        } else {
          vek::ConsoleLine(out_, "   Path=", path);
          vek::ConsoleLine(out_, "   ID=", ident);
          output_mode_ = kShowConsole;
        }
        break;
      case vek::PathDecision::kDelete:
        vek::ConsoleLine(out_, "   Path=", path);
        output_mode_ = kShowConsole;
        deleted_ = true;
        break;
      case vek::PathDecision::kDeleteByPath:
        vek::ConsoleLine(out_, "## Interaction deleted ID=", ident);
        vek::ConsoleLine(out_, "   Path=", path);
        output_mode_ = kShowConsole;
        deleted_ = true;
        matched_ = true;
        break;
      case vek::PathDecision::kNothing:
        path_out_ = PathOut::kNone;
        break;
    }

    // The event.
    ReadField(bloc, &event, "lgdatanotif = %d", "Notif :%s Notif lg :%d\n",
              " Invalid notification length or end of file = ", true);
    if (output_mode_ == kShowConsole) {
      vek::ConsoleLine(out_, "   Event=", event);
    } else if (output_mode_ == kShowXml) {
      vek::AppendCheckEvent(&out_.text(), event);
      out_.Commit();
    }
    switch (vek::DecideEvent(v_, ident).kind) {
      case vek::EventDecision::kDelete:
        output_mode_ = kShowConsole;
        deleted_ = true;
        break;
      case vek::EventDecision::kEmptyEvent: {
        std::string source = " The new event of interaction ID=";
        source += vek::UpToNul(ident);
        source += " is empty ";
        Refuse(" Invalid new event ", source);
        return BlocsEnd::kRefused;
      }
      case vek::EventDecision::kChange:
        matched_ = true;
        changed_ = true;
        vek::ConsoleLine(out_, "## Change event at interaction ID=", ident);
        vek::ConsoleLine(out_, "   Old event = ", event);
        vek::ConsoleLine(out_, "   New event = ", *v_._PNewEvent);
        new_event_ = true;
        break;
      case vek::EventDecision::kCopy:
        break;
    }

    // The data items.
    const ItemsEnd items_end = RunDataItems(bloc, ident);
    if (items_end == ItemsEnd::kRefused) return BlocsEnd::kRefused;
    if (items_end == ItemsEnd::kPastBloc || !bloc.Shortest()) changed_ = true;

    if (output_mode_ == kShowXml) Print(vek::kInteractionEnd);
    if (deleted_) {
      output_mode_ = kShowConsole;
      writer_.DropBloc();
      continue;
    }
    FlushInteraction(bytes, start, end);
  }
}

// The interaction goes into the transaction's block: as the bytes of its
// bloc when nothing differs, written again otherwise (and always with
// tracing on, whose lines give its size).
void Walk::FlushInteraction(std::string_view bytes, std::size_t start, std::size_t end) {
  if (!build_) return;
  if (!changed_ && !run_.trace) {
    writer_.KeepBloc(start, end);
    return;
  }
  vek::BlocReader bloc(bytes);
  bloc.Next();
  const vek::ItemView ident = bloc.Take();
  bloc.Next();
  const vek::ItemView path = bloc.Take();
  bloc.Next();
  const vek::ItemView event = bloc.Take();
  bloc_out_.clear();
  vek::StartMemoryForm(&bloc_out_);
  vek::AppendMemoryItem(&bloc_out_, fmt::kChar, ident.payload);
  if (path_out_ == PathOut::kSame) vek::AppendMemoryItem(&bloc_out_, fmt::kChar, path.payload);
  if (path_out_ == PathOut::kNew) vek::AppendMemoryItem(&bloc_out_, fmt::kChar, new_path_);
  vek::AppendMemoryItem(&bloc_out_, fmt::kChar, new_event_ ? *v_._PNewEvent : event.payload);
  std::size_t r = 0;
  for (int number = 1; number <= items_taken_; ++number) {
    bloc.Next();
    const vek::ItemView item = bloc.Take();
    if (r < replacements_.size() && replacements_[r].number == number) {
      vek::AppendMemoryItem(&bloc_out_, replacements_[r].code, replacements_[r].payload);
      ++r;
    } else {
      vek::AppendMemoryItem(&bloc_out_, item.code, item.payload);
    }
  }
  Trace("LgBuffer memoire =%d\n", static_cast<int>(bloc_out_.size()));
  Trace("-------bd3 = %d", 1);
  writer_.AddBloc(bloc_out_);
}

// "HEAD" NUMBER "TAIL" then the item's value, as a console line. The line
// is laid out in a buffer of its own and appended whole, but for a text.
void Walk::DataLine(std::string_view head, int number, std::string_view tail,
                    const vek::DataType* type, std::string_view payload, bool old_value) {
  char line[160];
  char* p = line;
  auto put = [&p](std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  };
  put(head);
  p = std::to_chars(p, line + sizeof line, number).ptr;
  put(tail);
  vek::TextBuffer& t = out_.text();
  if (type != nullptr && type->IsNumber()) {
    if (type->kind == vek::ValueKind::kSigned || type->kind == vek::ValueKind::kUnsigned)
      p = std::to_chars(p, line + sizeof line, vek::IntegerValue(*type, payload)).ptr;
    else
      p = std::to_chars(p, line + sizeof line, vek::RealValue(*type, payload),
                        std::chars_format::general, 6)
              .ptr;
    *p++ = '\n';
    t.append(line, static_cast<std::size_t>(p - line));
  } else {
    t.append(line, static_cast<std::size_t>(p - line));
    if (type != nullptr)
      vek::AppendConsoleValue(&t, *type, payload, old_value);
    else
      t.append(vek::UpToNul(payload));
    t.push_back('\n');
  }
  out_.Commit();
}

ItemsEnd Walk::EndPastBloc(std::string_view ident) {
  std::string source = " The data items of interaction ID=";
  source += vek::UpToNul(ident);
  source += " run past the end of their bloc ";
  vek::PrintStructFrame(*run_.err, " Invalid data item or end of bloc buffer ", source);
  run_.outcome.ReportDefect();
  if (output_mode_ == kShowXml) Print(vek::kDatasEnd);
  return ItemsEnd::kPastBloc;
}

// The data items of one interaction: numbered, shown, offered to the data
// changes, and written on unless changed. The numbers count every item,
// those of other codes, empty ones and deleted ones included.
ItemsEnd Walk::RunDataItems(vek::BlocReader& bloc, std::string_view ident) {
  const bool xml = output_mode_ == kShowXml;
  if (xml) Print(vek::kDatasStart);
  const bool deleting = v_.tool == vek::kToolDelete && vek::EqualsText(ident, v_._PIdent);
  // The code a failed measure leaves as the last one seen.
  std::uint8_t last_code = fmt::kChar;
  int number = 1;

  // The common case first: nothing to show, nothing to change, no trace;
  // only items of other codes print a line, and empty ones a warning. The
  // loop below takes over at the first item this one does not take.
  if (output_mode_ == kShowNothing && !data_tool_ && !run_.trace && !deleting) {
    for (vek::ItemView item; bloc.TakeInBloc(&item); ++number) {
      ++items_taken_;
      if (item.payload.empty()) {
        std::string line = " Warning ";
        line += vek::UpToNul(ident);
        line += " : The length of data is NULL ";
        vek::PrintErrorLine(*run_.err, line);
        run_.outcome.ReportDefect();
      }
      if (vek::FindDataType(item.code) == nullptr)
        DataLine("        Data num: ", number, " Type: ???????: ", nullptr, item.payload, false);
    }
  }

  for (;; ++number) {
    vek::ItemView item;
    if (run_.trace || !bloc.TakeInBloc(&item)) {
      const vek::Measure m = bloc.Next();
      if (!m.failed) last_code = m.code;
      Trace("lgdata = %d datatype= %d", m.length, static_cast<int>(last_code));
      if (m.failed) return EndPastBloc(ident);
      if (m.end_marker) {
        Trace("Data  :%s Data lg :%d\n", fmt::kEndMarkerText, 8);
        Trace("Fin des datas  = %d", 8);
        break;
      }
      if (!m.in_bloc) {
        // The item begins inside the bloc and ends in what lies behind it:
        // what it holds is not the record's.
        if (run_.trace) Trace("Data  :%s Data lg :%d\n", "", m.length);
        return EndPastBloc(ident);
      }
      item = bloc.Take();
    }
    ++items_taken_;
    const std::uint8_t code = item.code;
    const std::string_view payload = item.payload;
    // A LONG or ULONG is read as a 4-byte value.
    const int length = payload.empty()
                           ? 0
                           : (code == fmt::kLong || code == fmt::kULong)
                                 ? 4
                                 : static_cast<int>(payload.size());
    if (payload.empty()) {
      std::string line = " Warning ";
      line += vek::UpToNul(ident);
      line += " : The length of data is NULL ";
      vek::PrintErrorLine(*run_.err, line);
      run_.outcome.ReportDefect();
    } else if (run_.trace) {
      const std::string text(vek::UpToNul(payload));
      Trace("Data  :%s Data lg :%d\n", text.c_str(), length);
    }

    if (deleting) {
      output_mode_ = kShowConsole;
      deleted_ = true;
      continue;
    }

    const vek::DataType* type = vek::FindDataType(code);
    if (type == nullptr) {
      Trace("Ecriture de char bizarre = %d\n", length);
      if (xml) {
        vek::AppendCheckData(&out_.text(), number, code, payload);
        out_.Commit();
      } else {
        DataLine("        Data num: ", number, " Type: ???????: ", nullptr, payload, false);
      }
      continue;
    }

    Trace(type->write_trace, length);
    if (output_mode_ == kShowConsole) {
      DataLine("   Data Num=", number, type->console_label, type, payload, false);
    } else if (xml) {
      vek::AppendCheckData(&out_.text(), number, code, payload);
      out_.Commit();
    }

    if (!data_tool_) continue;
    vek::ItemDecision d = vek::DecideItem(v_, ident, number, code, payload);
    if (d.kind == vek::ItemDecision::kRefused) {
      std::string source = " Interaction ID=";
      source += vek::UpToNul(ident);
      source += " Position=";
      vek::AppendDecimal(&source, number);
      source += " Type=";
      source += type->name;
      source += " : the value \"";
      source += v_._PNewData.value_or("");
      source += "\" is not ";
      source += d.rule;
      source += " ";
      Refuse(" Invalid new data value ", source);
      return ItemsEnd::kRefused;
    }
    if (d.kind == vek::ItemDecision::kChange) {
      matched_ = true;
      vek::ConsoleLine(out_, "## Change data at interaction ID=", ident);
      DataLine("   Position=", number, d.label, nullptr, {}, false);
      vek::ConsoleLine(out_, "   New data value=", d.shown);
      vek::TextBuffer& t = out_.text();
      t.append("   Old data value=");
      vek::AppendConsoleValue(&t, *type, payload, /*old_value=*/true);
      t.push_back('\n');
      out_.Commit();
      replacements_.push_back({number, d.code, std::move(d.payload)});
      changed_ = true;
      continue;
    }
  }

  if (xml) Print(vek::kDatasEnd);
  return ItemsEnd::kEndMarker;
}

void Walk::CloseEndOfTransaction(std::string_view ident) {
  const std::size_t flushed =
      fmt::kMemoryHeaderSize + 1 + vek::VarintLength(static_cast<std::uint32_t>(ident.size())) +
      ident.size();
  Trace("LgBuffer memoire 1 =%d\n", static_cast<int>(flushed));
}

void Walk::CloseTransaction() {
  Trace("Write LgBufferT memoire =%d\n", static_cast<int>(writer_.Size()));
  if (!e_.TargetStream) return;
  if (writer_.Unchanged()) {
    e_.TargetStream->CopyBlock(*e_.SourceStream);
    return;
  }
  const std::string& block = writer_.Finish();
  if (!block.empty())
    e_.TargetStream->WriteBlock(block.data(), static_cast<int>(block.size()));
}

}  // namespace

int VEKRecordEngine::WalkTransactions() {
  if (!SourceStream) {
    vek::PrintStructFrame(*run.err, " Invalid source record file ",
                          " Do you have open the source file ? ");
    vek::AbortRun(run.outcome);
  }
  Walk walk(*this);
  return walk.Run();
}
