// What a tool prints of its source record's header once the source is open:
// -Check the XML declaration, the Record start tag and the Source element
// (file, vendor, tool, version, date); every other tool one empty line.
// Then the source says on the run's error output what is wrong with its
// header, if anything.
#ifndef VEK_ENGINE_SOURCEPROLOGUE_H_
#define VEK_ENGINE_SOURCEPROLOGUE_H_

#include "record/VEKRecordStream.h"
#include "run/Run.h"

namespace vek {

void PrintSourcePrologue(Run& run, VEKRecordStream& source);

}  // namespace vek

#endif  // VEK_ENGINE_SOURCEPROLOGUE_H_
