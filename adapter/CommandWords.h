// The words of a command line that name no tool or option, and the nearest
// word that does, so that a misspelt tool ("-Chek") is named in the error.
#ifndef VEK_ADAPTER_COMMANDWORDS_H_
#define VEK_ADAPTER_COMMANDWORDS_H_

#include <string>

namespace vek {

// True for the words the front end knows: the ten tools, -s, -source, -d,
// -target and the help words.
bool IsKnownWord(const char* word);

// The first word of argv[1..argc) that begins with '-', names no tool or
// option and stands where no argument is taken (not right after -s,
// -source, -d or -target, nor among the arguments of a tool); null when
// there is none.
const char* StrayWord(int argc, char** argv);

struct ToolRow;

// What is wrong with the word count of a command line for tool, for the
// word-count error: "-d TARGET is missing: this tool writes a new record",
// "-ChangePath takes 2 or 3 words after it, 1 is given", or the first word
// that no option takes, "\"extra\" is a word too many".
std::string WordCountProblem(const ToolRow& tool, int argc, char** argv);

// word, followed by "; did you mean W?" when a known word W is close to it
// (platform/VEKNearestWord.h).
std::string WithSuggestion(const char* word);

}  // namespace vek

#endif  // VEK_ADAPTER_COMMANDWORDS_H_
