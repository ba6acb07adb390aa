// RunParameters: the accepted command line of the current run, process-wide.
// The adapter fills it; the stream, the header, the engine and the walk read
// it. Arguments are pointers into the caller's argument vector, not copies.
#ifndef VEK_RUN_RUNPARAMETERS_H_
#define VEK_RUN_RUNPARAMETERS_H_

#include "platform/VEKString.h"

namespace vek {

// The codes of the tools, as RunParameters::ToolMode() gives them.
enum ToolCode {
  kToolChangePath = 2,
  kToolFindPath = 3,
  kToolFindCmd = 4,
  kToolCheck = 5,
  kToolChangeSubPath = 6,
  kToolChangeData = 7,
  kToolDelete = 8,
  kToolDeleteSubPath = 9,
  kToolChangeEvent = 10,
  kToolChangeDataString = 11,
};

}  // namespace vek

class RunParameters {
 public:
  // Code of the selected tool (2..11); 0 until a command line is accepted.
  static int ToolMode();
  // Argument n (1..4) of the tool; null when absent or n is out of range.
  static const char* Argument(int n);
  // Resolved file names, NUL-terminated; empty when not set.
  static const char* SourceName();
  static const char* TargetName();

  // For the adapter.
  static void SetToolMode(int mode);
  static void SetArgument(int n, const char* word);  // n in 1..4
  static void ClearArguments();
  static VEKString& SourceFileName();
  static VEKString& TargetFileName();
};

#endif  // VEK_RUN_RUNPARAMETERS_H_
