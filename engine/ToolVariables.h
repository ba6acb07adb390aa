// The process-wide copies of the tool's arguments that the walk reads, and
// the trace switch. Run sets them from RunParameters; they are cleared at the
// start of every run, so a run never acts on an earlier run's arguments.
#ifndef VEK_ENGINE_TOOLVARIABLES_H_
#define VEK_ENGINE_TOOLVARIABLES_H_

#include "platform/VEKRawCollPV.h"
#include "platform/VEKString.h"
#include "platform/VEKUnicodeString.h"

// Trace lines are printed with traprint(TraceHandle, 5, ...) only when
// *TraceFlag is not 0.
extern int* TraceFlag;
extern int TraceHandle;
// True when the trace channel is on.
bool TraceOn();

// Heap NUL-terminated copies (length + 1 bytes) and their byte lengths;
// null and 0 when the tool does not set them.
extern char* _PFindPath;
extern int _PFindPathLg;
extern char* _PNewPath;
extern int _PNewPathLg;
extern char* _PSubPath;
extern int _PSubPathLg;
extern char* _PIdent;
extern int _PIdentLg;
extern int _PDataPos;
extern char* _PNewData;
extern int _PNewDataLg;
extern char* _PNewEvent;
extern int _PNewEventLg;
// -ChangeDataString's old and new texts.
extern VEKUnicodeString _POldString;
extern VEKUnicodeString _PNewString;
// Cells allocated by the data changes; freed by the engine's destructor.
extern VEKRawCollPV ChangedDataBlocks;
// The path after a sub-path change; owned by the walk for one interaction.
extern VEKString* ChangedPath;

namespace vek {
// Frees and clears every tool variable (the start of every run).
void ClearToolVariables();
}  // namespace vek

#endif  // VEK_ENGINE_TOOLVARIABLES_H_
