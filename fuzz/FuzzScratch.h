// What the file-based fuzz targets share: the scratch folder for their
// files.
#ifndef VEK_FUZZ_FUZZSCRATCH_H_
#define VEK_FUZZ_FUZZSCRATCH_H_

#include <string>

namespace vekfuzz {

// The folder given to SetScratchFolder, or else a fresh one made on first
// use under $TMPDIR, or /dev/shm, or /tmp; a fresh folder and its
// source.rec, target.rec and rebuilt.rec are removed at exit.
const std::string& ScratchFolder();

}  // namespace vekfuzz

#endif  // VEK_FUZZ_FUZZSCRATCH_H_
