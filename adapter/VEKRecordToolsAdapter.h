// VEKRecordToolsAdapter: the entry point of the record tools library.
//
// A host program constructs one adapter from its command line and calls
// ExecuteTools with the same argument count and vector. Each call runs one
// tool over one source record file:
//
//   -Check                          the whole record as XML on standard output
//   -FindPath PATH                  the interactions whose path is PATH
//   -FindCmd TEXT                   the interactions whose path holds TEXT
//   -ChangePath OLD NEW [IDENT]     a new record with path OLD set to NEW
//   -ChangeSubPath OLD NEW          a new record with OLD replaced inside paths
//   -ChangeData IDENT POS VALUE     a new record with one data item changed
//   -ChangeEvent IDENT EVENT        a new record with one event changed
//   -Delete IDENT                   a new record without interaction IDENT
//   -DeleteSubPath TEXT             a new record without the interactions
//                                   whose path holds TEXT
//   -ChangeDataString OLD NEW       a new record with OLD replaced in texts
//
// with "-s SOURCE" (or "-source SOURCE") and, for the tools that write a new
// record, "-d TARGET" (or "-target TARGET"). "-help", "-h", "-?" or "--help"
// anywhere prints the usage text. The source is never modified; an existing
// target is never overwritten. -ChangeSubPath and -ChangeDataString replace
// the first occurrence of OLD in each path or text.
//
// All state is process-wide: the adapter object holds nothing, and one call
// at a time may run in a process. The adapter keeps pointers into the
// argument vector; the caller keeps it alive during the call.
//
// The library never ends its host: a record that cannot be opened or is
// malformed beyond repair ends the call with VEKRecordRunFailed, after the
// error has been printed, and ExecuteTools returns.
//
// This header needs C++17 or later.
#ifndef VEK_ADAPTER_VEKRECORDTOOLSADAPTER_H_
#define VEK_ADAPTER_VEKRECORDTOOLSADAPTER_H_

#if defined(__cplusplus) && __cplusplus < 201703L
#error "VEKRecordToolsAdapter.h needs C++17 or later (for example -std=c++17)"
#endif

#include <cstdio>

#include "platform/VEKExport.h"
#include "platform/VEKString.h"

// The outcome of the last ExecuteTools call in the process, as read through
// VEKRecordToolsAdapter::LastRunOutcome(). The values are the exit statuses
// of the vekrecord program.
enum VEKRecordRunOutcome {
  // The tool ran to its end on a record without defects, or only the usage
  // text was asked for.
  VEKRecordRunOk = 0,
  // The run failed and wrote nothing: a record that cannot be opened, a
  // record malformed beyond repair, a new value that does not fit its item,
  // a target that could not be written.
  VEKRecordRunFailed = 1,
  // The command line was refused: a numbered error, or the usage text
  // because there were no arguments. Nothing was read or written.
  VEKRecordRunRefused = 2,
  // The tool ran to its end but reported defects of the source on standard
  // error (a damaged file, a structural defect, an unknown header version).
  VEKRecordRunDefects = 3,
  // The answer is no: a find tool listed no interaction, or no interaction
  // met an editing tool's condition (no ident, path, text or position
  // found); the target is still written. The three statuses above take
  // precedence. -Check never gives it.
  VEKRecordRunNoMatch = 4,
};

class VEK_EXPORT VEKRecordToolsAdapter {
 public:
  // Saves the argument count and vector (not copied); nothing else.
  VEKRecordToolsAdapter(int argc, char** argv);
  VEKRecordToolsAdapter(const VEKRecordToolsAdapter& other) = default;
  ~VEKRecordToolsAdapter();

  // Both do nothing and return the object itself.
  VEKRecordToolsAdapter& operator=(const VEKRecordToolsAdapter& other);
  VEKRecordToolsAdapter& operator=(VEKRecordToolsAdapter&& other) noexcept;

  // Runs one tool. Returns 0 in every case; what happened shows in what is
  // printed and in LastRunOutcome().
  int ExecuteTools(int argc, char** argv);

  // The word n places after the first occurrence of the option word name
  // among words 1 to argc - 1 of the saved vector (n = 0: the option word
  // itself). Null when name is absent or the place lies beyond the end.
  const char* getArg(const char* name, int n);

  // The existing record file that the source word names: the word itself,
  // or the record folder "NAME.rec/capture.rec" in the current directory or
  // in "../InputData/". Empty after an error message.
  VEKString getSourceFileName(const char* name);
  // The target name unchanged when its folder exists and it names no
  // existing file. Empty after an error message.
  VEKString getDestFileName(const char* name);
  // 1 when path is a regular file, else 0.
  int FileExists(const VEKString& path);

  // The outcome of the last ExecuteTools call (a VEKRecordRunOutcome);
  // VEKRecordRunOk before the first call.
  static int LastRunOutcome();

  // Where the numbered errors, the usage text printed after them and the
  // line that says the message file is missing go: standard output unless
  // set (null sets it back). The usage text asked for by a help word always
  // goes to standard output. The stream is not closed by the library.
  static void SetMessageStream(std::FILE* stream);

  // Lets the tools walk the record in worker threads, as many as suit the
  // machine; off unless set. Their output, their target and their outcome
  // are the same either way; the threads end before ExecuteTools returns.
  // The same as UseWalkThreads(on ? 0 : 1).
  static void UseReadThreads(bool on);
  // The threads the tools walk the record in, the caller's among them: 1
  // walks it in the caller's thread alone (the default), 0 in as many as
  // suit the machine.
  static void UseWalkThreads(unsigned threads);
};

// Identifies the library; returns 1 and does nothing else.
extern "C" VEK_EXPORT int LibraryMarker();

// Removes the temporary file of every record being written in the process
// and returns. Where the system has no unnamed temporary files, a target
// NAME is written as ".NAME.part-XXXXXX" beside it until it is complete;
// a signal that ends the process would leave that file behind. The call is
// safe inside a signal handler (it allocates nothing, takes no lock, and
// only unlinks names kept in static memory), and the library installs no
// handler of its own: host programs may call it from their handlers of
// SIGTERM, SIGINT, SIGHUP and the like, then end as the signal would, as
// the vekrecord program does. A record being written when it was called
// is not published afterwards. Nothing can remove the file after SIGKILL.
extern "C" VEK_EXPORT void VEKRecordRemoveTemporaryFiles();

#endif  // VEK_ADAPTER_VEKRECORDTOOLSADAPTER_H_
