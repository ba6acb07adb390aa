/*
 * Reads the expected text from the source tree on every call and builds the matching record in
 * memory, so a change to either side needs the same change in the other.
 */
#include "tests/support/Golden.h"

#include "tests/support/TestUtil.h"

namespace vektest {

std::string GoldenDocument() {
  return ReadFile(std::string(VEK_SOURCE_DIR) + "/tests/support/golden/session.xml");
}

std::string GoldenDocumentWithSource(const std::string& source) {
  const std::string golden = GoldenDocument();
  const std::size_t from = golden.find("<Source");
  const std::size_t to = golden.find("</Source>");
  // A document without either marker comes back whole and unchanged, and source is then not used.
  if (from == std::string::npos || to == std::string::npos) return golden;
  return golden.substr(0, from) + source + golden.substr(to);
}

// 65535 and 4294967295 are the largest values their widths hold.
std::string GoldenRecord(const HeaderFields& header) {
  return RecordBuilder()
      .Header(header)
      .Transaction({{"I1", "Win/OK", "Activate",
                     {IntItem(42), CharItem("a<b\""), CharItem("tab\there"),
                      UCharItem("AB"), FloatItem(0.1f), FloatItem(0.0f), DoubleItem(0.1),
                      ShortItem(-2), UShortItem(65535), UnsignedItem(4294967295u),
                      LongItem(-7), ULongItem(7), CharItem("caf\xC3\xA9")}},
                    {"I2", "a<b", "Push", {}}})
      .Transaction({{"I3", "Win", "Close", {}}})
      .Bytes();
}

}  // namespace vektest
