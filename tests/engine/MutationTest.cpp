// Malformed inner structure, byte by byte: every byte of a transaction
// block replaced (the file stays intact around it, so the walk, not the
// file reader, meets the damage). No run may crash or hang; a run that
// goes to its end prints well-formed XML.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/Fixtures.h"

namespace enginetest {
namespace {

using namespace vektest;

TEST(Mutation, EveryByteOfATransactionBlockReplaced) {
  const std::string block = EncodeTransaction(
      {{"I1", "P", "E", {IntItem(-1), CharItem("a<b"), UCharItem(std::string("\0\x01", 2)),
                         DoubleItem(0.5)}},
       {"I2", "Q", "F", {ShortItem(2)}}});
  ScratchDir dir;
  for (std::size_t at = 0; at < block.size(); ++at) {
    const unsigned char values[] = {0x00, 0xFF,
                                    static_cast<unsigned char>(block[at] ^ 0x01)};
    for (unsigned char value : values) {
      std::string mutated = block;
      mutated[at] = static_cast<char>(value);
      RecordBuilder rec;
      rec.Header().Block(mutated).Transaction({{"I9", "Z", "Y", {}}});
      rec.WriteTo(dir / "r.rec");
      RunResult r = Vekrecord({"-Check", "-s", dir / "r.rec"});
      SCOPED_TRACE("byte " + std::to_string(at) + " set to " + std::to_string(value));
      ASSERT_TRUE(r.status == 0 || r.status == 1 || r.status == 3)
          << "status " << r.status << "\n" << r.err;
      if (r.status != 1) {
        ASSERT_EQ(XmlProblems(r.out), "") << r.out;
      }
    }
  }
}

}  // namespace
}  // namespace enginetest
