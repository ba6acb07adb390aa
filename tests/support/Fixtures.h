// The catalogue of fixture records that the tests of every program run
// over: well-made records and every kind of oddity the readers accept, each
// with a few texts its exact dump must hold and how vekrecord takes it.
#ifndef VEK_TESTS_SUPPORT_FIXTURES_H_
#define VEK_TESTS_SUPPORT_FIXTURES_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vektest {

struct Fixture {
  const char* name;
  std::string bytes;                    // the whole record file
  std::vector<std::string> dump_holds;  // texts the exact dump must contain
  int check_status = 0;                 // vekrecord -Check's exit status
  // What -Check prints compiles back into a record with the same -Check
  // document: not so for items of unknown codes ("???"), FLOAT and DOUBLE
  // values that are not finite ("inf", "nan"), a header text it shows in
  // UTF-8 that no longer fits, or a file without a header block.
  bool check_compiles = true;
  // An edit that changes nothing gives a copy whose exact dump, from its
  // <Interactions> line on, is the source's (not so where the copy writes
  // lengths or blocs in their shortest form, or a header the source lacks).
  bool copied_whole = true;
};

std::vector<Fixture> FixtureRecords();

// Names the fixture in test output.
inline void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

// A file item of any code (RecordBuilder writes blocks with code 1).
std::string FileItem(std::uint8_t code, std::string_view payload);
// The same with its length written in length_size bytes, a longer form
// than the shortest when asked.
std::string FileItem(std::uint8_t code, std::string_view payload,
                     std::size_t length_size);

}  // namespace vektest

#endif  // VEK_TESTS_SUPPORT_FIXTURES_H_
