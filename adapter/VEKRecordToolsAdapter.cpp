#include "adapter/VEKRecordToolsAdapter.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <string>

#include "adapter/CommandWords.h"
#include "adapter/UsageMessages.h"
#include "engine/ToolVariables.h"
#include "engine/VEKRecordEngine.h"
#include "platform/VEKOrderedPipeline.h"
#include "platform/VEKOutput.h"
#include "platform/VEKSystem.h"
#include "record/ErrorFrame.h"
#include "run/Run.h"
#include "run/RunOutcome.h"
#include "run/RunParameters.h"
#include "run/ToolTable.h"

namespace {

// The command line last given to the constructor or to ExecuteTools. Not
// copied: the caller keeps the vector alive during the call.
int ArgCount = 0;
char** ArgVector = nullptr;

// The outcome of the last call, for LastRunOutcome.
vek::RunOutcome& LastOutcome() {
  static vek::RunOutcome outcome;
  return outcome;
}

void Refuse(int error, bool with_usage, const char* extra = nullptr) {
  PrintError(error, extra);
  if (with_usage) PrintUsage();
  LastOutcome().ReportRefused();
}

}  // namespace

VEKRecordToolsAdapter::VEKRecordToolsAdapter(int argc, char** argv) {
  ArgCount = argc;
  ArgVector = argv;
}

VEKRecordToolsAdapter::~VEKRecordToolsAdapter() = default;

VEKRecordToolsAdapter& VEKRecordToolsAdapter::operator=(
    const VEKRecordToolsAdapter& /*other*/) {
  return *this;
}

VEKRecordToolsAdapter& VEKRecordToolsAdapter::operator=(
    VEKRecordToolsAdapter&& /*other*/) noexcept {
  return *this;
}

const char* VEKRecordToolsAdapter::getArg(const char* name, int n) {
  if (ArgCount < 2 || ArgVector == nullptr || name == nullptr) return nullptr;
  const VEKString wanted(name);
  for (int i = 1; i < ArgCount; ++i) {
    if (VEKString(ArgVector[i]).compare(wanted) != 0) continue;
    if (n >= 0 && n < ArgCount - i) return ArgVector[i + n];
    return nullptr;
  }
  return nullptr;
}

namespace {

// A name given after -s or -d that is itself an option or tool word is a
// slip of the command line (the name is missing), never a file to read or
// write.
bool RefuseOptionAsName(const char* name) {
  if (name == nullptr || !vek::IsKnownWord(name)) return false;
  Refuse(vek::kErrorOptionAsName, false, name);
  return true;
}

// Prints the frame of a run that ended on something other than one of its
// own errors (memory exhausted, an error of the standard library).
void PrintUnexpectedEnd(vek::Run& run, const char* what) {
  vek::PrintStructFrame(*run.err, " The run ended before its end ",
                        std::string(" ") + what + "; nothing was written ");
  run.outcome.ReportFailure();
}

// Set by UseWalkThreads: the threads of a walk, 0 as suits the machine.
unsigned& WalkThreads() {
  static unsigned threads = 1;
  return threads;
}

// Runs the accepted command line: one engine over one run, on standard
// output and standard error. Whatever ends the run early unwinds to here:
// the engine releases what it holds, publishes no target, and the host gets
// control back.
void RunEngine() {
  vek::Run run;
  run.tool_mode = RunParameters::ToolMode();
  run.source_name = RunParameters::SourceName();
  run.target_name = RunParameters::TargetName();
  run.out = &vek::StandardOutput();
  run.err = &vek::StandardError();
  run.test_input = VEKGetEnv("WKZ_RPV_IN") != nullptr;
  const unsigned threads = WalkThreads();
  run.read_threads = threads == 0 ? static_cast<unsigned>(vek::MachineWorkers()) : threads - 1;
  const vek::ToolVariables tool =
      vek::MakeToolVariables(run.tool_mode, RunParameters::Argument(1),
                             RunParameters::Argument(2), RunParameters::Argument(3));
  {
    VEKRecordEngine engine(run);
    // A failed walk or publishing is framed where it happened and fails
    // the outcome; the statuses are for a caller that prints nothing.
    try {
      engine.Run(tool);
    } catch (const std::bad_alloc&) {
      PrintUnexpectedEnd(run, "memory ran out");
    } catch (const std::exception& e) {
      PrintUnexpectedEnd(run, e.what());
    }
    // The target is published here, or abandoned when the run failed.
    try {
      if (!engine.Finish().ok()) run.outcome.ReportFailure();
    } catch (const std::exception& e) {
      PrintUnexpectedEnd(run, e.what());
    }
  }
  run.out->Flush();
  LastOutcome() = run.outcome;
}

}  // namespace

namespace {

// The source option, and the record it names.
bool CheckSource(VEKRecordToolsAdapter& adapter) {
  const char* source = adapter.getArg("-s", 1);
  if (source == nullptr) source = adapter.getArg("-source", 1);
  if (source == nullptr) {
    Refuse(vek::kErrorNoSource, true);
    return false;
  }
  if (RefuseOptionAsName(source)) return false;
  RunParameters::SourceFileName() = adapter.getSourceFileName(source);
  if (RunParameters::SourceFileName().GetLengthInChar() == 0) {
    LastOutcome().ReportRefused();  // the cause is already printed
    return false;
  }
  return true;
}

// The tool (the earliest row of the table present), its word count and its
// arguments; null after a refusal.
const vek::ToolRow* CheckTool(VEKRecordToolsAdapter& adapter, int argc, char** argv) {
  const vek::ToolRow* tool = nullptr;
  for (const vek::ToolRow& row : vek::ToolOptions()) {
    if (adapter.getArg(row.word, 0) != nullptr) {
      tool = &row;
      break;
    }
  }
  // A word that names nothing is most likely the tool, misspelt, or a
  // word too many.
  const char* stray = vek::StrayWord(argc, argv);
  if (tool == nullptr || argc < tool->MinArgCount() || argc > tool->MaxArgCount()) {
    if (stray != nullptr)
      Refuse(vek::kErrorUnknownWord, true, vek::WithSuggestion(stray).c_str());
    else if (tool == nullptr)
      Refuse(vek::kErrorNoTool, true);
    else
      Refuse(vek::kErrorWordCount, true, vek::WordCountProblem(*tool, argc, argv).c_str());
    return nullptr;
  }
  for (int k = 1; k <= tool->required + tool->optional; ++k)
    RunParameters::SetArgument(k, adapter.getArg(tool->word, k));
  // A tool option too close to the end of the line leaves required
  // arguments out; the walk relies on having them.
  for (int k = 1; k <= tool->required; ++k) {
    if (RunParameters::Argument(k) == nullptr) {
      Refuse(vek::kErrorWordCount, true, vek::WordCountProblem(*tool, argc, argv).c_str());
      return nullptr;
    }
  }
  int position = 0;
  const int at = tool->ArgumentOf(vek::ToolField::kPosition);
  if (at != 0 && !vek::ParseDataPosition(RunParameters::Argument(at), &position)) {
    Refuse(vek::kErrorBadPosition, false, RunParameters::Argument(at));
    return nullptr;
  }
  return tool;
}

// The target of an editing tool: a new file, never standard output. (Its
// name cannot be the source's: the source exists, and anything that exists
// is refused as a target.)
bool CheckTarget(VEKRecordToolsAdapter& adapter) {
  // "-target" is the long form of "-d"; "-d" wins when both are given.
  if (adapter.getArg("-d", 0) == nullptr && adapter.getArg("-target", 0) == nullptr) {
    Refuse(vek::kErrorNoTarget, true);
    return false;
  }
  const char* target = adapter.getArg("-d", 1);
  if (target == nullptr) target = adapter.getArg("-target", 1);
  if (target == nullptr || *target == '\0') {
    Refuse(vek::kErrorNoTarget, false);
    return false;
  }
  if (RefuseOptionAsName(target)) return false;
  if (std::strcmp(target, "-") == 0) {
    Refuse(vek::kErrorTargetIsOutput, false);
    return false;
  }
  RunParameters::TargetFileName() = adapter.getDestFileName(target);
  if (RunParameters::TargetFileName().GetLengthInChar() == 0) {
    LastOutcome().ReportRefused();
    return false;
  }
  return true;
}

}  // namespace

int VEKRecordToolsAdapter::ExecuteTools(int argc, char** argv) {
  // Console reports go through stdio; keep the C++ streams in step with it.
  std::ios::sync_with_stdio(true);
  LastOutcome() = vek::RunOutcome();

  ArgCount = argc;
  ArgVector = argv;
  RunParameters::ClearArguments();
  RunParameters::SourceFileName() = static_cast<const char*>(nullptr);
  RunParameters::TargetFileName() = static_cast<const char*>(nullptr);

  if (argc < 2) {
    // Nothing asked: the usage text answers, but the call did nothing.
    PrintUsage();
    LastOutcome().ReportRefused();
    return 0;
  }
  for (const char* help : vek::HelpWords()) {
    if (getArg(help, 0) != nullptr) {
      PrintHelp();
      return 0;
    }
  }

  // The checks, in their order; each refusal prints its error and ends the
  // call.
  if (!CheckSource(*this)) return 0;
  const vek::ToolRow* tool = CheckTool(*this, argc, argv);
  if (tool == nullptr) return 0;
  if (tool->writes_target && !CheckTarget(*this)) return 0;

  RunParameters::SetToolMode(tool->tool_mode);
  RunEngine();
  return 0;
}

int VEKRecordToolsAdapter::LastRunOutcome() {
  switch (LastOutcome().Get()) {
    case vek::Outcome::kOk: return VEKRecordRunOk;
    case vek::Outcome::kFailed: return VEKRecordRunFailed;
    case vek::Outcome::kRefused: return VEKRecordRunRefused;
    case vek::Outcome::kDefects: return VEKRecordRunDefects;
    case vek::Outcome::kNoMatch: return VEKRecordRunNoMatch;
  }
  return VEKRecordRunFailed;
}

void VEKRecordToolsAdapter::SetMessageStream(std::FILE* stream) {
  vek::SetMessageStream(stream);
}

void VEKRecordToolsAdapter::UseReadThreads(bool on) { UseWalkThreads(on ? 0 : 1); }

void VEKRecordToolsAdapter::UseWalkThreads(unsigned threads) { WalkThreads() = threads; }

extern "C" int LibraryMarker() { return 1; }
