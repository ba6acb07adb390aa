// Runs the walk's fuzz target over a small seed set: well-formed
// transactions for every tool, and transactions broken in the ways the walk
// must survive. Under the sanitizer build this keeps the target's promise
// checked on every test run. With VEK_FUZZ_SEED_DIR set, the seeds are also
// written to its folder "walk" as a starting corpus for the fuzzer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzTargets.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"

namespace {

using vektest::CharItem;
using vektest::EncodeBloc;
using vektest::EncodeBlocks;
using vektest::EncodeEndBloc;
using vektest::EncodeItem;
using vektest::EncodeMemory;
using vektest::EncodeTransaction;
using vektest::Interaction;

// Byte 0 picks the tool, then each block as u16le length and bytes.
std::string Input(std::uint8_t tool, const std::vector<std::string>& blocks) {
  std::string in(1, static_cast<char>(tool));
  for (const std::string& b : blocks) {
    in.push_back(static_cast<char>(b.size() & 0xFF));
    in.push_back(static_cast<char>((b.size() >> 8) & 0xFF));
    in += b;
  }
  return in;
}

std::vector<std::string> Seeds() {
  const Interaction i1{"I1", "Win/OK", "Activate",
                       {vektest::IntItem(42), CharItem("a<b\t"),
                        vektest::UCharItem("AB"), vektest::FloatItem(0.1f),
                        vektest::DoubleItem(0.1), vektest::ShortItem(-2),
                        vektest::UShortItem(65535), vektest::LongItem(7),
                        vektest::UnsignedItem(0xFFFFFFFFu),
                        vektest::ULongItem(1), vektest::RawItem(0xEE, "zz"),
                        vektest::RawItem(3, "")}};
  const Interaction i2{"I2", "Win/Cancel", "Activate", {CharItem("abc")}};
  const std::string good = EncodeTransaction({i1, i2});
  std::vector<std::string> blocks_broken = {
      // No end-of-transaction bloc.
      EncodeBlocks({EncodeBloc(i1)}),
      // A bloc after the end-of-transaction bloc.
      EncodeBlocks({EncodeBloc(i2), EncodeEndBloc(), EncodeBloc(i1)}),
      // A data item that runs over the end of its bloc.
      EncodeBlocks({EncodeMemory(EncodeItem(1, "I1") + EncodeItem(1, "Win/OK") +
                                 EncodeItem(1, "Activate") + "\x01\x05" "ab"),
                    EncodeEndBloc()}),
      // An empty event, then an empty ident.
      EncodeBlocks({EncodeMemory(EncodeItem(1, "I1") + EncodeItem(1, "P") +
                                 EncodeItem(1, ""))}),
      EncodeBlocks({EncodeMemory(EncodeItem(1, ""))}),
      // The end marker as a bloc, and as a data item inside a bloc.
      EncodeBlocks({std::string("FINQWZ  ")}),
      EncodeBlocks({EncodeBloc({"I1", "P", "E",
                                {vektest::RawItem(0x36, "FINQWZ  "),
                                 vektest::IntItem(5)}}),
                    EncodeEndBloc()}),
  };
  std::vector<std::string> seeds;
  for (std::uint8_t tool = 0; tool < 10; ++tool)
    seeds.push_back(Input(static_cast<std::uint8_t>(tool | 0x10), {good, good}));
  for (std::size_t k = 0; k < blocks_broken.size(); ++k)
    seeds.push_back(Input(static_cast<std::uint8_t>(k), {blocks_broken[k], good}));
  // Every cut of the good transaction.
  for (std::size_t cut = 0; cut < good.size(); cut += 3)
    seeds.push_back(Input(static_cast<std::uint8_t>(cut), {good.substr(0, cut)}));
  return seeds;
}

// Standard output and error go to /dev/null while the target runs.
class Silenced {
 public:
  Silenced() {
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = dup(1);
    err_ = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    close(null);
  }
  ~Silenced() {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(out_, 1);
    dup2(err_, 2);
    close(out_);
    close(err_);
  }

 private:
  int out_;
  int err_;
};

TEST(FuzzWalkSeeds, EverySeedRunsToItsEnd) {
  vektest::ScratchDir dir;
  vekfuzz::SetScratchFolder(dir.path().c_str());
  const std::vector<std::string> seeds = Seeds();
  const char* corpus = std::getenv("VEK_FUZZ_SEED_DIR");
  if (corpus != nullptr) {
    const std::string folder = std::string(corpus) + "/walk";
    mkdir(corpus, 0755);
    mkdir(folder.c_str(), 0755);
    for (std::size_t k = 0; k < seeds.size(); ++k)
      vektest::WriteFile(folder + "/seed" + std::to_string(k), seeds[k]);
  }
  for (const std::string& seed : seeds) {
    Silenced quiet;
    vekfuzz::Walk(reinterpret_cast<const std::uint8_t*>(seed.data()),
                  seed.size());
  }
  // The target cleans up after every input.
  EXPECT_TRUE(vektest::ListDir(dir.path()).size() <= 1u);
}

}  // namespace
