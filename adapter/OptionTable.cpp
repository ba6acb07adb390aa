#include "adapter/OptionTable.h"

namespace vek {
namespace {

constexpr ToolOption kToolOptions[] = {
    {"-Check", 5, 0, 0, false},
    {"-FindPath", 3, 1, 0, false},
    {"-FindCmd", 4, 1, 0, false},
    {"-ChangePath", 2, 2, 1, true},
    {"-ChangeSubPath", 6, 2, 0, true},
    {"-ChangeData", 7, 3, 0, true},
    {"-ChangeEvent", 10, 2, 0, true},
    {"-Delete", 8, 1, 0, true},
    {"-DeleteSubPath", 9, 1, 0, true},
    {"-ChangeDataString", 11, 2, 0, true},
};

constexpr const char* kHelpWords[] = {"-help", "-h", "-?"};

}  // namespace

std::span<const ToolOption> ToolOptions() { return kToolOptions; }
std::span<const char* const> HelpWords() { return kHelpWords; }

}  // namespace vek
