/*
 * Holds the current run's command line in namespace-level variables and two strings. The static
 * methods read and write that one shared state with no lock, so it must be filled before other
 * threads read it.
 */
#include "run/RunParameters.h"

namespace {
int g_tool_mode = 0;
const char* g_arguments[4] = {nullptr, nullptr, nullptr, nullptr};

// Built at the first call, so it is usable during static initialization too.
VEKString& SourceString() {
  static VEKString s;
  return s;
}
VEKString& TargetString() {
  static VEKString s;
  return s;
}
}  // namespace

int RunParameters::ToolMode() { return g_tool_mode; }

const char* RunParameters::Argument(int n) {
  if (n < 1 || n > 4) return nullptr;
  return g_arguments[n - 1];
}

const char* RunParameters::SourceName() {
  return SourceString().CastToCharPtr();
}
const char* RunParameters::TargetName() {
  return TargetString().CastToCharPtr();
}

void RunParameters::SetToolMode(int mode) { g_tool_mode = mode; }

void RunParameters::SetArgument(int n, const char* word) {
  if (n >= 1 && n <= 4) g_arguments[n - 1] = word;
}

void RunParameters::ClearArguments() {
  for (auto& a : g_arguments) a = nullptr;
}

VEKString& RunParameters::SourceFileName() { return SourceString(); }
VEKString& RunParameters::TargetFileName() { return TargetString(); }
