/*
 * Keeps process-wide flags that stay set until ResetOutcome, and reduces them to one result.
 */
#include "adapter/RunOutcome.h"

namespace vek {
namespace {
bool g_failed = false;
bool g_refused = false;
bool g_defects = false;
}  // namespace

void ResetOutcome() { g_failed = g_refused = g_defects = false; }
void ReportDefect() { g_defects = true; }
void ReportFailure() { g_failed = true; }
void ReportRefused() { g_refused = true; }

Outcome CurrentOutcome() {
  // Ranked by these tests, not by value: kDefects is 3 but yields to kFailed, 1.
  if (g_failed) return Outcome::kFailed;
  if (g_refused) return Outcome::kRefused;
  if (g_defects) return Outcome::kDefects;
  return Outcome::kOk;
}

}  // namespace vek
