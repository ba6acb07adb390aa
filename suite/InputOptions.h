// The inputs every suite command takes, and how the work is spread:
//
//   PATH...             record files and folders (api/RecordFinder.h)
//   --files-from FILE   more paths, one a line (- reads standard input)
//   -0, --null          the paths of --files-from are separated by NULs
//   --shard K/N         only the records of share K of N (api/Shard.h)
//   -j, --jobs N        threads (default: the machine's cores)
//   --exclude GLOB      folder scans pass over what matches (repeatable)
#ifndef VEK_SUITE_INPUTOPTIONS_H_
#define VEK_SUITE_INPUTOPTIONS_H_

#include <string>
#include <vector>

#include "api/RecordFinder.h"

namespace CLI {
class App;
}

namespace vek::suite {

struct Inputs {
  std::vector<FoundPath> paths;  // in output order, the shard applied
  unsigned jobs = 1;
};

class InputOptions {
 public:
  // Declares the options and the PATH arguments on app.
  void Define(CLI::App& app);

  // The paths found, or false with *error and *status (1: a file that
  // cannot be read; 2: options that do not go together).
  bool Gather(Inputs* inputs, std::string* error, int* status) const;

  // A PATH argument in front of the others (one the command line gave to
  // an argument before them).
  void PrependPath(std::string path) { paths_.insert(paths_.begin(), std::move(path)); }

  // True when --files-from reads standard input.
  bool ReadsStandardInput() const { return files_from_ == "-"; }
  // True when --files-from or a PATH reads standard input.
  bool TakesStandardInput() const {
    for (const std::string& p : paths_)
      if (p == "-") return true;
    return ReadsStandardInput();
  }

  // Folder scans pass over NAME + suffix as a backup too (the run's own
  // backup suffix).
  void AlsoPassOverSuffix(const std::string& suffix) { extra_suffixes_.push_back(suffix); }

 private:
  std::vector<std::string> paths_;
  std::string files_from_;
  bool null_separated_ = false;
  std::string shard_;
  unsigned jobs_ = 0;
  std::vector<std::string> excludes_;
  std::vector<std::string> extra_suffixes_;
};

// The machine's cores, at least 1.
unsigned DefaultJobs();

}  // namespace vek::suite

#endif  // VEK_SUITE_INPUTOPTIONS_H_
