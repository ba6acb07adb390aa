// What the file-based fuzz targets share: the scratch folder for their
// files and the fatal-error handler that ends one input instead of the
// process.
#ifndef VEK_FUZZ_FUZZSCRATCH_H_
#define VEK_FUZZ_FUZZSCRATCH_H_

#include <string>

namespace vekfuzz {

// Thrown by ThrowOnFatal. A file that is not a record ends the process in
// Open; with VEKSetFatalHandler(ThrowOnFatal) it ends the one input.
struct FatalExit {
  int status;
};
[[noreturn]] void ThrowOnFatal(int status);

// The folder given to SetScratchFolder, or else a fresh one made under
// $TMPDIR (or /tmp) on first use; a fresh folder and its source.rec and
// target.rec are removed at exit.
const std::string& ScratchFolder();

}  // namespace vekfuzz

#endif  // VEK_FUZZ_FUZZSCRATCH_H_
