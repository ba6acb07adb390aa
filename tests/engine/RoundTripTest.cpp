// Over every fixture record of the catalogue (tests/support/Fixtures.h) and
// the all-types text: the -Check dump compiles back into a record with the
// same dump and validates against the schema, and an edit that changes
// nothing gives a target whose interactions are the source's, item for item
// and byte for byte.
#include <gtest/gtest.h>

#include "tests/engine/EngineTestSupport.h"
#include "tests/support/Fixtures.h"

namespace enginetest {
namespace {

using vektest::Fixture;

// The catalogue, and the record compiled from the all-types text in dir.
std::vector<Fixture> Records(const std::string& dir) {
  std::vector<Fixture> records = vektest::FixtureRecords();
  BuildFromXml(std::string(VEK_SOURCE_DIR) + "/tests/engine/fixtures/all-types.xml",
               dir + "/all-types.rec");
  records.push_back({"all-types.xml", vektest::ReadFile(dir + "/all-types.rec"), {}});
  return records;
}

TEST(RoundTrip, CheckDumpCompilesBackIntoTheSameDump) {
  vektest::ScratchDir dir;
  for (const Fixture& f : Records(dir.path())) {
    SCOPED_TRACE(f.name);
    vektest::ScratchDir work;
    vektest::WriteFile(work / "source.rec", f.bytes);
    vektest::RunResult first = Vekrecord({"-Check", "-s", work / "source.rec"});
    EXPECT_EQ(first.status, f.check_status) << first.err;
    // A run that failed half way left its document open.
    if (f.check_status == 1) continue;
    EXPECT_EQ(XmlProblems(first.out), "") << first.out;
    EXPECT_EQ(SchemaProblems(first.out), "") << first.out;
    if (!f.check_compiles) continue;
    vektest::WriteFile(work / "dump.xml", first.out);
    BuildFromXml(work / "dump.xml", work / "again.rec");
    vektest::RunResult second = Vekrecord({"-Check", "-s", work / "again.rec"});
    // Defects that the text form keeps (items of length 0) are met again.
    EXPECT_TRUE(second.status == 0 || second.status == f.check_status) << second.err;
    EXPECT_EQ(second.out, first.out);
  }
}

TEST(RoundTrip, EditThatChangesNothingCopiesEveryInteractionExactly) {
  vektest::ScratchDir dir;
  for (const Fixture& f : Records(dir.path())) {
    SCOPED_TRACE(f.name);
    vektest::ScratchDir work;
    vektest::WriteFile(work / "source.rec", f.bytes);
    vektest::RunResult r = Vekrecord(
        {"-s", work / "source.rec", "-d", work / "target.rec", "-ChangeEvent", "NOBODY", "X"});
    // No interaction is NOBODY: the answer is no, unless the source has
    // defects, which take precedence.
    EXPECT_EQ(r.status, f.check_status == 0 ? 4 : f.check_status) << r.err;
    // Only the lines of items of unknown codes, which every tool shows.
    EXPECT_EQ(r.out.find("##"), std::string::npos) << r.out;
    if (!f.copied_whole) continue;
    EXPECT_EQ(DumpInteractions(work / "target.rec"), DumpInteractions(work / "source.rec"));
  }
}

}  // namespace
}  // namespace enginetest
