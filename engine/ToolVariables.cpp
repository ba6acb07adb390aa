/*
 * Sorts a tool's positional arguments into named variables, with the tool's table row saying which
 * argument fills which one. The result holds its own copies of the texts.
 */
#include "engine/ToolVariables.h"

#include <climits>
#include <cstdlib>

#include "run/ToolTable.h"

namespace vek {
namespace {

// The position's digits, as the command line accepted them; a number
// beyond the int range names an item no interaction has.
int Position(const char* word) {
  // strtoll stops at the long long limit on overflow, so longer numbers also end at INT_MAX. A
  // plain cast could turn 4294967297 into 1 and select a real item.
  const long long value = std::strtoll(word, nullptr, 10);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace

ToolVariables MakeToolVariables(int tool, const char* a1, const char* a2,
                                const char* a3) {
  ToolVariables v;
  v.tool = tool;
  const ToolRow* row = FindTool(tool);
  // An unknown tool keeps its code and has no variables set.
  if (row == nullptr) return v;
  const char* const arguments[kMaxToolArguments] = {a1, a2, a3};
  // fills and arguments share the index k, so a row must not have more than kMaxToolArguments
  // entries.
  for (std::size_t k = 0; k < row->fills.size(); ++k) {
    const char* a = arguments[k];
    // The variable stays absent, which the rules treat differently from an empty text.
    if (a == nullptr) continue;
    switch (row->fills[k]) {
      case ToolField::kFindPath: v._PFindPath = a; break;
      case ToolField::kNewPath: v._PNewPath = a; break;
      case ToolField::kSubPath: v._PSubPath = a; break;
      case ToolField::kIdent: v._PIdent = a; break;
      case ToolField::kPosition: v._PDataPos = Position(a); break;
      case ToolField::kNewData: v._PNewData = a; break;
      case ToolField::kNewEvent: v._PNewEvent = a; break;
      case ToolField::kOldString: v._POldString = a; break;
      case ToolField::kNewString: v._PNewString = a; break;
      case ToolField::kNone:
      case ToolField::kText: break;
    }
  }
  return v;
}

}  // namespace vek
