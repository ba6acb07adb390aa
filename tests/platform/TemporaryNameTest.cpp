// The one temporary-name scheme of the writers: what TemporaryNameFor makes
// is what IsTemporaryName, and so every folder scan, takes for one, and
// nothing else is.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/VEKTemporaryName.h"
#include "tests/support/TestUtil.h"

namespace vek {
namespace {

TEST(TemporaryName, OnlyTheSchemesNamesAreTemporary) {
  struct Row {
    const char* name;
    bool temporary;
  } rows[] = {
      {".a.rec.part-Ab3dE9", true},
      {".x.part-000000", true},
      {"..a.rec.part-Ab3dE9.part-zzzzzz", true},  // the writer's file for apply's name
      {"a.rec.part-Ab3dE9", false},               // no leading dot
      {".a.rec.part-Ab3", false},                 // too short a suffix
      {".a.rec.part-Ab3dE9x", false},
      {".a.rec.part-Ab3d_9", false},
      {"..part-Ab3dE9", false},  // no name
      {".a.rec.vekrec-0123456789abcdef-7", false},
      {"a.rec", false},
      {"", false},
  };
  for (const Row& row : rows) EXPECT_EQ(IsTemporaryName(row.name), row.temporary) << row.name;
}

TEST(TemporaryName, MadeBesideTheTargetAndCutToFit) {
  vektest::ScratchDir dir;
  const std::string folder = dir.path();
  std::string utf8 = "x";  // then "é"s: 242 bytes end inside one
  while (utf8.size() < 300) utf8 += "\xC3\xA9";
  struct Row {
    std::string target;
    std::string prefix;  // what the name starts with
    std::string base;    // the target's file name
  } rows[] = {
      {"a.rec", "./.", "a.rec"},
      {folder + "/a.rec", folder + "/.", "a.rec"},
      {folder + "/" + std::string(300, 'a'), folder + "/.", std::string(300, 'a')},
      {folder + "/" + utf8, folder + "/.", utf8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.target.substr(0, 40));
    std::set<std::string> made;
    for (int i = 0; i < 20; ++i) {
      const std::string name = TemporaryNameFor(row.target);
      ASSERT_EQ(name.rfind(row.prefix, 0), 0u) << name;
      const std::string file = name.substr(row.prefix.size() - 1);
      EXPECT_TRUE(IsTemporaryName(file)) << file;
      EXPECT_LE(file.size(), 255u);
      // NAME is the target's name, or its start up to a whole character.
      const std::string kept = file.substr(1, file.size() - 1 - 12);
      EXPECT_EQ(row.base.rfind(kept, 0), 0u);
      if (row.base.size() + 13 <= 255) {
        EXPECT_EQ(kept, row.base);
      }
      EXPECT_NE(static_cast<unsigned char>(row.base[kept.size() % row.base.size()]) & 0xC0, 0x80);
      made.insert(name);
    }
    EXPECT_EQ(made.size(), 20u);  // six random characters each time
  }
  EXPECT_EQ(TemporaryNameFor(folder + "/"), "");
}

}  // namespace
}  // namespace vek
