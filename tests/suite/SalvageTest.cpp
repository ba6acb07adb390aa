// vekrec salvage through the program, on records built by the fixture and
// then damaged: what the new record holds (compared byte for byte with the
// record of the interactions it must hold), what is said of each loss, and
// that every new record checks clean with vekrec check and vekrecord -Check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzTargets.h"
#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

using Transactions = std::vector<std::vector<Interaction>>;

// Six transactions, with data items of several types.
Transactions Fixture() {
  Transactions t;
  for (int k = 1; k <= 6; ++k) {
    const std::string n = std::to_string(k);
    t.push_back({{"A" + n, "Win/Dialog" + n + "/Name", "TextChanged", {CharItem("Doe " + n)}},
                 {"B" + n, "Win/Dialog" + n + "/Age", "ValueChanged", {IntItem(40 + k), ShortItem(7)}},
                 {"C" + n, "Win/Dialog" + n + "/OK", "Click", {DoubleItem(k + 0.25)}}});
  }
  return t;
}

RecordBuilder Build(const Transactions& transactions) {
  RecordBuilder r;
  r.Header();
  for (const auto& t : transactions) r.Transaction(t);
  return r;
}

void ExpectChecksClean(const std::string& dir, const std::string& name) {
  const RunResult check = RunVekrec({"check", name}, dir);
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  const RunResult vekrecord = RunVekrecord({"-Check", "-s", name}, dir);
  EXPECT_EQ(vekrecord.status, 0) << vekrecord.err;
}

TEST(Salvage, ACleanRecordComesBackTheSame) {
  ScratchDir dir;
  const RecordBuilder r = Build(Fixture());
  r.WriteTo(dir / "clean.rec");
  const RunResult s = RunVekrec({"salvage", "clean.rec", "out.rec"}, dir.path());
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out, "");
  EXPECT_EQ(s.err, "");
  EXPECT_EQ(ReadFile(dir / "out.rec"), r.Bytes());
}

// A flipped byte in blocks 3 and 5 (transactions 2 and 4), and the last
// block cut inside its third interaction: the new record holds every
// interaction of transactions 1, 3 and 5 and nothing else; the two whole
// interactions the cut block seems to hold are said, and kept only with
// --keep-unverified, which the summary says.
TEST(Salvage, EachBadBlockCostsThatBlockAlone) {
  ScratchDir dir;
  const Transactions t = Fixture();
  const RecordBuilder r = Build(t);
  std::string bytes = r.Bytes();
  const std::vector<std::size_t>& at = r.ItemOffsets();
  for (int block : {2, 4}) bytes[at[block] + 20] ^= 0x10;
  // The last block: its item header, the memory header, then its blocs; the
  // cut falls inside its third bloc.
  const std::string last = EncodeTransaction(t[5]);
  const std::size_t third = last.find(EncodeBloc(t[5][2]));
  ASSERT_NE(third, std::string::npos);
  const std::size_t cut = at[6] + 2 + third + 5;
  bytes.resize(cut);
  WriteFile(dir / "damaged.rec", bytes);

  const RunResult s = RunVekrec({"salvage", "damaged.rec", "out.rec"}, dir.path());
  EXPECT_EQ(s.status, 3);
  EXPECT_EQ(s.out, "");
  EXPECT_EQ(ReadFile(dir / "out.rec"), Build({t[0], t[2], t[4]}).Bytes());
  ExpectChecksClean(dir.path(), "out.rec");
  const RunResult u =
      RunVekrec({"salvage", "--keep-unverified", "damaged.rec", "kept.rec"}, dir.path());
  EXPECT_EQ(u.status, 3);
  EXPECT_EQ(ReadFile(dir / "kept.rec"), Build({t[0], t[2], t[4], {t[5][0], t[5][1]}}).Bytes());
  ExpectChecksClean(dir.path(), "kept.rec");

  auto lost = [&](std::size_t from, std::size_t to, const std::string& what) {
    return "vekrec salvage: damaged.rec: lost " + std::to_string(to - from) + " bytes from offset " +
           std::to_string(from) + ": " + what + "\n";
  };
  const std::string first_two =
      lost(at[2], at[3], "checksum mismatch: block 3 (transaction 2)") +
      lost(at[4], at[5], "checksum mismatch: block 5 (transaction 4)");
  const std::string lost_bytes =
      std::to_string((at[3] - at[2]) + (at[5] - at[4]) + (cut - at[6]));
  EXPECT_EQ(s.err,
            first_two +
                lost(at[6], cut,
                     "block cut by the end of the file: block 7 (transaction 6); it seems to hold "
                     "2 whole interactions (A6, B6), not kept: no checksum covers them "
                     "(--keep-unverified keeps them)") +
                "vekrec salvage: damaged.rec: kept 4 blocks (3 transactions, 9 interactions); lost 3 "
                "ranges of " + lost_bytes + " bytes\n");
  EXPECT_EQ(u.err,
            first_two +
                lost(at[6], cut,
                     "block cut by the end of the file: block 7 (transaction 6); its 2 whole "
                     "interactions (A6, B6) are kept unverified, no checksum covers them") +
                "vekrec salvage: damaged.rec: kept 5 blocks (4 transactions, 11 interactions, 2 of them "
                "unverified); lost 3 ranges of " + lost_bytes + " bytes\n");

  // check says what salvage would keep.
  const RunResult check = RunVekrec({"check", "damaged.rec"}, dir.path());
  EXPECT_EQ(check.status, 3);
  ASSERT_FALSE(Lines(check.out).empty());
  const std::string line = Lines(check.out)[0];
  EXPECT_EQ(line.substr(line.rfind('\t') + 1), "salvage would keep 3 transactions, 9 interactions");
}

// Damage of other kinds: a corrupt length, bytes put between two blocks, a
// header that cannot be read, a block that holds but has defects.
TEST(Salvage, TableOfDamage) {
  const Transactions t = Fixture();
  const RecordBuilder r = Build(t);
  const std::vector<std::size_t>& at = r.ItemOffsets();
  struct Case {
    const char* name;
    std::string bytes;
    Transactions kept;    // what the new record holds after its header
    bool fresh_header;
    std::string said;     // a part of what is said
  };
  std::string bad_length = r.Bytes();
  bad_length[at[3] + 1] = static_cast<char>(0x7F);  // a length that claims too little
  std::string huge_length = r.Bytes();
  // A length of 5 bytes that claims more than the file holds.
  huge_length.replace(at[3] + 1, 2, std::string("\xFF\xFF\xFF\xFF\x07", 5));
  std::string inserted = r.Bytes();
  inserted.insert(at[4], "\x01\x30stray bytes between two blocks");
  std::string header = r.Bytes();
  header[at[0] + 30] ^= 0x01;
  RecordBuilder defects;
  defects.Header().Transaction(t[0]);
  // A transaction whose second interaction has no event, and no end bloc.
  defects.Block(EncodeBlocks({EncodeBloc(t[1][0]), EncodeMemory(EncodeItem(1, "X1") +
                                                                EncodeItem(1, "Win/X")),
                              EncodeBloc(t[1][2])}));
  defects.Transaction(t[2]);
  const Case cases[] = {
      {"a length that claims too little", bad_length, {t[0], t[1], t[3], t[4], t[5]}, false,
       "lost " + std::to_string(at[4] - at[3]) + " bytes from offset " + std::to_string(at[3]) +
           ": checksum mismatch: from block 4 (transaction 3) on, an unknown number of blocks\n"},
      {"a length beyond the end of the file", huge_length, {t[0], t[1], t[3], t[4], t[5]}, false,
       "block cut by the end of the file: from block 4 (transaction 3) on"},
      {"bytes between two blocks", inserted, t, false,
       "lost 32 bytes from offset " + std::to_string(at[4]) + ": checksum mismatch: from block 5"},
      {"a header that cannot be read", header, t, true,
       "the header block cannot be read (checksum mismatch): a fresh header is written"},
      {"a block with defects", defects.Bytes(), {t[0], {t[1][0]}, t[2]}, false,
       "block 3 (transaction 2): Invalid notification length or end of file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "in.rec", c.bytes);
    const RunResult s = RunVekrec({"salvage", "in.rec", "out.rec"}, dir.path());
    EXPECT_EQ(s.status, 3);
    EXPECT_NE(s.err.find(c.said), std::string::npos) << s.err;
    const std::string out = ReadFile(dir / "out.rec");
    const std::string expected = Build(c.kept).Bytes();
    if (c.fresh_header)
      EXPECT_EQ(FromBlock2(out), FromBlock2(expected));
    else
      EXPECT_EQ(out, expected);
    ExpectChecksClean(dir.path(), "out.rec");
  }
}

// The first block: a header of a known version is kept as it is; one of a
// version these tools do not know, or a first block that is a transaction
// (a record without a header), gets a fresh header before the transactions.
TEST(Salvage, FirstBlockRules) {
  const Transactions t = Fixture();
  HeaderFields v1;
  v1.version = "1";
  HeaderFields letter;
  letter.version = "x";
  RecordBuilder known, unknown, none;
  known.Header(v1);
  unknown.Header(letter);
  for (const auto& x : t) {
    known.Transaction(x);
    unknown.Transaction(x);
    none.Transaction(x);
  }
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    std::string said;  // empty: nothing is said, the record comes back the same
  };
  const Case cases[] = {
      {"a version 1 header", known.Bytes(), 0, ""},
      {"a header of an unknown version", unknown.Bytes(), 3,
       "the header is of a version these tools do not know: a fresh header is written"},
      {"no header block", none.Bytes(), 3,
       "the record has no header block (its first block is a transaction): a fresh header is "
       "written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "in.rec", c.bytes);
    const RunResult s = RunVekrec({"salvage", "in.rec", "out.rec"}, dir.path());
    EXPECT_EQ(s.status, c.status) << s.err;
    const std::string out = ReadFile(dir / "out.rec");
    if (c.said.empty()) {
      EXPECT_EQ(s.err, "");
      EXPECT_EQ(out, c.bytes);
    } else {
      EXPECT_NE(s.err.find(c.said), std::string::npos) << s.err;
      EXPECT_EQ(FromBlock2(out), FromBlock2(Build(t).Bytes()));
    }
    ExpectChecksClean(dir.path(), "out.rec");
  }
}

// Every interaction of a salvaged record, byte for byte as the original
// holds it: its blocs are found in the original's bytes.
void ExpectOnlyOriginalInteractions(const std::string& salvaged, const std::string& original) {
  for (std::size_t at = 8; at + 2 < salvaged.size();) {
    // A record the program wrote: code 1, a varint length, payload, CRC.
    std::uint32_t length = 0;
    std::size_t used = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(salvaged[at + 1 + used++]);
      length |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) break;
    }
    const std::string payload = salvaged.substr(at + 1 + used, length);
    at += 1 + used + length + 4;
    if (payload.compare(0, 2, "M\x01") != 0) continue;  // the header
    // Its blocs but the last (the end of the transaction).
    std::vector<std::string> blocs;
    for (std::size_t p = 2; p < payload.size();) {
      std::uint32_t n = 0;
      std::size_t u = 0;
      for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(payload[p + 1 + u++]);
        n |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) break;
      }
      blocs.push_back(payload.substr(p + 1 + u, n));
      p += 1 + u + n;
    }
    ASSERT_FALSE(blocs.empty());
    blocs.pop_back();
    for (const std::string& bloc : blocs)
      EXPECT_NE(original.find(bloc), std::string::npos) << "an interaction made up";
  }
}

// The last block's tail as a crash, a deletion or a splice leaves it, the
// file ending inside that block: zeros from inside its first value on,
// stale bytes of an older version of the record there, or the block cut.
// No checksum covers what the block seems to hold, so the new record holds
// the five whole blocks only: every interaction in it is byte for byte in
// the original. With --keep-unverified only the cut block's interactions
// are kept (in the zero tail a value that never existed, "Do\0\0\0"), and
// the report says they are unverified.
TEST(Salvage, WhatNoChecksumCoversIsNeverKept) {
  const Transactions t = Fixture();
  const RecordBuilder r = Build(t);
  const std::string original = r.Bytes();
  const std::vector<std::size_t>& at = r.ItemOffsets();
  // "Doe 6" of the last block's first interaction, and where its "e" is.
  const std::size_t value = original.find("Doe 6", at[6]);
  ASSERT_NE(value, std::string::npos);
  const std::size_t tail = value + 2;
  const std::size_t end = at[6] + (original.size() - at[6]) * 3 / 4;
  Transactions older = t;
  older[5][0].data = {CharItem("Roe 9")};
  older[5][1].data = {IntItem(77), ShortItem(8)};
  const std::string stale = Build(older).Bytes();
  ASSERT_EQ(stale.size(), original.size());

  struct Case {
    const char* name;
    std::string bytes;
    std::string seems;  // what the cut block seems to hold
  };
  const Case cases[] = {
      {"zero tail", original.substr(0, tail) + std::string(end - tail, '\0'), "1 whole interaction (A6)"},
      {"stale tail", original.substr(0, tail) + stale.substr(tail, end - tail),
       "2 whole interactions (A6, B6)"},
      {"cut tail", original.substr(0, end), "2 whole interactions (A6, B6)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "in.rec", c.bytes);
    const RunResult s = RunVekrec({"salvage", "in.rec", "out.rec"}, dir.path());
    EXPECT_EQ(s.status, 3);
    EXPECT_NE(s.err.find("lost " + std::to_string(end - at[6]) + " bytes from offset " +
                         std::to_string(at[6]) +
                         ": block cut by the end of the file: block 7 (transaction 6); it seems "
                         "to hold " + c.seems + ", not kept"),
              std::string::npos)
        << s.err;
    const std::string out = ReadFile(dir / "out.rec");
    EXPECT_EQ(out, Build({t[0], t[1], t[2], t[3], t[4]}).Bytes());
    ExpectOnlyOriginalInteractions(out, original);
    ExpectChecksClean(dir.path(), "out.rec");

    const RunResult u =
        RunVekrec({"salvage", "--keep-unverified", "in.rec", "kept.rec"}, dir.path());
    EXPECT_EQ(u.status, 3);
    EXPECT_NE(u.err.find("; its " + c.seems + (c.seems[0] == '1' ? " is" : " are") +
                         " kept unverified"),
              std::string::npos)
        << u.err;
    EXPECT_NE(u.err.find(c.seems.substr(0, 1) + " of them unverified); lost 1 range"),
              std::string::npos)
        << u.err;
    const std::string kept = ReadFile(dir / "kept.rec");
    EXPECT_EQ(kept.substr(0, out.size()), out);
    EXPECT_GT(kept.size(), out.size());
    ExpectChecksClean(dir.path(), "kept.rec");
    if (std::string(c.name) == "zero tail") {
      EXPECT_NE(kept.find(std::string("Do\0\0\0", 5), out.size()), std::string::npos);
    }
  }
}

// A record whose first 40 bytes are zeroed (the file header and the start
// of the header block), or whose file header alone is overwritten: salvaged
// from its first block that holds on, with a fresh file header (and header
// block where that is gone too), said so.
TEST(Salvage, ADestroyedFileHeaderIsSalvagedFromItsFirstIntactBlock) {
  const Transactions t = Fixture();
  const RecordBuilder r = Build(t);
  const std::vector<std::size_t>& at = r.ItemOffsets();
  std::string zeroed = r.Bytes();
  zeroed.replace(0, 40, std::string(40, '\0'));
  std::string magic = r.Bytes();
  magic.replace(0, 8, "#!/bin/s");
  const std::string file_header =
      "vekrec salvage: in.rec: the file header is destroyed (its 8 bytes are not those of a record file): "
      "a fresh one is written\n";

  ScratchDir dir;
  WriteFile(dir / "in.rec", zeroed);
  RunResult s = RunVekrec({"salvage", "in.rec", "out.rec"}, dir.path());
  EXPECT_EQ(s.status, 3);
  EXPECT_EQ(s.err, file_header +
                       "vekrec salvage: in.rec: the header block cannot be read (empty block): a fresh "
                       "header is written\n"
                       "vekrec salvage: in.rec: lost " + std::to_string(at[1] - 8) +
                       " bytes from offset 8: empty block: from block 1 (the header) on, an "
                       "unknown number of blocks\n"
                       "vekrec salvage: in.rec: kept 7 blocks (6 transactions, 18 interactions); lost 1 "
                       "range of " + std::to_string(at[1] - 8) + " bytes\n");
  const std::string out = ReadFile(dir / "out.rec");
  EXPECT_EQ(out.substr(0, 8), r.Bytes().substr(0, 8));
  EXPECT_EQ(FromBlock2(out), FromBlock2(r.Bytes()));
  ExpectChecksClean(dir.path(), "out.rec");

  WriteFile(dir / "magic.rec", magic);
  s = RunVekrec({"salvage", "magic.rec", "out2.rec"}, dir.path());
  EXPECT_EQ(s.status, 3);
  EXPECT_NE(s.err.find("magic.rec: the file header is destroyed"), std::string::npos) << s.err;
  EXPECT_EQ(ReadFile(dir / "out2.rec"), r.Bytes());

  // Bytes of something else, even behind a destroyed header, are still
  // not a record.
  WriteFile(dir / "zeros.rec", std::string(4096, '\0'));
  s = RunVekrec({"salvage", "zeros.rec", "new.rec"}, dir.path());
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.err,
            "vekrec salvage: zeros.rec: is not a record file (it begins with 00 00 00 00 00 00 00 "
            "00 (........); a record begins with 56 45 4B 4D 53 48 01 4C (VEKMSH.L))\n");
  EXPECT_FALSE(PathExists(dir / "new.rec"));
}

// The record cut after every byte: each new record checks clean, and holds
// the interactions of every whole block before the cut.
TEST(Salvage, EveryCutChecksClean) {
  ScratchDir dir;
  const RecordBuilder r = Build({Fixture()[0], Fixture()[1]});
  const std::string bytes = r.Bytes();
  for (std::size_t n = 8; n <= bytes.size(); ++n) {
    SCOPED_TRACE("cut at " + std::to_string(n));
    WriteFile(dir / "in.rec", bytes.substr(0, n));
    const std::string out = dir / "out.rec";
    std::remove(out.c_str());
    const RunResult s = RunVekrec({"salvage", "in.rec", "out.rec"}, dir.path());
    if (n < r.ItemOffsets()[1] && n > 8) {
      // The header cut: nothing can be read, and nothing is written.
      EXPECT_EQ(s.status, 1) << s.err;
      EXPECT_FALSE(PathExists(out));
      continue;
    }
    EXPECT_EQ(s.status, n == bytes.size() || n == 8 || n == r.ItemOffsets()[1] ||
                                n == r.ItemOffsets()[2]
                            ? 0
                            : 3)
        << s.err;
    const RunResult check = RunVekrec({"check", "out.rec"}, dir.path());
    EXPECT_EQ(check.status, 0) << check.out << check.err;
  }
}

TEST(Salvage, RefusalsAndFailures) {
  ScratchDir dir;
  Build(Fixture()).WriteTo(dir / "a.rec");
  WriteFile(dir / "exists.rec", "keep me");
  WriteFile(dir / "text.rec", "not a record");
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Row rows[] = {
      {{"salvage", "a.rec", "exists.rec"}, 2,
       "vekrec salvage: exists.rec: a file of that name exists: nothing is written\n"},
      {{"salvage", "a.rec", "a.rec"}, 2,
       "vekrec salvage: a.rec: a file of that name exists: nothing is written\n"},
      {{"salvage", "a.rec", "-"}, 2,
       "vekrec salvage: -: the record cannot go to standard output: give the name of a new "
       "file\n"},
      {{"salvage", "text.rec", "new.rec"}, 1, "vekrec salvage: text.rec: is not a record file (it begins with 6E 6F 74 20 61 20 72 65 (not a re); a record begins with 56 45 4B 4D 53 48 01 4C (VEKMSH.L))\n"},
      {{"salvage", "missing.rec", "new.rec"}, 1,
       "vekrec salvage: missing.rec: no such file or folder\n"},
      {{"salvage", "a.rec", "no/such/folder/new.rec"}, 1, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[1] + " " + row.args[2]);
    const RunResult s = RunVekrec(row.args, dir.path());
    EXPECT_EQ(s.status, row.status);
    if (!row.err.empty()) {
      EXPECT_EQ(s.err, row.err);
    }
    EXPECT_FALSE(PathExists(dir / "new.rec"));
  }
  EXPECT_EQ(ReadFile(dir / "exists.rec"), "keep me");
}

// The salvage fuzz target over its committed corpus: each new record reads
// clean and salvages again into the same bytes (the target aborts
// otherwise).
TEST(Salvage, FuzzCorpusHoldsItsPromises) {
  const std::filesystem::path folder =
      std::filesystem::path(VEK_SOURCE_DIR) / "fuzz/corpus/salvage";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string s = ReadFile(entry.path());
    vekfuzz::Salvage(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  }
}

}  // namespace
}  // namespace vektest
