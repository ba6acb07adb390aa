#include "tests/engine/Fixtures.h"

#include <limits>

#include "tests/engine/EngineTestSupport.h"

namespace enginetest {

using namespace vektest;  // the fixture API

std::string OverrunBloc() {
  return EncodeMemory(EncodeItem(1, "I2") + EncodeItem(1, "Dlg/Bad") +
                      EncodeItem(1, "Push") + EncodeItem(IntItem(5)) +
                      std::string("\x01\x05" "ab", 4));
}

std::vector<FixtureRecord> AllFixtures(const std::string& dir) {
  std::vector<FixtureRecord> out;
  auto add = [&](const std::string& name, const RecordBuilder& rec, bool unknown,
                 int status) { out.push_back({name, rec.Bytes(), unknown, status}); };

  {
    BuildFromXml(std::string(VEK_SOURCE_DIR) + "/tests/engine/fixtures/all-types.xml",
                 dir + "/all-types.rec");
    out.push_back({"all-types.xml", ReadFile(dir + "/all-types.rec"), false, 0});
  }
  {
    RecordBuilder rec;
    rec.Header()
        .Transaction({{"I1", "Dlg/Name", "Activate", {CharItem("Smith"), IntItem(42)}},
                      {"I2", "Dlg/OK", "Push", {}}})
        .Transaction({{"CEO", "Dlg", "Close", {}}}, "CEOBX")
        .Transaction({});
    add("session with CEOBX, a CEO interaction and an empty transaction", rec, false, 0);
  }
  {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RecordBuilder rec;
    rec.Header().Transaction(
        {{"I1", "P", "E",
          {CharItem(std::string("abc\0", 4)), CharItem(std::string("a\0b\0", 4)),
           UCharItem(std::string("\0\x01\xFF" "AB", 5)), RawItem(3, "\x01\x02\x03"),
           RawItem(4, std::string("\x01\0\0\0\x02\0\0\0", 8)), RawItem(10, "\x05"),
           RawItem(2, "\x01\x02\x03"), RawItem(6, std::string(5, '\x01')),
           RawItem(7, std::string(3, '\x02')), RawItem(9, "\x07"), FloatItem(nan),
           CharItem("FINQWZ  "), IntItem(9)}}});
    add("items whose bytes are not their type's", rec, false, 0);
  }
  {
    RecordBuilder rec;
    rec.Header().Transaction(
        {{"I1", "P", "E", {RawItem(11, "zz"), RawItem(0x36, "mark"), RawItem(200, "\x01"), IntItem(1)}}});
    add("unknown type codes", rec, true, 0);
  }
  {
    RecordBuilder rec;
    rec.Header().Transaction({{"I1", "P", "E", {RawItem(2, ""), CharItem(""), UCharItem(""), IntItem(1)}}});
    add("items of length 0", rec, false, 3);
  }
  {
    RecordBuilder rec;
    rec.Header()
        .Block(EncodeBlocks({EncodeBloc({"I1", "P", "E", {IntItem(1)}})}))
        .Transaction({{"I2", "Q", "F", {}}});
    add("a transaction without end-of-transaction bloc", rec, false, 3);
  }
  {
    RecordBuilder rec;
    rec.Header().Block(EncodeBlocks({EncodeBloc({"I1", "P", "E", {}}), "FINQWZ  "}));
    add("a transaction ending in the 8-byte end marker", rec, false, 3);
    out.back().copied_whole = false;
  }
  {
    RecordBuilder rec;
    rec.Header().Transaction({{"I1", "Win/caf\xC3\xA9 <&>", "say \"hi\" 'x'",
                               {CharItem("\xE2\x82\xAC 5 & <b>")}},
                              {"Id\"2'", "Win/\xE9t\xE9", "x\xEF\xBF\xBF", {}}});
    add("texts to escape and convert", rec, false, 0);
  }
  return out;
}

}  // namespace enginetest
