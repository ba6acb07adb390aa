// The example records: each text validates against the schema, was compiled
// into the build tree, and is the exact dump of its compiled record.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestUtil.h"
#include "tests/textform/TextFormRun.h"

namespace vektest {
namespace {

TEST(Examples, EachTextIsTheDumpOfItsRecord) {
  const std::string dir = std::string(VEK_SOURCE_DIR) + "/examples";
  int seen = 0;
  for (const std::string& name : ListDir(dir)) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".xml") continue;
    ++seen;
    SCOPED_TRACE(name);
    const std::string text = dir + "/" + name;
    RunResult lint = XmllintFile(text, TextFormSchema());
    EXPECT_EQ(lint.status, 0) << lint.err;
    std::string rec = BuildPath("examples/" + name.substr(0, name.size() - 4) + ".rec");
    // Some examples are record folders, NAME.rec/capture.rec.
    if (PathExists(rec + "/capture.rec")) rec += "/capture.rec";
    ASSERT_TRUE(PathExists(rec)) << rec;
    RunResult dump = DumpRecordFile(rec);
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.out, ReadFile(text));
  }
  EXPECT_GT(seen, 0) << "no example in " << dir;
}

}  // namespace
}  // namespace vektest
