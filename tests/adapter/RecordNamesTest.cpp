// Source names end to end: plain files, record folders, ../InputData/, and
// the errors 8 and 6. The resolved name shows in the File attribute of the
// -Check dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestUtil.h"

namespace vektest {
namespace {

struct SourceCase {
  const char* name;
  const char* word;
  const char* resolved;  // null: refused
  int error = 0;
  const char* extra = nullptr;
};

const std::string kLongWord(5000, 'a');

// Records in the scratch folder; the program runs in "work".
//   work/plain.dat                   a plain record file
//   work/capture.rec                 a plain record file with that name
//   work/X.rec/capture.rec           a record folder
//   work/my.record.rec/capture.rec   a record folder with ".rec" inside
//   work/Z.rec/capture.rec           in both places
//   work/sub/Deep.rec/capture.rec    only below a sub folder
//   InputData/Y.rec/capture.rec      only under ../InputData/
//   InputData/Z.rec/capture.rec
const SourceCase kSourceCases[] = {
    {"plain_file", "plain.dat", "plain.dat"},
    {"plain_file_named_capture", "capture.rec", "capture.rec"},
    {"folder_by_name", "X", "X.rec/capture.rec"},
    {"folder_by_folder_name", "X.rec", "X.rec/capture.rec"},
    {"folder_by_double_suffix", "X.rec.rec", "X.rec/capture.rec"},
    {"folder_with_trailing_slash", "X.rec/", "X.rec/capture.rec"},
    {"folder_with_rec_inside_its_name", "my.record.rec",
     "my.record.rec/capture.rec"},
    {"input_data", "Y", "../InputData/Y.rec/capture.rec"},
    {"input_data_by_folder_name", "Y.rec", "../InputData/Y.rec/capture.rec"},
    {"current_folder_before_input_data", "Z", "Z.rec/capture.rec"},
    {"file_part_only", "elsewhere/X.rec", "X.rec/capture.rec"},
    {"file_part_only_in_input_data", "/no/such/Y", "../InputData/Y.rec/capture.rec"},
    {"never_inside_the_given_folder", "sub/Deep.rec", nullptr, 6, "Deep"},
    {"missing_capture_file", "Q.rec/capture.rec", nullptr, 8},
    {"missing_capture2_file", "X.rec/capture2.rec", nullptr, 8},
    {"capture_in_folder_part", "capture.rec.d/thing", nullptr, 8},
    {"nothing", "nope", nullptr, 6, "nope"},
    {"nothing_with_suffix", "nope.rec", nullptr, 6, "nope"},
    {"nothing_with_double_suffix", "some/dir/nope.rec.rec", nullptr, 6, "nope"},
    {"longer_than_any_path", kLongWord.c_str(), nullptr, 6, kLongWord.c_str()},
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class SourceNameTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceNameTest, Resolves) {
  const SourceCase& c = GetParam();
  ScratchDir dir;
  namespace fs = std::filesystem;
  for (const char* folder : {"work/X.rec", "work/my.record.rec", "work/Z.rec",
                             "work/sub/Deep.rec", "InputData/Y.rec",
                             "InputData/Z.rec"}) {
    fs::create_directories(dir / folder);
    WriteSmallRecord(dir / folder + "/capture.rec");
  }
  WriteSmallRecord(dir / "work/plain.dat");
  WriteSmallRecord(dir / "work/capture.rec");

  RunResult r = RunVekrecord({"-Check", "-s", c.word}, dir / "work");
  SCOPED_TRACE("stdout:\n" + r.out + "\nstderr:\n" + r.err);
  if (c.resolved != nullptr) {
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("  File=\"" + std::string(c.resolved) + "\"\n"),
              std::string::npos);
  } else {
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, ErrorText(c.error, c.extra));
    EXPECT_EQ(r.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(RecordFileNames, SourceNameTest,
                         ::testing::ValuesIn(kSourceCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vektest
