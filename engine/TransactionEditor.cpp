#include "engine/TransactionEditor.h"

#include <cstring>

#include "engine/ConsoleOutput.h"
#include "engine/InteractionRules.h"
#include "platform/Coding.h"
#include "platform/IntegerText.h"
#include "platform/RecordFormat.h"
#include "platform/VEKString.h"
#include "platform/VEKTerminalText.h"
#include "platform/VEKTrace.h"
#include "record/ErrorFrame.h"
#include "record/RecordXml.h"
#include "run/RunParameters.h"
#include "run/ToolTable.h"

namespace vek {

namespace fmt = vek::format;

namespace {
const ToolVariables kNoTool;
}  // namespace

TransactionEditor::TransactionEditor(Run& run, const ToolVariables& tool, bool build,
                                     ChangeObserver* observer, InteractionFilter* filter)
    : run_(run),
      tool_(tool),
      current_(&tool),
      filter_(filter),
      out_(*run.out),
      observer_(observer),
      build_(build),
      data_tool_(FindTool(tool.tool) != nullptr && FindTool(tool.tool)->ChangesData()) {
  if (tool.tool == kToolCheck) output_mode_ = kShowXml;
}

template <typename... Args>
void TransactionEditor::Trace(const char* format, Args... args) {
  if (run_.trace) traprint(run_.trace_handle, kTraceLevel, format, args...);
}

void TransactionEditor::StartDump() { Print(kInteractionsStart); }

void TransactionEditor::EndDump() {
  out_.text().append(kInteractionsEnd);
  Print(kRecordEnd);
}

TransactionEditor::Result TransactionEditor::Process(std::string_view block) {
  TransactionReader transaction(block);
  ++transaction_number_;
  Trace(" --------Bloc Transaction = %d ---------\n", transaction_number_);
  writer_.Begin(block);
  listed_count_ = 0;
  first_listed_ident_.clear();
  kept_count_ = 0;
  bloc_number_ = 0;
  if (WalkBlocs(transaction) == BlocsEnd::kRefused) return Result::kRefused;
  Trace("Write LgBufferT memoire =%d\n", static_cast<int>(writer_.Size()));
  return Result::kDone;
}

void TransactionEditor::FatalFieldError(const std::string& message) {
  PrintErrorLine(*run_.err, message);
  AbortRun(run_.outcome);
}

void TransactionEditor::Refuse(const std::string& explanation, const std::string& source) {
  PrintStructFrame(*run_.err, explanation, source);
}

// Reads one of the three fields; a field that is missing, empty, or runs
// past its bloc ends the run.
void TransactionEditor::ReadField(BlocReader& bloc, std::string_view* field,
                                  const char* length_trace, const char* text_trace,
                                  const char* fatal_message, bool with_length) {
  ItemView item;
  int length = 0;
  bool ok = false;
  if (!run_.trace && bloc.TakeInBloc(&item)) {
    length = static_cast<int>(item.payload.size());
    ok = length >= 1;
  } else {
    const Measure m = bloc.Next();
    Trace(length_trace, m.length);
    length = m.length;
    ok = m.length >= 1 && m.in_bloc;
    if (ok) item = bloc.Take();
  }
  if (!ok) {
    std::string message = fatal_message;
    if (with_length) AppendInteger(&message, length);
    FatalFieldError(message);
  }
  if (item.code != fmt::kChar) changed_ = true;  // written again with code 1
  *field = item.payload;
  if (run_.trace) {
    const std::string text(UpToNul(item.payload));
    Trace(text_trace, text.c_str(), static_cast<int>(item.payload.size()));
  }
}

TransactionEditor::BlocsEnd TransactionEditor::WalkBlocs(TransactionReader& transaction) {
  for (;;) {
    // The next bloc, or the end of the transaction.
    const std::size_t start = transaction.Offset();
    std::string_view bytes;
    bool writers_form = false;
    const TransactionReader::Next next = transaction.NextBloc(&bytes, &writers_form);
    if (next == TransactionReader::Next::kNoBloc) {
      PrintStructFrame(*run_.err, " Invalid ident length or end of transaction buffer ",
                       " You have reached the end of file ");
      run_.outcome.ReportDefect();
      return BlocsEnd::kDone;
    }
    if (next == TransactionReader::Next::kEndMarker) {
      PrintStructFrame(*run_.err, " End of Transaction buffer ",
                       " You have reached the end of file ");
      run_.outcome.ReportDefect();
      writer_.DropBloc();
      return BlocsEnd::kDone;
    }
    const std::size_t end = transaction.Offset();
    BeginBloc(bytes.size(), writers_form);

    // The ident; the end-of-transaction bloc ends the transaction.
    BlocReader bloc(bytes);
    std::string_view ident;
    ReadField(bloc, &ident, "lgdataident = %d", "Ident :%s Ident lg :%d\n",
              " Invalid ident length or end of file ", false);
    if (ident.compare(0, fmt::kEndOfTransactionPrefixSize, fmt::kEndOfTransactionPrefix) ==
        0) {
      const bool as_read = !changed_ && bloc.AtEnd() && bloc.Shortest();
      EndOfTransactionBloc(transaction, ident, as_read, start, end);
      return BlocsEnd::kDone;
    }
    if (!WalkInteraction(bloc, ident, bytes, start, end)) return BlocsEnd::kRefused;
  }
}

// What each bloc starts from.
void TransactionEditor::BeginBloc(std::size_t size, bool writers_form) {
  ++bloc_number_;
  deleted_ = false;
  Trace("     ---------Bloc =%d--\n", bloc_number_);
  Trace("LgBuffer = %d\n", static_cast<int>(size));
  if (output_mode_ == kShowConsole) output_mode_ = kShowNothing;
  changed_ = !writers_form;
  path_out_ = PathOut::kSame;
  new_event_ = false;
  items_taken_ = 0;
  replacements_.clear();
}

// One interaction after its ident: the path and the event, each with the
// tool's decision, the data items, and what goes on of it. False when a
// change is refused.
bool TransactionEditor::WalkInteraction(BlocReader& bloc, std::string_view ident,
                                        std::string_view bytes, std::size_t start,
                                        std::size_t end) {
  current_ = &tool_;
  if (filter_ != nullptr) {
    std::string failure;
    const bool selected = filter_->Selects(bytes, &failure);
    if (!failure.empty()) {
      std::string source = " Interaction ID=";
      source += UpToNul(ident);
      source += ": " + failure + " ";
      Refuse(" The selector cannot choose ", source);
      return false;
    }
    if (!selected) current_ = &kNoTool;
  }
  if (DeletesIdent(v(), ident)) {
    ConsoleLine(out_, "## Interaction deleted ID=", ident);
    output_mode_ = kShowConsole;
    deleted_ = true;
    matched_ = true;
  }
  std::string_view path, event;
  ReadField(bloc, &path, "lgdatapath = %d", "Path  :%s Path lg :%d\n",
            "## Invalid path length or end of file ", false);
  if (!DecideAndReportPath(ident, path)) return false;
  ReadField(bloc, &event, "lgdatanotif = %d", "Notif :%s Notif lg :%d\n",
            " Invalid notification length or end of file = ", true);
  if (!DecideAndReportEvent(ident, event)) return false;

  const ItemsEnd items_end = RunDataItems(bloc, ident);
  if (items_end == ItemsEnd::kRefused) return false;
  if (items_end == ItemsEnd::kPastBloc || !bloc.Shortest()) changed_ = true;

  if (output_mode_ == kShowXml) Print(kInteractionEnd);
  if (deleted_) {
    Note({ChangeNote::kDelete, ident, path, {}, 0, nullptr});
    output_mode_ = kShowConsole;
    writer_.DropBloc();
    return true;
  }
  FlushInteraction(bytes, start, end);
  return true;
}

// The end-of-transaction bloc goes on as its ident alone: as it was read,
// when it holds nothing else. The walk reads no bloc behind it; any that is
// there is not copied, and the run says so.
void TransactionEditor::EndOfTransactionBloc(TransactionReader& transaction,
                                             std::string_view ident, bool as_read,
                                             std::size_t start, std::size_t end) {
  const std::size_t flushed = fmt::kMemoryHeaderSize + 1 +
                              VarintLength(static_cast<std::uint32_t>(ident.size())) +
                              ident.size();
  Trace("LgBuffer memoire 1 =%d\n", static_cast<int>(flushed));
  if (build_ && KeepEndOfTransaction(tool_.tool, kept_count_)) {
    if (as_read && !run_.trace) {
      writer_.KeepBloc(start, end);
    } else {
      bloc_out_.clear();
      StartMemoryForm(&bloc_out_);
      AppendMemoryItem(&bloc_out_, fmt::kChar, ident);
      writer_.AddBloc(bloc_out_);
    }
  } else {
    writer_.DropBloc();
  }
  if (transaction.BlocsFollow()) {
    std::string source = " Transaction ";
    AppendInteger(&source, transaction_number_);
    source += " goes on behind its end-of-transaction bloc; the rest is not copied ";
    PrintStructFrame(*run_.err, " Blocs after the end of transaction ", source);
    run_.outcome.ReportDefect();
    writer_.DropBloc();
  }
}

// The path decision: what is printed (the change, the listing, the start of
// the dump's element) and what goes on. False when the change is refused.
bool TransactionEditor::DecideAndReportPath(std::string_view ident, std::string_view path) {
  const PathDecision p = DecidePath(v(), ident, path);
  switch (p.kind) {
    case PathDecision::kCopy:
      ++kept_count_;
      break;
    case PathDecision::kChange:
      matched_ = true;
      changed_ = true;
      ConsoleLine(out_, p.sub_path ? "## Change subpath at interaction ID="
                                   : "## Change path at interaction ID=",
                  ident);
      ConsoleLine(out_, "  Old path = ", path);
      ConsoleLine(out_, "  New path = ", p.new_path);
      Trace(p.sub_path ? "Change sub Path  :%s Path lg :%d\n" : "Change Path  :%s Path lg :%d\n",
            p.new_path.c_str(), static_cast<int>(p.new_path.size()));
      Note({ChangeNote::kPath, ident, path, p.new_path, 0, nullptr, path == p.new_path});
      path_out_ = PathOut::kNew;
      new_path_ = p.new_path;
      break;
    case PathDecision::kEmptyPath: {
      std::string source = " The new path of interaction ID=";
      source += UpToNul(ident);
      source += " is empty ";
      Refuse(" Invalid new path ", source);
      return false;
    }
    case PathDecision::kFound:
      path_out_ = PathOut::kNone;
      matched_ = true;
      ConsoleLine(out_, "## Path found for interaction : ");
      ConsoleLine(out_, "   ID=", ident);
      output_mode_ = kShowConsole;
      break;
    case PathDecision::kListed:
      path_out_ = PathOut::kNone;
      if (listed_count_ == 0) first_listed_ident_ = UpToNul(ident);
      ++listed_count_;
      matched_ = true;
      if (output_mode_ == kShowXml) {
        AppendCheckInteractionStart(&out_.text(), ident, path,
                                    listed_count_ >= 2 ? &first_listed_ident_ : nullptr);
        out_.Commit();
      } else {
        ConsoleLine(out_, "   Path=", path);
        ConsoleLine(out_, "   ID=", ident);
        output_mode_ = kShowConsole;
      }
      break;
    case PathDecision::kDelete:
      ConsoleLine(out_, "   Path=", path);
      output_mode_ = kShowConsole;
      deleted_ = true;
      break;
    case PathDecision::kDeleteByPath:
      ConsoleLine(out_, "## Interaction deleted ID=", ident);
      ConsoleLine(out_, "   Path=", path);
      output_mode_ = kShowConsole;
      deleted_ = true;
      matched_ = true;
      break;
    case PathDecision::kNothing:
      path_out_ = PathOut::kNone;
      break;
  }
  return true;
}

// The event: shown, then the event decision. False when refused.
bool TransactionEditor::DecideAndReportEvent(std::string_view ident,
                                             std::string_view event) {
  if (output_mode_ == kShowConsole) {
    ConsoleLine(out_, "   Event=", event);
  } else if (output_mode_ == kShowXml) {
    AppendCheckEvent(&out_.text(), event);
    out_.Commit();
  }
  switch (DecideEvent(v(), ident).kind) {
    case EventDecision::kDelete:
      output_mode_ = kShowConsole;
      deleted_ = true;
      break;
    case EventDecision::kEmptyEvent: {
      std::string source = " The new event of interaction ID=";
      source += UpToNul(ident);
      source += " is empty ";
      Refuse(" Invalid new event ", source);
      return false;
    }
    case EventDecision::kChange:
      matched_ = true;
      changed_ = true;
      ConsoleLine(out_, "## Change event at interaction ID=", ident);
      ConsoleLine(out_, "   Old event = ", event);
      ConsoleLine(out_, "   New event = ", *v()._PNewEvent);
      Note({ChangeNote::kEvent, ident, event, *v()._PNewEvent, 0, nullptr,
            event == *v()._PNewEvent});
      new_event_ = true;
      break;
    case EventDecision::kCopy:
      break;
  }
  return true;
}

// The interaction goes into the transaction's block: as the bytes of its
// bloc when nothing differs, written again otherwise (and always with
// tracing on, whose lines give its size).
void TransactionEditor::FlushInteraction(std::string_view bytes, std::size_t start,
                                         std::size_t end) {
  if (!build_) return;
  if (!changed_ && !run_.trace) {
    writer_.KeepBloc(start, end);
    return;
  }
  BlocReader bloc(bytes);
  bloc.Next();
  const ItemView ident = bloc.Take();
  bloc.Next();
  const ItemView path = bloc.Take();
  bloc.Next();
  const ItemView event = bloc.Take();
  bloc_out_.clear();
  StartMemoryForm(&bloc_out_);
  AppendMemoryItem(&bloc_out_, fmt::kChar, ident.payload);
  if (path_out_ == PathOut::kSame) AppendMemoryItem(&bloc_out_, fmt::kChar, path.payload);
  if (path_out_ == PathOut::kNew) AppendMemoryItem(&bloc_out_, fmt::kChar, new_path_);
  AppendMemoryItem(&bloc_out_, fmt::kChar, new_event_ ? *v()._PNewEvent : event.payload);
  std::size_t r = 0;
  for (int number = 1; number <= items_taken_; ++number) {
    bloc.Next();
    const ItemView item = bloc.Take();
    if (r < replacements_.size() && replacements_[r].number == number) {
      AppendMemoryItem(&bloc_out_, replacements_[r].code, replacements_[r].payload);
      ++r;
    } else {
      AppendMemoryItem(&bloc_out_, item.code, item.payload);
    }
  }
  Trace("LgBuffer memoire =%d\n", static_cast<int>(bloc_out_.size()));
  Trace("-------bd3 = %d", 1);
  writer_.AddBloc(bloc_out_);
}

// "HEAD" NUMBER "TAIL" then the item's value, as a console line. The line
// is laid out in a buffer of its own and appended whole, but for a text.
// Flattened: the digits of the numbers are written in line (a find tool
// writes a data line for every item it lists).
[[gnu::flatten]] void TransactionEditor::DataLine(std::string_view head, int number,
                                                  std::string_view tail, const DataType* type,
                                                  std::string_view payload, bool old_value) {
  char line[160];
  char* p = line;
  auto put = [&p](std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  };
  put(head);
  p = WriteInteger(p, number);
  put(tail);
  TextBuffer& t = out_.text();
  if (type != nullptr && type->IsNumber()) {
    if (type->kind == ValueKind::kSigned || type->kind == ValueKind::kUnsigned)
      p = WriteInteger(p, IntegerValue(*type, payload));
    else
      p = FormatGeneral(p, RealValue(*type, payload), 6);
    *p++ = '\n';
    t.append(line, static_cast<std::size_t>(p - line));
  } else {
    t.append(line, static_cast<std::size_t>(p - line));
    if (!out_.IsTerminal()) {
      if (type != nullptr)
        AppendConsoleValue(&t, *type, payload, old_value);
      else
        t.append(UpToNul(payload));
    } else {
      scratch_.clear();
      if (type != nullptr)
        AppendConsoleValue(&scratch_, *type, payload, old_value);
      else
        scratch_.append(UpToNul(payload));
      AppendTerminalText(&t, scratch_.view());
    }
    t.push_back('\n');
  }
  out_.Commit();
}

TransactionEditor::ItemsEnd TransactionEditor::EndPastBloc(std::string_view ident) {
  std::string source = " The data items of interaction ID=";
  source += UpToNul(ident);
  source += " run past the end of their bloc ";
  PrintStructFrame(*run_.err, " Invalid data item or end of bloc buffer ", source);
  run_.outcome.ReportDefect();
  if (output_mode_ == kShowXml) Print(kDatasEnd);
  return ItemsEnd::kPastBloc;
}

// -ChangeData and -ChangeDataString on one item: the report and the
// replacement when the item is concerned. False when the new value is
// refused.
bool TransactionEditor::ChangeItem(std::string_view ident, int number, const DataType& type,
                                   std::string_view payload) {
  ItemDecision d = DecideItem(v(), ident, number, type.code, payload);
  if (d.kind == ItemDecision::kRefused) {
    std::string source = " Interaction ID=";
    source += UpToNul(ident);
    source += " Position=";
    AppendInteger(&source, number);
    source += " Type=";
    source += type.name;
    source += " : the value \"";
    source += v()._PNewData.value_or("");
    source += "\" is not ";
    source += d.rule;
    source += " ";
    Refuse(" Invalid new data value ", source);
    return false;
  }
  if (d.kind != ItemDecision::kChange) return true;
  matched_ = true;
  ConsoleLine(out_, "## Change data at interaction ID=", ident);
  DataLine("   Position=", number, d.label, nullptr, {}, false);
  ConsoleLine(out_, "   New data value=", d.shown);
  scratch_.clear();
  AppendConsoleValue(&scratch_, type, payload, /*old_value=*/true);
  ConsoleLine(out_, "   Old data value=", scratch_.view());
  Note({ChangeNote::kData, ident, scratch_.view(), d.shown, number, &type,
        d.code == type.code && d.payload == payload});
  replacements_.push_back({number, d.code, std::move(d.payload)});
  changed_ = true;
  return true;
}

// An item without bytes: a warning, and a defect of the record.
void TransactionEditor::WarnEmptyItem(std::string_view ident) {
  std::string line = " Warning ";
  line += UpToNul(ident);
  line += " : The length of data is NULL ";
  PrintErrorLine(*run_.err, line);
  run_.outcome.ReportDefect();
}

// The common case: nothing to show, nothing to change, no trace; only items
// of other codes print a line, and empty ones a warning. Returns the number
// of the first item it did not take.
int TransactionEditor::TakeQuietItems(BlocReader& bloc, std::string_view ident) {
  int number = 1;
  for (ItemView item; bloc.TakeInBloc(&item); ++number) {
    ++items_taken_;
    if (item.payload.empty()) WarnEmptyItem(ident);
    if (FindDataType(item.code) == nullptr)
      DataLine("        Data num: ", number, " Type: ???????: ", nullptr, item.payload, false);
  }
  return number;
}

// The next item, measured first, where the fast take does not serve (an
// item that may end past the bloc, or traces on). last_code keeps the code
// of the last item measured.
TransactionEditor::ItemStep TransactionEditor::MeasureItem(BlocReader& bloc,
                                                           std::uint8_t* last_code,
                                                           ItemView* item) {
  const Measure m = bloc.Next();
  if (!m.failed) *last_code = m.code;
  Trace("lgdata = %d datatype= %d", m.length, static_cast<int>(*last_code));
  if (m.failed) return ItemStep::kPastBloc;
  if (m.end_marker) {
    Trace("Data  :%s Data lg :%d\n", fmt::kEndMarkerText, 8);
    Trace("Fin des datas  = %d", 8);
    return ItemStep::kEnd;
  }
  if (!m.in_bloc) {
    // The item begins inside the bloc and ends in what lies behind it:
    // what it holds is not the record's.
    if (run_.trace) Trace("Data  :%s Data lg :%d\n", "", m.length);
    return ItemStep::kPastBloc;
  }
  *item = bloc.Take();
  return ItemStep::kItem;
}

// One item as the tool shows it: a line of the console or of the dump. An
// item of a code no type has is always shown.
void TransactionEditor::ShowItem(int number, const DataType* type, const ItemView& item,
                                 int length, bool xml) {
  if (type == nullptr) {
    Trace("Ecriture de char bizarre = %d\n", length);
    if (xml) {
      AppendCheckData(&out_.text(), number, item.code, item.payload);
      out_.Commit();
    } else {
      DataLine("        Data num: ", number, " Type: ???????: ", nullptr, item.payload, false);
    }
    return;
  }
  Trace(type->write_trace, length);
  if (output_mode_ == kShowConsole) {
    DataLine("   Data Num=", number, type->console_label, type, item.payload, false);
  } else if (xml) {
    AppendCheckData(&out_.text(), number, item.code, item.payload);
    out_.Commit();
  }
}

// The data items of one interaction: numbered, shown, offered to the data
// changes, and written on unless changed. The numbers count every item,
// those of other codes, empty ones and deleted ones included.
TransactionEditor::ItemsEnd TransactionEditor::RunDataItems(BlocReader& bloc,
                                                            std::string_view ident) {
  const bool xml = output_mode_ == kShowXml;
  if (xml) Print(kDatasStart);
  const bool deleting = v().tool == kToolDelete && EqualsText(ident, v()._PIdent);
  // The code a failed measure leaves as the last one seen.
  std::uint8_t last_code = fmt::kChar;
  int number = 1;
  if (output_mode_ == kShowNothing && !data_tool_ && !run_.trace && !deleting)
    number = TakeQuietItems(bloc, ident);

  for (;; ++number) {
    ItemView item;
    if (run_.trace || !bloc.TakeInBloc(&item)) {
      const ItemStep step = MeasureItem(bloc, &last_code, &item);
      if (step == ItemStep::kPastBloc) return EndPastBloc(ident);
      if (step == ItemStep::kEnd) break;
    }
    ++items_taken_;
    // A LONG or ULONG is read as a 4-byte value.
    const int length = item.payload.empty() ? 0
                       : (item.code == fmt::kLong || item.code == fmt::kULong)
                           ? 4
                           : static_cast<int>(item.payload.size());
    if (item.payload.empty()) {
      WarnEmptyItem(ident);
    } else if (run_.trace) {
      const std::string text(UpToNul(item.payload));
      Trace("Data  :%s Data lg :%d\n", text.c_str(), length);
    }

    if (deleting) {
      output_mode_ = kShowConsole;
      deleted_ = true;
      continue;
    }
    const DataType* type = FindDataType(item.code);
    ShowItem(number, type, item, length, xml);
    if (type != nullptr && data_tool_ && !ChangeItem(ident, number, *type, item.payload))
      return ItemsEnd::kRefused;
  }

  if (xml) Print(kDatasEnd);
  return ItemsEnd::kEndMarker;
}

}  // namespace vek
