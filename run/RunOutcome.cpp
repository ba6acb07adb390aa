#include "run/RunOutcome.h"

namespace vek {
namespace {
bool g_failed = false;
bool g_refused = false;
bool g_defects = false;
bool g_no_match = false;
}  // namespace

void ResetOutcome() { g_failed = g_refused = g_defects = g_no_match = false; }
void ReportDefect() { g_defects = true; }
void ReportFailure() { g_failed = true; }
void ReportRefused() { g_refused = true; }
void ReportNoMatch() { g_no_match = true; }

Outcome CurrentOutcome() {
  if (g_failed) return Outcome::kFailed;
  if (g_refused) return Outcome::kRefused;
  if (g_defects) return Outcome::kDefects;
  if (g_no_match) return Outcome::kNoMatch;
  return Outcome::kOk;
}

void AbortRun() {
  ReportFailure();
  throw RunAborted();
}

}  // namespace vek
