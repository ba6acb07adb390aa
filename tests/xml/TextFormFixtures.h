// Record files for the text form tests: well-made ones and every kind of
// oddity that the reader accepts, each with a few texts its dump must hold.
#ifndef VEK_TESTS_XML_TEXTFORMFIXTURES_H_
#define VEK_TESTS_XML_TEXTFORMFIXTURES_H_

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
  std::vector<std::string> dump_holds;  // texts the dump must contain
};

std::vector<Fixture> RoundTripFixtures();

// Names the fixture in test output.
inline void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

// A file item of any code (RecordBuilder writes blocks with code 1).
std::string FileItem(std::uint8_t code, std::string_view payload);
// The same with its length written in length_size bytes, a longer form
// than the shortest when asked.
std::string FileItem(std::uint8_t code, std::string_view payload,
                     std::size_t length_size);

}  // namespace vektest

#endif  // VEK_TESTS_XML_TEXTFORMFIXTURES_H_
