// Runs the fuzz targets over a small seed set (whole records, damaged
// records, every truncation of a small one, fixed bit flips) and over the
// committed corpora in fuzz/corpus/. Under the sanitizer build this keeps
// the targets' promises checked on every test run. With VEK_FUZZ_SEED_DIR
// set, the seeds are also written there (one folder a target) as the
// starting corpus that fuzz/make-corpus picks from.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fuzz/FuzzTargets.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"

namespace {

using vektest::RecordBuilder;

std::vector<std::string> RecordSeeds() {
  std::vector<std::string> seeds;
  RecordBuilder small;
  small.Header().Transaction(
      {{"I1", "Win/OK", "Activate", {vektest::IntItem(42), vektest::CharItem("<&>")}}});
  seeds.push_back(small.Bytes());
  for (std::size_t cut = 0; cut < small.Bytes().size(); ++cut)
    seeds.push_back(small.Bytes().substr(0, cut));

  vektest::HeaderFields v1;
  v1.version = "1";
  RecordBuilder other;
  other.Header(v1)
      .Transaction({{"A", "P", "E",
                     {vektest::ShortItem(-1), vektest::DoubleItem(1e300),
                      vektest::RawItem(0x36, "FINQWZ  "), vektest::RawItem(0xEE, "")}}})
      .Block("FINQWZ")
      .Block("after the end");
  seeds.push_back(other.Bytes());
  seeds.push_back(RecordBuilder().HeaderBytes("Q").Raw("\x01\xff\xff\xff\xff\x07").Bytes());
  seeds.push_back(RecordBuilder().Raw(vektest::EncodeFileItem("")).Bytes());
  seeds.push_back("not a record");

  std::mt19937 rng(7);
  const std::string base = other.Bytes();
  for (int i = 0; i < 64; ++i) {
    std::string s = base;
    s[8 + rng() % (s.size() - 8)] ^= static_cast<char>(1u << (rng() % 8));
    seeds.push_back(s);
  }
  return seeds;
}

std::vector<std::string> MemorySeeds() {
  std::vector<std::string> seeds;
  const std::string block = vektest::EncodeTransaction(
      {{"I1", "Win/OK", "Activate",
        {vektest::IntItem(1), vektest::FloatItem(2.5f), vektest::UShortItem(3),
         vektest::ULongItem(4), vektest::LongItem(5), vektest::UnsignedItem(6),
         vektest::UCharItem("u"), vektest::RawItem(3, "xyz")}}});
  for (std::size_t cut = 0; cut <= block.size(); ++cut) seeds.push_back(block.substr(0, cut));
  seeds.push_back(vektest::EncodeBloc(
      {"I", "P", "E", {vektest::DoubleItem(-0.0), vektest::ShortItem(7)}}));
  seeds.push_back(std::string("\x4d\x01\x01\xff\xff\xff\xff\x07", 8));
  seeds.push_back(std::string("\x4d\x01\x01\x81\x80\x80\x80\x80\x00", 9));
  return seeds;
}

// The dump's inputs: records as they stand (first byte even), and blocks
// cut at "|||" into a record that the target makes (first byte odd).
std::vector<std::string> DumpSeeds() {
  std::vector<std::string> seeds;
  RecordBuilder small;
  small.Header().Transaction(
      {{"I1", "Win/OK", "Activate",
        {vektest::IntItem(42), vektest::CharItem("<&>\x1b"), vektest::FloatItem(0.1f),
         vektest::UnsignedItem(0xFFFFFFFFu), vektest::RawItem(0xEE, "zz")}}});
  seeds.push_back(small.Bytes());
  seeds.push_back(small.Bytes().substr(0, small.Bytes().size() - 3));
  const std::string header = vektest::EncodeHeader();
  const std::string good = vektest::EncodeTransaction(
      {{"I1", "Win/OK", "Activate", {vektest::DoubleItem(-0.0), vektest::UCharItem("\xff")}},
       {"I2", "Win/Cancel", "Activate", {}}});
  seeds.push_back("\x01" + header + "|||" + good);
  seeds.push_back("\x01" + good + "|||" + good);  // no header block
  seeds.push_back("\x01" + header + "|||" + good + "|||FINQWZ  |||" + good);
  seeds.push_back("\x01" + header + "|||" + good.substr(0, good.size() / 2));
  return seeds;
}

// The committed corpus of a target, from the source tree.
std::vector<std::string> CorpusOf(const char* target) {
  std::vector<std::string> inputs;
  const std::filesystem::path folder =
      std::filesystem::path(VEK_SOURCE_DIR) / "fuzz/corpus" / target;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    inputs.push_back(vektest::ReadFile(entry.path()));
  return inputs;
}

void WriteSeeds(const char* target, const std::vector<std::string>& seeds) {
  const char* dir = std::getenv("VEK_FUZZ_SEED_DIR");
  if (dir == nullptr) return;
  const std::string folder = std::string(dir) + "/" + target;
  mkdir(dir, 0777);
  mkdir(folder.c_str(), 0777);
  for (std::size_t i = 0; i < seeds.size(); ++i)
    vektest::WriteFile(folder + "/seed-" + std::to_string(i), seeds[i]);
}

TEST(FuzzSeeds, RecordFile) {
  vektest::ScratchDir dir;
  vekfuzz::SetScratchFolder(dir.path().c_str());
  setenv("WKZ_RPV_IN", "1", 1);
  std::vector<std::string> seeds = RecordSeeds();
  WriteSeeds("record_file", seeds);
  WriteSeeds("textform_dump", DumpSeeds());
  for (std::string& input : CorpusOf("record_file")) seeds.push_back(std::move(input));
  ASSERT_GT(seeds.size(), RecordSeeds().size());
  for (const std::string& s : seeds) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    vekfuzz::RecordFile(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
  }
  unsetenv("WKZ_RPV_IN");
  // Nothing is left beside the source but the source.
  EXPECT_EQ(vektest::ListDir(dir.path()), std::vector<std::string>{"source.rec"});
}

TEST(FuzzSeeds, MemoryReader) {
  std::vector<std::string> seeds = MemorySeeds();
  WriteSeeds("memory_reader", seeds);
  for (std::string& input : CorpusOf("memory_reader")) seeds.push_back(std::move(input));
  for (const std::string& s : seeds)
    vekfuzz::MemoryReader(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// The walk over its committed corpus: every tool, every -Check document
// parsed, every published target read back (the target aborts otherwise).
TEST(FuzzSeeds, WalkCorpus) {
  vektest::ScratchDir dir;
  vekfuzz::SetScratchFolder(dir.path().c_str());
  setenv("WKZ_RPV_IN", "1", 1);
  const std::vector<std::string> corpus = CorpusOf("walk");
  ASSERT_FALSE(corpus.empty());
  for (const std::string& s : corpus)
    vekfuzz::Walk(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  unsetenv("WKZ_RPV_IN");
  EXPECT_LE(vektest::ListDir(dir.path()).size(), 1u);  // the source at most
}

}  // namespace
