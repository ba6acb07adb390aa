// Renames learned from a scenario recorded on the old application and the
// same scenario recorded again on the new one.
//
// The interactions of the two records are aligned as vekrec diff aligns
// them (api/SequenceAlign.h): first by path, event and data values
// (api/CanonicalValues.h), which pairs what both recordings did alike;
// then, inside each stretch that this leaves unpaired on both sides, by
// event and data values alone, whatever the idents: two stretches that agree
// one for one in order, or else only the interactions whose values occur
// once in each stretch, so that no pair is one the alignment could have
// made otherwise. A pair of the second kind differs only in its path
// (idents aside) and says that its old path became its new one; a pair of
// the first kind says that its path stayed.
//
// Every pair is kept as it is seen: a path whose pairs do not all say the
// same is one whose rename is not learned (migrate then proposes nothing
// for it).
#ifndef VEK_SUITE_LEARNEDRENAMES_H_
#define VEK_SUITE_LEARNEDRENAMES_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vek::suite {

// The aligned pairs that say an old path became a new one.
struct LearnedPairs {
  std::int64_t pairs = 0;
  std::int64_t with_data = 0;  // those whose interactions carry data items
};

struct Learned {
  // For each old path that an aligned pair holds: the paths the new
  // recordings have in its place (itself when it stayed), with the pairs
  // that say so.
  std::map<std::string, std::map<std::string, LearnedPairs>> pairs;
  // Every path the old recordings use.
  std::vector<std::string> old_paths;
  std::int64_t recordings = 0;  // pairs of records read
};

// What old_arg and new_arg teach, as --learn OLD NEW gives them: two
// records, or two folders whose records are paired by their path below the
// folder. Messages (a record without its counterpart, damage, where the
// readable part is used) are appended to *err as "vekrec migrate: ..."
// lines; false when a record cannot be read at all, or the two are not two
// records or two folders.
bool LearnRenames(const std::string& old_arg, const std::string& new_arg, Learned* learned,
                  std::string* err, bool terminal);

}  // namespace vek::suite

#endif  // VEK_SUITE_LEARNEDRENAMES_H_
