// The one way the library ends the process on a fatal error. A fuzz build
// installs a handler here to turn the exit into something it can catch.
#ifndef VEK_PLATFORM_VEKFATAL_H_
#define VEK_PLATFORM_VEKFATAL_H_

using VEKFatalHandler = void (*)(int status);

// Runs the cleanups registered with VEKAtFatal, flushes stdio and ends the
// process with status. If a handler is set it is called instead of exit;
// a handler that returns still ends the process.
[[noreturn]] void VEKFatalExit(int status);

// Installs a handler (null: the default, exit). Returns the previous one.
VEKFatalHandler VEKSetFatalHandler(VEKFatalHandler handler);

// A cleanup run by VEKFatalExit before the process ends (for example the
// removal of a temporary file). Returns an id for VEKCancelAtFatal.
int VEKAtFatal(void (*fn)(void* arg), void* arg);
void VEKCancelAtFatal(int id);

#endif  // VEK_PLATFORM_VEKFATAL_H_
