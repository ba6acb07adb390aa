/*
 * Gives the suite tests common ground for comparison: record bytes without their leading parts,
 * output as lines, and one fixed sample record, with no state kept between calls.
 */
#include "tests/suite/SuiteRun.h"

#include <sstream>

#include "tests/support/RecordFixture.h"

namespace vektest {

std::string FromBlock2(const std::string& bytes) {
  // file header (8), then block 1: code, varint length, payload, CRC.
  std::size_t at = 9;
  std::size_t length = 0;
  // Seven bits a byte, the lowest first, in at most five bytes: 0x96 0x01 gives 22 + (1 << 7) =
  // 150.
  for (int shift = 0; at < bytes.size() && shift < 35; shift += 7) {
    const auto b = static_cast<unsigned char>(bytes[at++]);
    length |= static_cast<std::size_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) break;
  }
  at += length + 4;
  // When at equals the size, nothing follows block 1 and substr gives an empty string too; past
  // it, substr would throw.
  return at <= bytes.size() ? bytes.substr(at) : std::string();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void WriteRecordOfRepeats(const std::string& path) {
  RecordBuilder r;
  r.Header()
      .Transaction({{"I1", "Main/Dialog/OK", "Click", {CharItem("Jane Doe"), IntItem(42)}},
                    {"I2", "Main/Dialog/Name", "Changed", {CharItem("Doe Doe"), ShortItem(7)}}})
      .Transaction({{"I1", "Main/Dialog/OK", "Click", {FloatItem(1.5f)}},
                    {"I3", "Main/Other/Dialog/Dialog", "Open",
                     {UCharItem("Doe"), DoubleItem(2.5)}}})
      .Transaction({{"I4", "Main/Dialog/Cancel", "Click", {}}})
      .Transaction({{"I5", "Main/Window", "Close", {LongItem(-3), ULongItem(3)}}});
  r.WriteTo(path);
}

}  // namespace vektest
