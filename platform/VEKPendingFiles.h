// The temporary files of the records being written, kept where a signal
// handler or the thread that takes the signals can remove them, and the
// steps that put names in the file system, which the removal waits for.
//
// Where the system has no unnamed temporary files, a file writer writes its
// record as ".NAME.part-XXXXXX" beside the target and links it in under
// NAME when complete; vekrec apply writes each new record under a name of
// its own before it renames it into place. Before such a name is made, a
// slot of the registry is armed with its path; it is disarmed once the
// name is gone (published or dropped). VEKRecordRemoveTemporaryFiles, safe
// inside a signal handler, unlinks every armed path: no allocation, no
// lock, only atomic flags and unlink(2).
//
// The registry grows by pages of slots that are never freed, so it never
// runs out while memory lasts; a page is linked in with one atomic store,
// and a removal walks the pages it finds.
//
// A removal made while other threads still make or publish names would
// race them (a link made right after the unlink of its name stays behind).
// So every step that makes a name runs as a PublishingStep, and a program
// that ends on a signal first calls VEKRecordEndPublishing: it marks the
// process as ending, so that no step starts any more, and waits for the
// steps under way to end; only then does it remove the files.
#ifndef VEK_PLATFORM_VEKPENDINGFILES_H_
#define VEK_PLATFORM_VEKPENDINGFILES_H_

#include <signal.h>

#include "platform/VEKExport.h"

namespace vek {

// One armed slot of the registry; empty when the path is too long or no
// memory was left for a new page (the file must then not be made).
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile() { Disarm(); }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Keeps path (a copy) in a free slot, armed. Call it before the file is
  // created, so that there is no moment at which the file exists unarmed.
  // Disarms what this object armed before. False when no slot was taken:
  // the caller does not make the file.
  bool Arm(const char* path);
  // Frees the slot, unless a removal has already taken it over. Call it
  // after the file is gone.
  void Disarm();

 private:
  void* slot_ = nullptr;
};

// A step that makes or publishes a name in the file system (creating a
// temporary file, linking a record in, renaming it into place). Allowed()
// is false when the process is ending on a signal: the step is then not
// made, and the record is abandoned.
class PublishingStep {
 public:
  PublishingStep();
  ~PublishingStep();
  PublishingStep(const PublishingStep&) = delete;
  PublishingStep& operator=(const PublishingStep&) = delete;

  bool Allowed() const { return allowed_; }

 private:
  bool allowed_;
};

// True once the process is ending on a signal.
bool Ending();

// The signals the thread of the signals (platform/VEKEndOnSignals.h) waits
// for while they stay pending, until the process ends by them; set by that
// thread, once.
VEK_EXPORT void WatchEndingSignals(const sigset_t& signals);
// The first of signals (SIGTERM, SIGINT, SIGHUP) pending in the process,
// or 0.
VEK_EXPORT int PendingEndingSignal(const sigset_t& signals);
// True while one of the watched signals has come and the process is not
// yet marked as ending; false when none are watched (no such thread, or
// one that takes the signal with sigwait and so cannot tell). For the
// write seams' stop (platform/VEKWriteSeams.h).
bool EndingSignalPending();

}  // namespace vek

// Unlinks the temporary file of every record being written in the process.
// Async-signal-safe. The records being written cannot be published after
// it (their publishing then fails): call it on the way out. Declared for
// host programs in VEKRecordToolsAdapter.h as well.
extern "C" VEK_EXPORT void VEKRecordRemoveTemporaryFiles();

// Marks the process as ending (no PublishingStep is allowed from now on)
// and waits until the steps under way have ended. Not for a signal
// handler: call it from a thread that took the signal with sigwait.
extern "C" VEK_EXPORT void VEKRecordEndPublishing();

#endif  // VEK_PLATFORM_VEKPENDINGFILES_H_
