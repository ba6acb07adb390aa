// A program that writes records ends on SIGTERM, SIGINT and SIGHUP as the
// signal would end it, but first removes the temporary files of the records
// it was writing (VEKRecordRemoveTemporaryFiles, platform/VEKPendingFiles.h).
// A signal the program was started with ignored stays ignored.
#ifndef VEK_PLATFORM_VEKENDONSIGNALS_H_
#define VEK_PLATFORM_VEKENDONSIGNALS_H_

// Installs the handlers; call it once, early in main.
void VEKRemoveTemporaryFilesOnSignals();

#endif  // VEK_PLATFORM_VEKENDONSIGNALS_H_
