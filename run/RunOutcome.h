// The outcome of the current run, process-wide. Anything that meets a defect
// of the source or a failure reports it here; the adapter resets it at the
// start of every ExecuteTools call and the host program reads it afterwards
// to choose its exit status.
#ifndef VEK_RUN_RUNOUTCOME_H_
#define VEK_RUN_RUNOUTCOME_H_

#include <exception>

namespace vek {

// Values are the exit statuses of the vekrecord program. When several are
// reported the first in this order wins: kFailed, kRefused, kDefects,
// kNoMatch, kOk.
enum class Outcome {
  kOk = 0,       // the tool ran to its end on a record without defects
  kFailed = 1,   // the run failed and wrote nothing
  kRefused = 2,  // the command line was refused
  kDefects = 3,  // the tool ran to its end; defects of the source reported
  kNoMatch = 4,  // the tool ran to its end and found nothing to act on
};

void ResetOutcome();
void ReportDefect();
void ReportFailure();
void ReportRefused();
// A find that listed nothing, an edit whose condition no interaction met.
void ReportNoMatch();
Outcome CurrentOutcome();

// Thrown where a run cannot go on (a record that cannot be opened, an
// interaction malformed beyond repair), after the error has been printed.
// ExecuteTools catches it: what the run holds is released, no target is
// published and the outcome is kFailed. The library never ends its host.
class RunAborted : public std::exception {
 public:
  const char* what() const noexcept override { return "run aborted"; }
};

// Marks the run failed and throws RunAborted.
[[noreturn]] void AbortRun();

}  // namespace vek

#endif  // VEK_RUN_RUNOUTCOME_H_
