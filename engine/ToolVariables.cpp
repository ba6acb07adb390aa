#include "engine/ToolVariables.h"

#include <climits>
#include <cstdlib>

#include "run/RunParameters.h"

namespace vek {
namespace {

void Copy(std::optional<std::string>& variable, const char* argument) {
  if (argument != nullptr) variable = argument;
}

// The position's digits, as the command line accepted them; a number
// beyond the int range names an item no interaction has.
int Position(const char* word) {
  const long long value = std::strtoll(word, nullptr, 10);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace

ToolVariables MakeToolVariables(int tool, const char* a1, const char* a2,
                                const char* a3) {
  ToolVariables v;
  v.tool = tool;
  switch (tool) {
    case kToolChangePath:  // -ChangePath OLD NEW [IDENT]
      Copy(v._PFindPath, a1);
      Copy(v._PNewPath, a2);
      if (a1 != nullptr) Copy(v._PIdent, a3);
      break;
    case kToolFindPath:  // -FindPath PATH
      Copy(v._PFindPath, a1);
      break;
    case kToolFindCmd:  // -FindCmd TEXT
      Copy(v._PSubPath, a1);
      break;
    case kToolChangeSubPath:  // -ChangeSubPath OLD NEW
      Copy(v._PFindPath, a1);
      Copy(v._PNewPath, a2);
      break;
    case kToolChangeData:  // -ChangeData IDENT POS VALUE
      Copy(v._PIdent, a1);
      if (a2 != nullptr) v._PDataPos = Position(a2);
      Copy(v._PNewData, a3);
      break;
    case kToolDelete:  // -Delete IDENT
      Copy(v._PIdent, a1);
      break;
    case kToolDeleteSubPath:  // -DeleteSubPath TEXT
      Copy(v._PSubPath, a1);
      break;
    case kToolChangeEvent:  // -ChangeEvent IDENT EVENT
      Copy(v._PIdent, a1);
      Copy(v._PNewEvent, a2);
      break;
    case kToolChangeDataString:  // -ChangeDataString OLD NEW
      if (a1 != nullptr) v._POldString = a1;
      if (a2 != nullptr) v._PNewString = a2;
      break;
    default:  // -Check has no arguments
      break;
  }
  return v;
}

}  // namespace vek
