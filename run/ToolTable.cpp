#include "run/ToolTable.h"

#include <climits>

#include "run/RunParameters.h"

namespace vek {
namespace {

constexpr ToolOption kToolOptions[] = {
    {"-Check", kToolCheck, 0, 0, false},
    {"-FindPath", kToolFindPath, 1, 0, false},
    {"-FindCmd", kToolFindCmd, 1, 0, false},
    {"-ChangePath", kToolChangePath, 2, 1, true},
    {"-ChangeSubPath", kToolChangeSubPath, 2, 0, true},
    {"-ChangeData", kToolChangeData, 3, 0, true},
    {"-ChangeEvent", kToolChangeEvent, 2, 0, true},
    {"-Delete", kToolDelete, 1, 0, true},
    {"-DeleteSubPath", kToolDeleteSubPath, 1, 0, true},
    {"-ChangeDataString", kToolChangeDataString, 2, 0, true},
};

constexpr const char* kHelpWords[] = {"-help", "-h", "-?", "--help"};

constexpr const char* kNameOptions[] = {"-s", "-source", "-d", "-target"};

}  // namespace

std::span<const ToolOption> ToolOptions() { return kToolOptions; }
std::span<const char* const> HelpWords() { return kHelpWords; }
std::span<const char* const> NameOptions() { return kNameOptions; }

bool ParseDataPosition(const char* word, int* position) {
  if (word == nullptr || *word == '\0') return false;
  long long value = 0;
  for (const char* p = word; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    if (value < INT_MAX) value = value * 10 + (*p - '0');
  }
  if (value < 1) return false;
  *position = value > INT_MAX ? INT_MAX : static_cast<int>(value);
  return true;
}

}  // namespace vek
