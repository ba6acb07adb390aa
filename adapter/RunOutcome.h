// The outcome of the current run, process-wide. Anything that meets a defect
// of the source or a failure reports it here; the adapter resets it at the
// start of every ExecuteTools call and the host program reads it afterwards
// to choose its exit status.
#ifndef VEK_ADAPTER_RUNOUTCOME_H_
#define VEK_ADAPTER_RUNOUTCOME_H_

namespace vek {

// Values are the exit statuses of the vekrecord program. When several are
// reported the highest in this order wins: kFailed, kRefused, kDefects, kOk.
enum class Outcome {
  kOk = 0,       // the tool ran to its end on a record without defects
  kFailed = 1,   // the run failed and wrote nothing
  kRefused = 2,  // the command line was refused
  kDefects = 3,  // the tool ran to its end; defects of the source reported
};

void ResetOutcome();
void ReportDefect();
void ReportFailure();
void ReportRefused();
Outcome CurrentOutcome();

}  // namespace vek

#endif  // VEK_ADAPTER_RUNOUTCOME_H_
