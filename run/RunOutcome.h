// How a run ended. Anything that meets a defect of the source or a failure
// reports it to the run's outcome; the front end reads it at the end to
// choose its exit status.
#ifndef VEK_RUN_RUNOUTCOME_H_
#define VEK_RUN_RUNOUTCOME_H_

#include <exception>

namespace vek {

// Values are the exit statuses of the programs. When several are reported
// the first in this order wins: kFailed, kRefused, kDefects, kNoMatch, kOk.
enum class Outcome {
  kOk = 0,       // the tool ran to its end on a record without defects
  kFailed = 1,   // the run failed and wrote nothing
  kRefused = 2,  // the command line was refused
  kDefects = 3,  // the tool ran to its end; defects of the source reported
  kNoMatch = 4,  // the tool ran to its end and found nothing to act on
};

class RunOutcome {
 public:
  void ReportDefect() { defects_ = true; }
  void ReportFailure() { failed_ = true; }
  void ReportRefused() { refused_ = true; }
  // A find that listed nothing, an edit whose condition no interaction met.
  void ReportNoMatch() { no_match_ = true; }
  // What another part of the same run reported.
  void Merge(const RunOutcome& other) {
    failed_ |= other.failed_;
    refused_ |= other.refused_;
    defects_ |= other.defects_;
    no_match_ |= other.no_match_;
  }

  bool Failed() const { return failed_; }
  Outcome Get() const {
    if (failed_) return Outcome::kFailed;
    if (refused_) return Outcome::kRefused;
    if (defects_) return Outcome::kDefects;
    if (no_match_) return Outcome::kNoMatch;
    return Outcome::kOk;
  }

 private:
  bool failed_ = false;
  bool refused_ = false;
  bool defects_ = false;
  bool no_match_ = false;
};

// Thrown where a run cannot go on (a record that cannot be opened, an
// interaction malformed beyond repair), after the error has been printed.
// ExecuteTools catches it: what the run holds is released, no target is
// published and the outcome is kFailed. The library never ends its host.
class RunAborted : public std::exception {
 public:
  const char* what() const noexcept override { return "run aborted"; }
};

// Marks the outcome failed and throws RunAborted.
[[noreturn]] void AbortRun(RunOutcome& outcome);

}  // namespace vek

#endif  // VEK_RUN_RUNOUTCOME_H_
