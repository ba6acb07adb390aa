/*
 * Holds the fixed tables of tool words and help words and hands them out as views. The arrays last
 * as long as the program, so callers may keep the spans and the word pointers.
 */
#include "adapter/OptionTable.h"

#include "run/RunParameters.h"

namespace vek {
namespace {

// The two numbers count the words that must follow and that may follow: -ChangePath has 2 and 1
// for OLD NEW [IDENT].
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

}  // namespace

std::span<const ToolOption> ToolOptions() { return kToolOptions; }
std::span<const char* const> HelpWords() { return kHelpWords; }

}  // namespace vek
