#include "adapter/VEKRecordToolsAdapter.h"

#include <iostream>
#include <memory>

#include "adapter/OptionTable.h"
#include "adapter/RunOutcome.h"
#include "adapter/RunParameters.h"
#include "adapter/UsageMessages.h"
#include "engine/VEKRecordEngine.h"

namespace {

// The command line last given to the constructor or to ExecuteTools. Not
// copied: the caller keeps the vector alive during the call.
int ArgCount = 0;
char** ArgVector = nullptr;

void Refuse(int error, bool with_usage) {
  PrintError(error, nullptr);
  if (with_usage) PrintUsage();
  vek::ReportRefused();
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

int VEKRecordToolsAdapter::ExecuteTools(int argc, char** argv) {
  // Console reports go through stdio; keep the C++ streams in step with it.
  std::ios::sync_with_stdio(true);
  vek::ResetOutcome();

  ArgCount = argc;
  ArgVector = argv;
  RunParameters::ClearArguments();
  RunParameters::SourceFileName() = static_cast<const char*>(nullptr);
  RunParameters::TargetFileName() = static_cast<const char*>(nullptr);

  if (argc < 2) {
    PrintUsage();
    vek::ReportRefused();
    return 0;
  }
  for (const char* help : vek::HelpWords()) {
    if (getArg(help, 0) != nullptr) {
      PrintUsage();
      return 0;
    }
  }

  const char* source = getArg("-s", 1);
  if (source == nullptr) source = getArg("-source", 1);
  if (source == nullptr) {
    Refuse(1, true);
    return 0;
  }
  RunParameters::SourceFileName() = getSourceFileName(source);
  if (RunParameters::SourceFileName().GetLengthInChar() == 0) {
    vek::ReportRefused();  // the cause is already printed
    return 0;
  }

  const vek::ToolOption* tool = nullptr;
  for (const vek::ToolOption& row : vek::ToolOptions()) {
    if (getArg(row.word, 0) != nullptr) {
      tool = &row;
      break;
    }
  }
  if (tool == nullptr) {
    Refuse(7, true);
    return 0;
  }
  if (argc < tool->MinArgCount() || argc > tool->MaxArgCount()) {
    Refuse(99, true);
    return 0;
  }
  for (int k = 1; k <= tool->required + tool->optional; ++k)
    RunParameters::SetArgument(k, getArg(tool->word, k));
  // A tool option too close to the end of the line leaves required
  // arguments out; the walk relies on having them.
  for (int k = 1; k <= tool->required; ++k) {
    if (RunParameters::Argument(k) == nullptr) {
      Refuse(99, true);
      return 0;
    }
  }

  if (tool->writes_target) {
    // "-target" is the long form of "-d"; "-d" wins when both are given.
    if (getArg("-d", 0) == nullptr && getArg("-target", 0) == nullptr) {
      Refuse(9, true);
      return 0;
    }
    const char* target = getArg("-d", 1);
    if (target == nullptr) target = getArg("-target", 1);
    if (target == nullptr || *target == '\0') {
      Refuse(9, false);
      return 0;
    }
    RunParameters::TargetFileName() = getDestFileName(target);
    if (RunParameters::TargetFileName().GetLengthInChar() == 0) {
      vek::ReportRefused();
      return 0;
    }
    if (RunParameters::TargetFileName().Compare(
            RunParameters::SourceFileName()) == 0) {
      Refuse(2, false);
      return 0;
    }
  }

  RunParameters::SetToolMode(tool->tool_mode);
  auto engine = std::make_unique<VEKRecordEngine>();
  engine->Run();  // its result shows in what it printed and in the outcome
  engine.reset();
  return 0;
}

int VEKRecordToolsAdapter::LastRunOutcome() {
  switch (vek::CurrentOutcome()) {
    case vek::Outcome::kOk: return VEKRecordRunOk;
    case vek::Outcome::kFailed: return VEKRecordRunFailed;
    case vek::Outcome::kRefused: return VEKRecordRunRefused;
    case vek::Outcome::kDefects: return VEKRecordRunDefects;
  }
  return VEKRecordRunFailed;
}

extern "C" int LibraryMarker() { return 1; }
