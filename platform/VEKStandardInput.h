// The name "-" stands for standard input wherever a record is read: the
// readers of the platform (VEKMarshal, VEKInputFile, VEKReadFileStart) ask
// here for the name to open.
//
// Standard input is taken once, the first time it is asked for. A regular
// file is read where it is, from its start; anything else (a pipe, a
// terminal) is first copied whole into an unnamed temporary file, so that
// every reader, one that looks at a record's first bytes and then reads it
// through, or one that reads at any offset, sees the same bytes. A file
// named "-" is reached as "./-".
#ifndef VEK_PLATFORM_VEKSTANDARDINPUT_H_
#define VEK_PLATFORM_VEKSTANDARDINPUT_H_

#include <string>

#include "platform/Status.h"

// True for the name "-".
bool VEKIsStandardInputName(const char* name);

// The name to open for name: name itself, or for "-" a name of standard
// input (or of its copy) that opens afresh at its start. For "-", an IO
// error with the system's reason as the message when standard input is
// closed or cannot be copied. Safe to call from several threads.
vek::Status VEKInputName(const char* name, std::string* open_name);

#endif  // VEK_PLATFORM_VEKSTANDARDINPUT_H_
