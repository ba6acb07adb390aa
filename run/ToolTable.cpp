/*
 * Describes the tools in one constexpr array, cut at kToolCount into two spans, and looks rows up
 * by code or by word. Two static_asserts check the table while compiling, so a row in the wrong
 * part, or with fields that do not match its arguments, stops the build. The rows and word lists
 * have static storage, so the returned spans and row pointers stay valid for the whole run.
 */
#include "run/ToolTable.h"

#include <climits>

#include "run/RunParameters.h"

namespace vek {
namespace {

using F = ToolField;
constexpr F kNo = F::kNone;

// vekrecord's tools first (ToolOptions), in search order, then vekrec's
// edits (SelectorEdits).
constexpr ToolRow kRows[] = {
    {"-Check", kToolCheck, EditKind::kTool, 0, 0, false, "", {kNo, kNo, kNo}},
    {"-FindPath", kToolFindPath, EditKind::kTool, 1, 0, false, "PATH", {F::kFindPath, kNo, kNo}},
    {"-FindCmd", kToolFindCmd, EditKind::kTool, 1, 0, false, "TEXT", {F::kSubPath, kNo, kNo}},
    {"-ChangePath", kToolChangePath, EditKind::kTool, 2, 1, true, "OLD NEW [IDENT]",
     {F::kFindPath, F::kNewPath, F::kIdent}},
    {"-ChangeSubPath", kToolChangeSubPath, EditKind::kTool, 2, 0, true, "OLD NEW",
     {F::kFindPath, F::kNewPath, kNo}},
    {"-ChangeData", kToolChangeData, EditKind::kTool, 3, 0, true, "IDENT POS VALUE",
     {F::kIdent, F::kPosition, F::kNewData}},
    {"-ChangeEvent", kToolChangeEvent, EditKind::kTool, 2, 0, true, "IDENT EVENT",
     {F::kIdent, F::kNewEvent, kNo}},
    {"-Delete", kToolDelete, EditKind::kTool, 1, 0, true, "IDENT", {F::kIdent, kNo, kNo}},
    {"-DeleteSubPath", kToolDeleteSubPath, EditKind::kTool, 1, 0, true, "TEXT",
     {F::kSubPath, kNo, kNo}},
    {"-ChangeDataString", kToolChangeDataString, EditKind::kTool, 2, 0, true, "OLD NEW",
     {F::kOldString, F::kNewString, kNo}},

    {"set-path", 0, EditKind::kSetPath, 1, 0, true, "NEW", {F::kText, kNo, kNo}},
    {"replace-prefix", 0, EditKind::kReplacePrefix, 2, 0, true, "OLD NEW",
     {F::kText, F::kText, kNo}},
    {"set-event", 0, EditKind::kSetEvent, 1, 0, true, "EVENT", {F::kText, kNo, kNo}},
    {"set-data", 0, EditKind::kSetData, 2, 0, true, "POS VALUE",
     {F::kPosition, F::kNewData, kNo}},
    {"delete", 0, EditKind::kDelete, 0, 0, true, "", {kNo, kNo, kNo}},
    {"insert-before", 0, EditKind::kInsertBefore, 1, 0, true, "FILE", {F::kText, kNo, kNo}},
    {"insert-after", 0, EditKind::kInsertAfter, 1, 0, true, "FILE", {F::kText, kNo, kNo}},
};

// Must grow with each row added to the first part.
constexpr std::size_t kToolCount = 10;
constexpr std::span<const ToolRow> kAll(kRows);

// The split between the two parts of the table stands where the codes end.
constexpr bool SplitHolds() {
  // Both sides must agree at every index: row 9, -ChangeDataString, has kTool and a code, and row
  // 10, set-path, has neither.
  for (std::size_t i = 0; i < kAll.size(); ++i)
    if ((i < kToolCount) != (kAll[i].edit == EditKind::kTool && kAll[i].tool_mode != 0))
      return false;
  return true;
}
static_assert(SplitHolds(), "vekrecord's tools come first, then vekrec's edits");

// Every row takes no more arguments than it has fields for, and every
// argument fills one.
constexpr bool FieldsHold() {
  for (const ToolRow& row : kAll) {
    for (int k = 0; k < kMaxToolArguments; ++k) {
      // Used fields come first and the rest are kNone: set-data takes 2, so slots 0 and 1 are
      // filled and slot 2 is not.
      const bool argument = k < row.required + row.optional;
      if (argument != (row.fills[static_cast<std::size_t>(k)] != ToolField::kNone)) return false;
    }
  }
  return true;
}
static_assert(FieldsHold(), "each argument of a row fills one field");

constexpr const char* kHelpWords[] = {"-help", "-h", "-?", "--help"};

constexpr const char* kNameOptions[] = {"-s", "-source", "-d", "-target"};

}  // namespace

std::span<const ToolRow> ToolOptions() { return kAll.first(kToolCount); }
std::span<const ToolRow> SelectorEdits() { return kAll.subspan(kToolCount); }
std::span<const char* const> HelpWords() { return kHelpWords; }
std::span<const char* const> NameOptions() { return kNameOptions; }

// Code 0 finds nothing, since every row in this span has a nonzero code.
const ToolRow* FindTool(int tool_mode) {
  for (const ToolRow& row : ToolOptions())
    if (row.tool_mode == tool_mode) return &row;
  return nullptr;
}

// Compares whole words and case, so -Delete, -DeleteSubPath and delete are three different rows.
const ToolRow* FindToolWord(std::string_view word) {
  for (const ToolRow& row : kAll)
    if (word == row.word) return &row;
  return nullptr;
}

bool ParseDataPosition(const char* word, int* position) {
  if (word == nullptr || *word == '\0') return false;
  long long value = 0;
  for (const char* p = word; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    // Growth stops once value reaches INT_MAX, so long long cannot overflow however many digits
    // follow, yet the loop still checks each character. For 2147483648 the first nine digits give
    // 214748364, the last gives 2147483648, and the result is INT_MAX.
    if (value < INT_MAX) value = value * 10 + (*p - '0');
  }
  // Refuses 0 and 000; 007 passes as 7. *position is written only on success.
  if (value < 1) return false;
  *position = value > INT_MAX ? INT_MAX : static_cast<int>(value);
  return true;
}

}  // namespace vek
