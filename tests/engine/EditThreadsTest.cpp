// vekrecord walks a record for an editing tool in worker threads. Its
// report and its errors, in the order of both streams, its exit status and
// its target must be byte for byte what the walk in one thread gives (-j 1):
// here both run through the program over records of several batches, with
// defects, a refusal, damage and a block in another item form placed on
// the edges of the walk's batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/TransactionWalk.h"
#include "platform/Coding.h"
#include "tests/engine/Fixtures.h"
#include "tests/support/Programs.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"

namespace {

using vektest::EncodeBloc;
using vektest::EncodeBlocks;
using vektest::EncodeEndBloc;
using vektest::EncodeItem;
using vektest::EncodeMemory;
using vektest::Interaction;

// A transaction of a few interactions of every kind of data; first names
// its first interaction's ident.
std::string Transaction(int t, const std::string& first = "") {
  std::vector<Interaction> list;
  for (int i = 0; i < 1 + t % 5; ++i) {
    Interaction x{"I" + std::to_string(t * 10 + i),
                  "Win/Dlg" + std::to_string((t + i) % 7) + "/Button" + std::to_string(i),
                  i % 2 ? "Activate" : "Select",
                  {vektest::IntItem(t - 500), vektest::CharItem("text of " + std::to_string(t)),
                   vektest::DoubleItem(t / 7.0), vektest::UCharItem("\x01\x02")}};
    if (i == 0 && !first.empty()) x.ident = first;
    list.push_back(x);
  }
  return vektest::EncodeTransaction(list);
}

enum class Damage {
  kNone,
  kDefects,     // items past their bloc, blocs after the end, an empty
                // item, a block with a padded length: the walk goes on
  kEndsTheRun,  // a defect, then a bloc without its path
  kCut,         // the file ends inside a block
  kBadCrc,      // a block's CRC does not match
};

// The walk hands blocks on in batches that end with the block that brings
// them to vek::kEditBatchBytes or more. The record is laid out knowing where they end, so
// that what it holds lies on the edges: the last block of a batch or the
// first of the next.
class EdgeRecord {
 public:
  EdgeRecord() { rec_.Header(); }
  // The batch the next block goes into, and whether it is its first.
  int Batch() const { return batch_; }
  bool AtStart() const { return in_batch_ == 0; }
  // Whether a block of size would end the batch.
  bool Ends(std::size_t size) const { return in_batch_ + size >= kBatch; }
  // A block of blocs that ends the batch whatever their size: an
  // interaction of padding first.
  std::string Ending(const std::vector<std::string>& blocs) const {
    const std::size_t needed = kBatch > in_batch_ ? kBatch - in_batch_ : 0;
    std::vector<std::string> all{
        EncodeBloc({"IPAD", "Win/Pad", "Fill", {vektest::CharItem(std::string(needed, 'p'))}})};
    all.insert(all.end(), blocs.begin(), blocs.end());
    return EncodeBlocks(all);
  }
  void Add(const std::string& block) {
    rec_.Block(block);
    Count(block.size());
  }
  // The writers' form but for a length in three bytes: copied unchanged, it
  // is written again in the shortest form with a CRC of its own.
  void AddPadded(const std::string& block) {
    std::string item(4, '\0');
    item[0] = '\x01';
    vek::EncodeVarint32Padded(item.data() + 1, static_cast<std::uint32_t>(block.size()), 3);
    item += block;
    char tail[4];
    vek::EncodeFixed32(tail, vektest::Crc32(item));
    rec_.Raw(item + std::string(tail, 4));
    Count(block.size());
  }
  std::string Bytes() const { return rec_.Bytes(); }
  std::size_t Size() const { return rec_.Bytes().size(); }

 private:
  static constexpr std::size_t kBatch = vek::kEditBatchBytes;
  void Count(std::size_t size) {
    in_batch_ += size;
    if (in_batch_ >= kBatch) {
      in_batch_ = 0;
      ++batch_;
    }
  }
  vektest::RecordBuilder rec_;
  std::size_t in_batch_ = 0;
  int batch_ = 0;
};

// Some 7 batches of transactions (3000 of them, 450 KB, for batches of
// 64 KiB). IREF, the ident the -ChangeData tools look for, begins batch 2
// and ends batch 4.
constexpr int kTransactions =
    static_cast<int>(3000 * vek::kEditBatchBytes / (std::size_t{64} << 10));
std::string Record(Damage damage) {
  const std::string overrun = enginetest::OverrunBloc();
  const std::string end = EncodeEndBloc();
  EdgeRecord rec;
  std::size_t cut = 0;
  for (int t = 0; t < kTransactions; ++t) {
    const int batch = rec.Batch();
    const bool first = rec.AtStart() && t > 0;
    std::string block = Transaction(t, first && batch == 2 ? "IREF" : "");
    const bool last = rec.Ends(block.size());
    if (last && batch == 4) block = rec.Ending({EncodeBloc({"IREF", "Win/R", "Set", {vektest::IntItem(1)}}), end});
    const std::size_t at = rec.Size();
    if (damage == Damage::kDefects && last && batch == 0) {
      rec.Add(rec.Ending({overrun, end}));
    } else if (damage == Damage::kDefects && first && batch == 1) {
      rec.Add(EncodeBlocks({EncodeBloc({"I1", "Win/A", "Push", {}}), end,
                            EncodeBloc({"I2", "Win/B", "Push", {}})}));
    } else if (damage == Damage::kDefects && last && batch == 2) {
      rec.Add(rec.Ending({EncodeMemory(EncodeItem(1, "I3") + EncodeItem(1, "Win/Dlg3/Empty") +
                                       EncodeItem(1, "Push") + EncodeItem(1, "")),
                          end}));
    } else if (damage == Damage::kDefects && first && batch == 3) {
      rec.Add(EncodeBlocks({overrun, end}));
    } else if (damage == Damage::kDefects && first && batch == 5) {
      rec.AddPadded(block);
    } else if (damage == Damage::kEndsTheRun && first && batch == 1) {
      rec.Add(EncodeBlocks({overrun, end}));
    } else if (damage == Damage::kEndsTheRun && last && batch == 3) {
      rec.Add(rec.Ending({EncodeMemory(EncodeItem(1, "I9")), end}));
    } else {
      rec.Add(block);
    }
    // The cut and the bad CRC: in the first block of batch 3.
    if ((damage == Damage::kCut || damage == Damage::kBadCrc) && first && batch == 3) cut = at;
  }
  std::string bytes = rec.Bytes();
  if (damage == Damage::kCut || damage == Damage::kBadCrc) {
    EXPECT_GT(cut, 0u);
  }
  if (damage == Damage::kCut) bytes.resize(cut + 9);
  if (damage == Damage::kBadCrc) bytes[cut + 20] ^= 0x40;
  return bytes;
}

// The record from its second file item on: the header holds the date.
std::string AfterHeader(const std::string& record) {
  if (record.size() < 10) return record;
  std::uint32_t length = 0;
  std::size_t used = 0;
  if (vek::GetVarint32(record.data() + 9, record.data() + record.size(), &length, &used) !=
      vek::VarintResult::kOk)
    return record;
  return record.substr(std::min(record.size(), 9 + used + length + 4));
}

struct Edited {
  int status = -1;
  std::string text;    // both streams, in the order written
  bool target = false;
  std::string record;  // the target from its second item
};

// vekrecord -j threads TOOL... -s ../source -d target.rec in dir, standard
// error on standard output.
Edited Edit(const std::string& dir, const std::string& threads, const std::string& source,
            const std::vector<std::string>& tool) {
  std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1",
                                std::filesystem::absolute(vektest::VekrecordPath()).string(),
                                "-j", threads};
  argv.insert(argv.end(), tool.begin(), tool.end());
  for (const char* w : {"-s", "", "-d", "target.rec"}) argv.emplace_back(w);
  argv[argv.size() - 3] = source;
  const vektest::RunResult r = vektest::RunProgram(
      argv, dir, {"VEK_MSG_PATH=" + vektest::MessageFolder(), "WKZ_RPV_IN=1", "VEK_TRACE"});
  Edited e;
  e.status = r.status;
  e.text = r.out + r.err;
  e.target = vektest::PathExists(dir + "/target.rec");
  if (e.target) e.record = AfterHeader(vektest::ReadFile(dir + "/target.rec"));
  return e;
}

TEST(EditThreads, ReportAndTargetAreThoseOfOneThread) {
  const vektest::ScratchDir dir;
  const struct {
    const char* name;
    Damage damage;
  } records[] = {{"clean", Damage::kNone},
                 {"defects", Damage::kDefects},
                 {"ends-the-run", Damage::kEndsTheRun},
                 {"cut", Damage::kCut},
                 {"bad-crc", Damage::kBadCrc}};
  const std::vector<std::vector<std::string>> tools = {
      {"-ChangeSubPath", "Win/Dlg3", "Win/Box3"},
      {"-ChangeEvent", "NO_SUCH_IDENT", "X"},
      {"-DeleteSubPath", "Win/Dlg5"},
      {"-ChangeData", "IREF", "1", "12"},
      {"-ChangeData", "IREF", "1", "x12"},  // refused at the first IREF
      {"-ChangeDataString", "text of 1", "TEXT OF 1"},
  };
  int run = 0;
  for (const auto& r : records) {
    vektest::WriteFile(dir / (std::string(r.name) + ".rec"), Record(r.damage));
    for (const auto& tool : tools) {
      std::string what = r.name;
      for (const std::string& w : tool) what += " " + w;
      SCOPED_TRACE(what);
      const std::string one_dir = dir / ("one" + std::to_string(run));
      const std::string many_dir = dir / ("many" + std::to_string(run));
      ++run;
      std::filesystem::create_directory(one_dir);
      std::filesystem::create_directory(many_dir);
      const std::string source = std::string("../") + r.name + ".rec";
      const Edited one = Edit(one_dir, "1", source, tool);
      const Edited many = Edit(many_dir, "4", source, tool);
      EXPECT_EQ(many.status, one.status) << one.text;
      EXPECT_TRUE(many.text == one.text) << "threaded output differs; one thread gave "
                                         << one.text.size() << " bytes, threads "
                                         << many.text.size();
      ASSERT_EQ(many.target, one.target);
      EXPECT_TRUE(many.record == one.record)
          << "threaded target differs: " << one.record.size() << " bytes against "
          << many.record.size();
    }
  }
}

// The cases above are what they say: the refusal fails the run and leaves
// no target, the damage is reported, a change is made.
TEST(EditThreads, TheRecordsHoldWhatTheTestNeeds) {
  const vektest::ScratchDir dir;
  vektest::WriteFile(dir / "clean.rec", Record(Damage::kNone));
  vektest::WriteFile(dir / "defects.rec", Record(Damage::kDefects));
  vektest::WriteFile(dir / "bad-crc.rec", Record(Damage::kBadCrc));
  const std::string a = dir / "a", b = dir / "b", c = dir / "c";
  std::filesystem::create_directory(a);
  std::filesystem::create_directory(b);
  std::filesystem::create_directory(c);
  const Edited refused = Edit(a, "4", "../clean.rec", {"-ChangeData", "IREF", "1", "x12"});
  EXPECT_EQ(refused.status, 1) << refused.text;
  EXPECT_FALSE(refused.target);
  EXPECT_NE(refused.text.find("Invalid new data value"), std::string::npos);
  const Edited defects = Edit(b, "4", "../defects.rec", {"-ChangeSubPath", "Win/Dlg3", "Win/Box3"});
  EXPECT_EQ(defects.status, 3);
  EXPECT_TRUE(defects.target);
  EXPECT_NE(defects.text.find("## Change subpath"), std::string::npos);
  const Edited damaged = Edit(c, "4", "../bad-crc.rec", {"-ChangeEvent", "NO_SUCH_IDENT", "X"});
  EXPECT_EQ(damaged.status, 3);
  EXPECT_NE(damaged.text.find("checksum mismatch"), std::string::npos);
}

}  // namespace

// vekrec apply walks one record in threads when its jobs outnumber the
// records: every line of both streams, the status and the files it leaves
// (the edited record, its backup) must be those of -j 1, for a chain of
// edits and a refusal, over the same records, in each of its three modes.
TEST(EditThreads, ApplyGivesWhatOneThreadGives) {
  const vektest::ScratchDir dir;
  const struct {
    const char* name;
    Damage damage;
  } records[] = {{"clean", Damage::kNone},
                 {"defects", Damage::kDefects},
                 {"ends-the-run", Damage::kEndsTheRun},
                 {"bad-crc", Damage::kBadCrc}};
  const std::vector<std::vector<std::string>> edit_lists = {
      {"-ChangeSubPath Win/Dlg3 Win/Box3", "-DeleteSubPath Win/Dlg5"},
      {"-ChangeEvent NO_SUCH_IDENT X"},
      {"-ChangeDataString \"text of 1\" \"TEXT OF 1\"", "-ChangeData IREF 1 x12"},
  };
  const std::vector<std::vector<std::string>> modes = {
      {"--dry-run"}, {"--out", "out"}, {"--in-place"}};
  // Every file the run left in its folder, by name, with its bytes.
  auto files = [](const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
      if (!e.is_regular_file()) continue;
      all.emplace_back(std::filesystem::relative(e.path(), folder).string(),
                       vektest::ReadFile(e.path().string()));
    }
    std::sort(all.begin(), all.end());
    return all;
  };
  int run = 0;
  for (const auto& r : records) {
    const std::string bytes = Record(r.damage);
    for (const auto& edits : edit_lists) {
      for (const auto& mode : modes) {
        std::string what = std::string(r.name) + " " + mode[0];
        for (const std::string& e : edits) what += " -e " + e;
        SCOPED_TRACE(what);
        vektest::RunResult result[2];
        std::vector<std::pair<std::string, std::string>> left[2];
        for (int k = 0; k < 2; ++k) {
          const std::string folder = dir / ("apply" + std::to_string(run++));
          std::filesystem::create_directory(folder);
          vektest::WriteFile(folder + "/r.rec", bytes);
          std::vector<std::string> args{"apply", "-j", k == 0 ? "1" : "4"};
          for (const std::string& e : edits) {
            args.push_back("-e");
            args.push_back(e);
          }
          args.insert(args.end(), mode.begin(), mode.end());
          args.push_back("r.rec");
          result[k] = vektest::RunVekrec(args, folder);
          left[k] = files(folder);
        }
        EXPECT_EQ(result[1].status, result[0].status) << result[0].err;
        EXPECT_EQ(result[1].out, result[0].out);
        EXPECT_EQ(result[1].err, result[0].err);
        EXPECT_TRUE(left[1] == left[0]) << "the files left differ";
      }
    }
  }
}
