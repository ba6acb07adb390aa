// Small files read whole, and the size of a file: the texts the suite
// program reads beside records (edit lists, lists of paths, known paths, the
// records an edit inserts) and the size a diff looks at before it starts a
// thread. The OS is called here and nowhere else.
//
// The name "-" is a file of that name here: the callers read standard input
// themselves.
#ifndef VEK_PLATFORM_VEKWHOLEFILE_H_
#define VEK_PLATFORM_VEKWHOLEFILE_H_

#include <string>

#include "platform/Status.h"

// The whole of the file path (links followed) into *bytes. Not ok with the
// system's reason as the message, and *bytes empty; a folder is refused.
vek::Status VEKReadWholeFile(const char* path, std::string* bytes);

// The size of the regular file path (links followed). False when its status
// cannot be read or it is not a regular file.
bool VEKGetFileSize(const char* path, unsigned long long* size);

#endif  // VEK_PLATFORM_VEKWHOLEFILE_H_
