// The tool's arguments as the walk reads them. Once process-wide variables
// of that name, they are a value of each run: built from the accepted
// command line at the start of the run, read by the rules of the tools, and
// gone with the run, so that a run never acts on an earlier run's arguments
// and runs may go on in several threads.
#ifndef VEK_ENGINE_TOOLVARIABLES_H_
#define VEK_ENGINE_TOOLVARIABLES_H_

#include <optional>
#include <string>

namespace vek {

struct ToolVariables {
  int tool = 0;  // the tool's code (kToolChangePath ...)

  // Texts of the arguments; absent when the tool does not set them. A text
  // is compared and printed as a zero-terminated string (arguments of a
  // command line hold no NUL).
  std::optional<std::string> _PFindPath;  // -FindPath, -ChangePath, -ChangeSubPath
  std::optional<std::string> _PNewPath;   // -ChangePath, -ChangeSubPath
  std::optional<std::string> _PSubPath;   // -FindCmd, -DeleteSubPath
  std::optional<std::string> _PIdent;     // -ChangePath (optional), -Delete,
                                          // -ChangeEvent, -ChangeData
  int _PDataPos = 0;                      // -ChangeData
  std::optional<std::string> _PNewData;   // -ChangeData
  std::optional<std::string> _PNewEvent;  // -ChangeEvent
  std::string _POldString;                // -ChangeDataString
  std::string _PNewString;
};

// The variables of a tool from its arguments (1 to 3; null when absent), as
// the command line gives them: the tool's row (run/ToolTable.h) says which
// argument fills which variable.
ToolVariables MakeToolVariables(int tool, const char* argument1, const char* argument2,
                                const char* argument3);

}  // namespace vek

#endif  // VEK_ENGINE_TOOLVARIABLES_H_
