// The temporary files of the records being written, kept where a signal
// handler can remove them.
//
// Where the system has no unnamed temporary files, a file writer writes its
// record as ".NAME.part-XXXXXX" beside the target and links it in under
// NAME when complete. Before it creates that file it arms a slot of a fixed
// table in static memory with the file's path; it disarms the slot once the
// file is gone (published or dropped). VEKRecordRemoveTemporaryFiles, safe
// inside a signal handler, unlinks every armed path: no allocation, no
// lock, only atomic flags and unlink(2).
#ifndef VEK_PLATFORM_VEKPENDINGFILES_H_
#define VEK_PLATFORM_VEKPENDINGFILES_H_

#include "platform/VEKExport.h"

namespace vek {

// One armed slot of the table; empty when the table was full or the path
// too long (the file is then not removed on a signal, and nothing else
// changes).
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile() { Disarm(); }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Keeps path (a copy) in a free slot, armed. Call it before the file is
  // created, so that there is no moment at which the file exists unarmed.
  // Disarms what this object armed before. False when no slot was taken.
  bool Arm(const char* path);
  // Frees the slot, unless a removal has already taken it over. Call it
  // after the file is gone.
  void Disarm();

 private:
  int slot_ = -1;
};

}  // namespace vek

// Unlinks the temporary file of every record being written in the process.
// Async-signal-safe. The records being written cannot be published after
// it (their publishing then fails): call it on the way out. Declared for
// host programs in VEKRecordToolsAdapter.h as well.
extern "C" VEK_EXPORT void VEKRecordRemoveTemporaryFiles();

#endif  // VEK_PLATFORM_VEKPENDINGFILES_H_
