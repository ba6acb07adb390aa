// A program that writes records ends on SIGTERM, SIGINT and SIGHUP as the
// signal would end it, but first removes the temporary files of the records
// it was writing (platform/VEKPendingFiles.h). A signal the program was
// started with ignored stays ignored.
//
// The signals are blocked in every thread and waited for by one thread of
// their own (on a signalfd, or with sigwait where there is none): it marks the process as ending, waits for the steps
// that make or publish names to end (none starts after the mark), removes
// the temporary files, and ends the process with the signal. Whoever reads
// a record's name then finds the old record or the new one, and no
// temporary file is left.
#ifndef VEK_PLATFORM_VEKENDONSIGNALS_H_
#define VEK_PLATFORM_VEKENDONSIGNALS_H_

// Blocks the signals and starts their thread; call it once, early in main,
// before any other thread is started (threads inherit the blocked set).
void VEKRemoveTemporaryFilesOnSignals();

// Returns at once, unless the process is ending on a signal: then the
// signal's thread ends it, and this waits for that, so that the process
// ends by the signal and not by a return from main. Call it on the way out
// of main.
void VEKAwaitEndOnSignal();

// A write to a pipe nobody reads fails with EPIPE instead of ending the
// process with SIGPIPE, in the calling thread and the threads it starts
// later: for a run that must say what it did when its output goes away.
void VEKFailWritesToClosedPipes();

#endif  // VEK_PLATFORM_VEKENDONSIGNALS_H_
