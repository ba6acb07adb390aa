// The records the round-trip and copy tests run over: well-formed ones and
// ones with the odd items and structural defects that the walk accepts.
#ifndef VEK_TESTS_ENGINE_FIXTURES_H_
#define VEK_TESTS_ENGINE_FIXTURES_H_

#include <string>
#include <vector>

namespace enginetest {

struct FixtureRecord {
  std::string name;
  std::string bytes;     // the whole record file
  bool has_unknown_code;  // its dump shows "???", which does not compile
  int check_status;      // vekrecord's status for -Check
  // Whether a copy holds all of it: a bloc that is the end marker ends its
  // transaction and is not copied.
  bool copied_whole = true;
};

// The records, all of them built from the format page by the fixture API,
// the XML fixtures compiled with vekrec build into dir.
std::vector<FixtureRecord> AllFixtures(const std::string& dir);

// A bloc whose last data item claims more bytes than the bloc has left.
std::string OverrunBloc();

}  // namespace enginetest

#endif  // VEK_TESTS_ENGINE_FIXTURES_H_
