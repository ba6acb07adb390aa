/*
 * Ends a run by exception, with its outcome already marked failed.
 */
#include "run/RunOutcome.h"

namespace vek {

void AbortRun(RunOutcome& outcome) {
  outcome.ReportFailure();
  throw RunAborted();
}

}  // namespace vek
