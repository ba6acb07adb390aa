// The walk over a record's transactions: every transaction block of the
// source is taken apart into its blocs, each bloc into the interaction's
// ident, path, event and data items; the tool decides on each interaction,
// and every interaction it keeps is re-encoded into a new transaction that
// goes to the target as one block.
#include <cstdio>
#include <cstring>
#include <string>

#include "run/RunOutcome.h"
#include "run/RunParameters.h"
#include "engine/ConsoleOutput.h"
#include "engine/DataItems.h"
#include "engine/InteractionOperations.h"
#include "engine/ToolVariables.h"
#include "engine/VEKRecordEngine.h"
#include "xml/XmlText.h"
#include "platform/RecordFormat.h"
#include "platform/VEKTrace.h"
#include "record/ErrorFrame.h"

namespace fmt = vek::format;

namespace {

constexpr int kTraceLevel = 5;

#define WALK_TRACE(...)                                             \
  do {                                                              \
    if (TraceOn()) traprint(TraceHandle, kTraceLevel, __VA_ARGS__); \
  } while (0)

// Behind the n bytes of a bloc the walk places the end-marker item, a
// filler of '0' and a NUL: 36 08 "FINQWZ  " "000...0" 00.
constexpr std::size_t kFillerSize = 40;
constexpr std::size_t kBlocTailSize =
    sizeof fmt::kEndMarkerItem + kFillerSize + 1;  // 51

[[noreturn]] void FatalFieldError(const std::string& message) {
  std::fflush(stdout);
  std::fputs(message.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  vek::AbortRun();
}

class Walk {
 public:
  explicit Walk(VEKRecordEngine& engine) : e_(engine) {}
  // The walk owns the output archive; a fatal error whose handler unwinds
  // the walk releases it here.
  ~Walk() {
    delete e_.OutputArchive;
    e_.OutputArchive = nullptr;
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
  int Run();

 private:
  // How the blocs of a transaction ended.
  enum class BlocsEnd { kDone, kRefused };

  BlocsEnd WalkBlocs();
  void OpenReader(VEKRecordArchive*& reader, const char* data, int size);
  void ResetReader(VEKMarshal& reader, const char* data, int size);
  void ReadField(std::string& field, const char* length_trace,
                 const char* text_trace, const char* fatal_message,
                 bool fatal_with_length);
  void CloseEndOfTransaction();
  void FlushInteraction();
  void CloseTransaction();
  void EndInteraction();

  VEKRecordEngine& e_;
  vek::WalkerState state_;
  char marshal_code_ = 0;
  int marshal_value_ = 0;
  int transaction_number_ = 0;
  int bloc_number_ = 0;
  std::string bloc_;  // the bloc buffer: the bloc's bytes, then the tail
  std::string ident_, path_, event_;
  std::string item_;  // scratch for the data items' payloads
  // A reader over the bloc's own bytes, without the tail, stepped with
  // BlocArchive item by item: an item it cannot read lies (partly) in the
  // tail, so only the end-marker item may be one.
  VEKMarshal bloc_bytes_{VEKMarshalMemoryReader};
  VEKMarshal interaction_{VEKMarshalMemoryWriter};  // InteractionArchive
  VEKMarshal end_bloc_{VEKMarshalMemoryWriter};
  int interaction_open_result_ = 0;
};

void Walk::OpenReader(VEKRecordArchive*& reader, const char* data, int size) {
  // One reader object serves every buffer of its kind; it is given the real
  // size of the buffer, and never reads past it.
  if (reader == nullptr) reader = new VEKRecordArchive(VEKMarshalMemoryReader);
  marshal_value_ = 0;
  e_.SourceStream->GetMarshalFile(marshal_code_, marshal_value_);
  ResetReader(*reader, data, size);
}

// Points reader at [data, data + size) with the source's marshal settings
// last fetched by OpenReader.
void Walk::ResetReader(VEKMarshal& reader, const char* data, int size) {
  reader.CleanArchiving();
  reader.OpenMemoryBuffer(data, size);
  reader.InitHeader();
  reader.SetMarshalFile(marshal_code_, marshal_value_);
}

int Walk::Run() {
  state_.tool_mode = RunParameters::ToolMode();
  state_.interaction = &interaction_;
  state_.output_mode = vek::kShowNothing;
  if (state_.tool_mode == vek::kToolCheck) {
    state_.output_mode = vek::kShowXml;
    vek::PrintRaw("<Interactions>\n");
  }

  transaction_number_ = 0;
  int block_length = 0;
  e_.OutputArchive = new VEKRecordArchive(VEKMarshalMemoryWriter);
  for (;;) {
    // The reader over the previous block is done with before the next block
    // replaces it.
    if (e_.TransactionArchive != nullptr) e_.TransactionArchive->CleanArchiving();
    char* block = nullptr;
    int length = 0;
    const int read = e_.SourceStream->ReadBlock(&block, &length);
    if (read == 0) block_length = length;
    WALK_TRACE("Read LgBuffer memoire =%d\n", block_length);
    if (read != 0) {
      if (state_.output_mode == vek::kShowXml)
        vek::PrintRaw("</Interactions>\n</Record>\n");
      break;
    }

    OpenReader(e_.TransactionArchive, block, length);
    ++transaction_number_;
    WALK_TRACE(" --------Bloc Transaction = %d ---------\n", transaction_number_);
    e_.OutputArchive->OpenArchiving();
    state_.listed_count = 0;
    state_.first_listed_ident.clear();
    state_.kept_count = 0;
    bloc_number_ = 0;

    if (WalkBlocs() == BlocsEnd::kRefused) {
      // Nothing of a run that refused a change is published.
      vek::ReportFailure();
      if (e_.TargetStream != nullptr) e_.TargetStream->Abandon();
      break;
    }
    CloseTransaction();
  }
  // A find that listed nothing, an edit whose condition nothing met: the
  // answer is no. -Check lists every interaction, even of an empty record.
  if (!state_.matched && state_.tool_mode != vek::kToolCheck) vek::ReportNoMatch();
  return 0;
}

void Walk::ReadField(std::string& field, const char* length_trace,
                     const char* text_trace, const char* fatal_message,
                     bool fatal_with_length) {
  VEKMarshal& bloc = *e_.BlocArchive;
  int length = bloc.ReadNextLength();
  WALK_TRACE(length_trace, length);
  // A field that runs over the end of its bloc is as bad as a missing one.
  const bool in_bloc = bloc_bytes_.ReadNextLength() == length &&
                       bloc_bytes_.GetLastStatus() == 0;
  if (length < 1 || !in_bloc) {
    std::string message = fatal_message;
    if (fatal_with_length) message += vek::Decimal(length);
    FatalFieldError(message);
  }
  field.resize(static_cast<std::size_t>(length));
  int got = length;
  bloc.Read(field.data(), &got);
  field.resize(static_cast<std::size_t>(got));
  WALK_TRACE(text_trace, field.c_str(), got);
}

Walk::BlocsEnd Walk::WalkBlocs() {
  VEKMarshal& transaction = *e_.TransactionArchive;
  for (;;) {
    int n = transaction.ReadNextLength();
    if (n <= 0 || transaction.GetLastStatus() != 0) {
      vek::PrintStructFrame(" Invalid ident length or end of transaction buffer ",
                            " You have reached the end of file ");
      vek::ReportDefect();
      return BlocsEnd::kDone;
    }

    // The bloc buffer: the tail first, then the bloc's bytes in front of it.
    const auto size = static_cast<std::size_t>(n);
    bloc_.resize(size + kBlocTailSize);
    char* buffer = bloc_.data();
    std::memcpy(buffer + size, fmt::kEndMarkerItem, sizeof fmt::kEndMarkerItem);
    std::memset(buffer + size + sizeof fmt::kEndMarkerItem, '0', kFillerSize);
    buffer[size + kBlocTailSize - 1] = '\0';
    transaction.Read(buffer, &n);

    if ((n == static_cast<int>(fmt::kEndMarkerTextSize) &&
         std::memcmp(buffer, fmt::kEndMarkerText, fmt::kEndMarkerTextSize) == 0) ||
        transaction.GetLastStatus() != 0) {
      vek::PrintStructFrame(" End of Transaction buffer ",
                            " You have reached the end of file ");
      vek::ReportDefect();
      return BlocsEnd::kDone;
    }

    ++bloc_number_;
    state_.deleted = false;
    WALK_TRACE("     ---------Bloc =%d--\n", bloc_number_);
    WALK_TRACE("LgBuffer = %d\n", n);
    OpenReader(e_.BlocArchive, buffer, static_cast<int>(size + kBlocTailSize));
    ResetReader(bloc_bytes_, buffer, static_cast<int>(size));
    interaction_open_result_ = interaction_.OpenArchiving();
    if (state_.output_mode == vek::kShowConsole)
      state_.output_mode = vek::kShowNothing;

    ReadField(ident_, "lgdataident = %d", "Ident :%s Ident lg :%d\n",
              " Invalid ident length or end of file ", false);
    if (ident_.compare(0, fmt::kEndOfTransactionPrefixSize,
                       fmt::kEndOfTransactionPrefix) == 0) {
      CloseEndOfTransaction();
      // The walk reads no bloc behind the end-of-transaction bloc; any that
      // is there is not copied, and the run says so.
      if (transaction.ReadNextLength() > 0 || transaction.GetLastStatus() == 0) {
        vek::PrintStructFrame(
            " Blocs after the end of transaction ",
            " Transaction " + vek::Decimal(transaction_number_) +
                " goes on behind its end-of-transaction bloc; the rest is not copied ");
        vek::ReportDefect();
      }
      return BlocsEnd::kDone;
    }
    vek::DecideIdent(state_, ident_);

    ReadField(path_, "lgdatapath = %d", "Path  :%s Path lg :%d\n",
              "## Invalid path length or end of file ", false);
    vek::DecidePath(state_, ident_, path_);
    if (state_.refused) return BlocsEnd::kRefused;

    ReadField(event_, "lgdatanotif = %d", "Notif :%s Notif lg :%d\n",
              " Invalid notification length or end of file = ", true);
    if (state_.output_mode == vek::kShowConsole) {
      vek::ConsoleLine("   Event=", event_);
    } else if (state_.output_mode == vek::kShowXml) {
      vek::PrintRaw("    Event=\"" + vek::XmlAttributeText(vek::UpToNul(event_)) +
                    "\">\n");
    }
    vek::DecideEvent(state_, ident_, event_);
    if (state_.refused) return BlocsEnd::kRefused;

    if (vek::RunDataItems(*e_.BlocArchive, bloc_bytes_, ident_, state_, item_) ==
        vek::ItemLoopEnd::kRefused)
      return BlocsEnd::kRefused;

    if (state_.output_mode == vek::kShowXml) vek::PrintRaw("  </Interaction>\n");
    if (state_.deleted)
      state_.output_mode = vek::kShowConsole;
    else
      FlushInteraction();
    EndInteraction();
  }
}

void Walk::FlushInteraction() {
  const int flushed = interaction_.FlushDataLength();
  WALK_TRACE("LgBuffer memoire =%d\n", flushed);
  WALK_TRACE("-------bd3 = %d", interaction_open_result_);
  const std::string_view bytes = interaction_.FlushedView();
  e_.OutputArchive->Write(bytes.data(), flushed);
  interaction_.CloseArchiving();
}

void Walk::EndInteraction() {
  e_.BlocArchive->CleanArchiving();
  delete ChangedPath;
  ChangedPath = nullptr;
}

void Walk::CloseEndOfTransaction() {
  // The end-of-transaction bloc is written again from its ident alone.
  end_bloc_.OpenArchiving();
  end_bloc_.Write(ident_.data(), static_cast<int>(ident_.size()));
  const int flushed = end_bloc_.FlushDataLength();
  WALK_TRACE("LgBuffer memoire 1 =%d\n", flushed);
  if (vek::KeepEndOfTransaction(state_)) {
    const std::string_view bytes = end_bloc_.FlushedView();
    e_.OutputArchive->Write(bytes.data(), flushed);
  }
  end_bloc_.CloseArchiving();
  interaction_.CloseArchiving();
  EndInteraction();
}

void Walk::CloseTransaction() {
  VEKMarshal& output = *e_.OutputArchive;
  const int flushed = output.FlushDataLength();
  WALK_TRACE("Write LgBufferT memoire =%d\n", flushed);
  if (flushed != 0 && e_.TargetStream != nullptr) {
    const std::string_view bytes = output.FlushedView();
    e_.TargetStream->WriteBlock(bytes.data(), flushed);
  }
  output.CloseArchiving();
}

}  // namespace

int VEKRecordEngine::WalkTransactions() {
  if (SourceStream == nullptr) {
    vek::PrintStructFrame(" Invalid source record file ",
                          " Do you have open the source file ? ");
    vek::AbortRun();
  }
  Walk walk(*this);
  return walk.Run();
}
