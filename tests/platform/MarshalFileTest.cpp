// The file form: golden bytes of what the writer produces, the reader over
// damaged files, and the writer's publishing rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/VEKMarshal.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"

namespace {

using vektest::RecordBuilder;

// Each test gets its own fixture object and so its own scratch folder. ReadAll turns a string of
// file bytes into a Pass, which lets the damage tests compare a whole reading with a few expected
// fields.
class MarshalFile : public testing::Test {
 protected:
  // How a file reader's pass over the file ended.
  struct Pass {
    // This is what OpenArchiveBuffer returned: positive when the file opened, 0 when it was
    // refused.
    int open = 0;
    std::vector<std::string> blocks;
    // Filled in only when the file opened, because ReadAll returns early otherwise.
    VEKArchiveDamage damage;
  };

  Pass ReadAll(const std::string& bytes) {
    const std::string path = dir_ / "read.rec";
    vektest::WriteFile(path, bytes);
    Pass pass;
    VEKMarshal reader(VEKMarshalFileReader);
    pass.open = reader.OpenArchiveBuffer(path.c_str(), "rb");
    if (pass.open <= 0) return pass;
    // The bound keeps a reader that never reaches an end from hanging the test; the status check
    // after the loop then fails. Files given to ReadAll need fewer than 1000 blocks.
    for (int guard = 0; guard < 1000; ++guard) {
      int n = reader.ReadNextLength();
      if (n <= 0 || reader.GetLastStatus() != 0) break;
      // The type comes from a free function that takes no reader, so it is asked for right after
      // this reader has measured the block.
      EXPECT_EQ(MshLastDataType(), 1);
      std::string block(static_cast<std::size_t>(n), '\0');
      // Read takes the room in n and puts the number of bytes delivered there, which is why the
      // block is resized by n afterwards.
      EXPECT_EQ(reader.Read(block.data(), &n), 0);
      block.resize(static_cast<std::size_t>(n));
      pass.blocks.push_back(block);
    }
    // The status is nonzero after a clean end too, so it says only that reading stopped. Damage()
    // is what tells a clean end from a fault.
    EXPECT_NE(reader.GetLastStatus(), 0);
    EXPECT_EQ(reader.ReadNextLength(), 0);  // stays at the end
    pass.damage = reader.Damage();
    reader.CleanArchiving();
    reader.CloseArchiving();
    return pass;
  }

  vektest::ScratchDir dir_;
};

TEST_F(MarshalFile, WriterOutputIsByteExact) {
  const std::string header = vektest::EncodeHeader();
  const std::string block = vektest::EncodeTransaction(
      {{"I1", "Win/OK", "Activate", {vektest::IntItem(42)}}});
  const std::string path = dir_ / "out.rec";
  VEKMarshal writer(VEKMarshalFileWriter);
  writer.OpenArchiving();
  // Opening needs a positive result; 0 and negative values are refusals.
  ASSERT_GT(writer.OpenArchiveBuffer(path.c_str(), "wb"), 0);
  EXPECT_EQ(writer.Write(header.data(), static_cast<int>(header.size())), 0);
  EXPECT_EQ(writer.Write(block.data(), static_cast<int>(block.size())), 0);
  EXPECT_EQ(writer.FlushArchiving(), 0);
  writer.CloseArchiving();
  // This is the call that publishes the file under its name; flushing alone does not.
  EXPECT_EQ(writer.CloseArchiveBuffer(), 0);

  // CRCs worked out separately from the format page's rule.
  const std::string expected = std::string("VEKMSH\x01L", 8) + "\x01\x61" + header +
                               vektest::Fixed32(0xf0ec40f2) + "\x01\x2c" + block +
                               vektest::Fixed32(0x1b5d8db4);
  // The file is an 8-byte header, then for each block a type byte, a varint length, the payload
  // and a 4-byte CRC. Here 0x61 = 97 and 0x2c = 44, so the size is 8 + (1 + 1 + 97 + 4) + (1 + 1 +
  // 44 + 4) = 161 bytes.
  EXPECT_EQ(vektest::ReadFile(path), expected);
  // The fixture's builder agrees with the writer byte for byte, so the other tests can build their
  // input with it and damage it at known offsets.
  EXPECT_EQ(RecordBuilder().Header().Block(block).Bytes(), expected);

  Pass pass = ReadAll(expected);
  EXPECT_EQ(pass.blocks, (std::vector<std::string>{header, block}));
  EXPECT_EQ(pass.damage.kind, VEKArchiveDamage::kCleanEnd);
  EXPECT_FALSE(pass.damage.IsDamage());

  VEKMarshal reader(VEKMarshalFileReader);
  ASSERT_GT(reader.OpenArchiveBuffer(path.c_str(), "rb"), 0);
  char code = 0;
  int value = 0;
  // Both values come back through reference parameters; the letter matches the last byte of the
  // 8-byte file header.
  reader.GetMarshalFile(code, value);
  EXPECT_EQ(code, 'L');
  EXPECT_EQ(value, 1);
}

TEST_F(MarshalFile, LargeBlocksRoundTrip) {
  // Blocks larger than the writer's and reader's buffers, and a long varint.
  std::vector<std::string> blocks = {std::string(3 << 20, 'x'), "small",
                                     std::string(200000, '\xee')};
  RecordBuilder rec;
  for (const auto& b : blocks) rec.Block(b);
  const std::string path = dir_ / "big.rec";
  {
    VEKMarshal writer(VEKMarshalFileWriter);
    writer.OpenArchiving();
    ASSERT_GT(writer.OpenArchiveBuffer(path.c_str(), "wb"), 0);
    // The lengths need varints of 4, 1 and 3 bytes: 3 << 20 lies between 2^21 and 2^28, and 200000
    // between 2^14 and 2^21.
    for (const auto& b : blocks) writer.Write(b.data(), static_cast<int>(b.size()));
    EXPECT_EQ(writer.CloseArchiveBuffer(), 0);
  }
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of content.
  EXPECT_TRUE(vektest::ReadFile(path) == rec.Bytes());
  Pass pass = ReadAll(rec.Bytes());
  EXPECT_TRUE(pass.blocks == blocks);
  EXPECT_EQ(pass.damage.kind, VEKArchiveDamage::kCleanEnd);
}

// A block is handed on where the reader holds it, with a NUL behind it,
// whether it lay whole in the reader's buffer or was read in pieces: blocks
// beside each other, one of the buffer's size less a few bytes, one larger,
// one whose CRC falls across the buffer's end.
TEST_F(MarshalFile, BlocksComeWithANulBehindThem) {
  // The block sizes below are worked out from this number, so it has to follow the reader's buffer
  // size; otherwise the test still passes but no longer reaches the buffer's edges.
  const std::size_t buffer = std::size_t{1} << 20;
  const std::vector<std::string> blocks = {
      "a", std::string(300, 'b'), std::string(buffer - 8, 'c'), std::string(buffer + 5, 'd'),
      std::string(buffer - 700, 'e'), std::string(1000, 'f'), "g"};
  RecordBuilder rec;
  for (const auto& b : blocks) rec.Block(b);
  const std::string path = dir_ / "nul.rec";
  vektest::WriteFile(path, rec.Bytes());
  VEKMarshal reader(VEKMarshalFileReader);
  ASSERT_GT(reader.OpenArchiveBuffer(path.c_str(), "rb"), 0);
  for (const std::string& expected : blocks) {
    SCOPED_TRACE(expected.size());
    ASSERT_EQ(reader.ReadNextLength(), static_cast<int>(expected.size()));
    // The view points into memory the reader holds, so it is checked before the next
    // ReadNextLength, which may reuse that memory.
    const std::string_view block = reader.TakePendingPayload();
    ASSERT_TRUE(block == expected);
    // A string_view promises nothing about the byte behind it. Reading it is allowed here only
    // because the reader keeps a NUL there, which is the rule under test.
    EXPECT_EQ(block.data()[block.size()], '\0');
  }
  EXPECT_EQ(reader.ReadNextLength(), 0);
  EXPECT_EQ(reader.Damage().kind, VEKArchiveDamage::kCleanEnd);
}

TEST_F(MarshalFile, DamagedFilesTable) {
  RecordBuilder good;
  good.Header().Block("first").Block("second");
  const std::string bytes = good.Bytes();
  // Item 0 is the record's header block, so these are the starts of "first" and "second". "first"
  // takes 1 + 1 + 5 + 4 = 11 bytes, hence b3 = b2 + 11.
  const std::size_t b2 = good.ItemOffsets()[1];
  const std::size_t b3 = good.ItemOffsets()[2];
  // Works on a copy, so the cases don't affect each other. flip(b3 - 2) lands in the CRC of
  // "first", which fills the 4 bytes before b3; flip(b3 + 3) lands in the payload of "second",
  // which starts at b3 + 2.
  auto flip = [&](std::size_t at) {
    std::string s = bytes;
    s[at] ^= 0x01;
    return s;
  };
  using K = VEKArchiveDamage;
  struct Case {
    const char* name;
    std::string file;
    bool opens;
    // The number of blocks handed out before the end or the damage; a damaged block is never among
    // them.
    std::size_t blocks;
    K::Kind kind;
    // Counted from 1 and naming the block at which reading stopped. After a clean end it is the
    // number the next block would have had, so three good blocks give 4.
    int block;
    // The start of the block that failed, not the byte at fault; for a clean end it is the file's
    // length.
    long long offset;
  };
  // Ends just before the third block, so an item appended to it is block 3 at offset b3.
  const std::string prefix = bytes.substr(0, b3);
  // A length that the format allows but the file can't satisfy is truncation, even 2^31 - 1 with
  // three bytes left. A length that the format forbids is corruption. Literals such as "\x7f"
  // "abc" are split because a hex escape takes in every hex digit that follows, and a, b and c are
  // such digits.
  const std::vector<Case> cases = {
      {"well formed", bytes, true, 3, K::kCleanEnd, 4, static_cast<long long>(bytes.size())},
      {"file header only", vektest::FileHeader(), true, 0, K::kCleanEnd, 1, 8},
      {"wrong magic", "VEKMSX" + bytes.substr(6), false, 0, K::kNone, 0, 0},
      {"other format version", flip(6), false, 0, K::kNone, 0, 0},
      {"other byte order", "VEKMSH\x01" "B" + bytes.substr(8), false, 0, K::kNone, 0, 0},
      {"seven bytes", bytes.substr(0, 7), false, 0, K::kNone, 0, 0},
      {"flipped CRC byte", flip(b3 - 2), true, 1, K::kCorrupt, 2, static_cast<long long>(b2)},
      {"flipped type byte", flip(b2), true, 1, K::kCorrupt, 2, static_cast<long long>(b2)},
      {"flipped payload byte", flip(b3 + 3), true, 2, K::kCorrupt, 3,
       static_cast<long long>(b3)},
      {"length past the file", prefix + "\x01\x7f" "abc", true, 2, K::kTruncated, 3,
       static_cast<long long>(b3)},
      {"huge length", prefix + "\x01\xff\xff\xff\xff\x07" "abc", true, 2, K::kTruncated, 3,
       static_cast<long long>(b3)},
      {"varint above 2^31-1", prefix + "\x01\x80\x80\x80\x80\x08" "abc", true, 2,
       K::kCorrupt, 3, static_cast<long long>(b3)},
      {"varint of six bytes", prefix + std::string("\x01\x81\x80\x80\x80\x80\x00", 7), true,
       2, K::kCorrupt, 3, static_cast<long long>(b3)},
      {"empty block", prefix + vektest::EncodeFileItem(""), true, 2, K::kCorrupt, 3,
       static_cast<long long>(b3)},
      {"stray byte after the last block", bytes + "\x01", true, 3, K::kTruncated, 4,
       static_cast<long long>(bytes.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pass pass = ReadAll(c.file);
    EXPECT_EQ(pass.open > 0, c.opens);
    if (!c.opens) {
      // A file that isn't in this format gives exactly 0; negative values are kept for other
      // refusals.
      EXPECT_EQ(pass.open, 0);
      continue;
    }
    EXPECT_EQ(pass.blocks.size(), c.blocks);
    EXPECT_EQ(pass.damage.kind, c.kind) << pass.damage.what;
    EXPECT_EQ(pass.damage.block, c.block);
    EXPECT_EQ(pass.damage.offset, c.offset);
    // The text is set for a clean end as well, so it can't be used to detect damage.
    EXPECT_FALSE(pass.damage.what.empty());
  }
}

TEST_F(MarshalFile, EveryTruncationIsDamageUnlessOnABoundary) {
  RecordBuilder good;
  good.Header().Block("first block").Block(std::string(300, 'z'));
  const std::string bytes = good.Bytes();
  // Holds the start of each item and, after the next line, the file's end: the cuts at which the
  // remaining bytes form a well-formed file.
  std::vector<std::size_t> boundaries = good.ItemOffsets();
  boundaries.push_back(bytes.size());
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    Pass pass = ReadAll(bytes.substr(0, cut));
    // The file header takes 8 bytes, and nothing shorter opens.
    if (cut < 8) {
      EXPECT_EQ(pass.open, 0);
      continue;
    }
    // Whole blocks before the cut come out; the cut is the end or damage.
    std::size_t whole = 0;
    while (whole + 1 < boundaries.size() && boundaries[whole + 1] <= cut) ++whole;
    // With a 103-byte header item the second block starts at 8 + 103 = 111 and, being 1 + 1 + 11 +
    // 4 = 17 bytes long, ends at 128. A cut at 116 gives one block and truncation in block 2 at
    // offset 111; a cut at 128 gives two blocks and a clean end at 128.
    EXPECT_EQ(pass.blocks.size(), whole);
    const bool on_boundary = cut == 8 || std::count(boundaries.begin(), boundaries.end(), cut);
    EXPECT_EQ(pass.damage.kind,
              on_boundary ? VEKArchiveDamage::kCleanEnd : VEKArchiveDamage::kTruncated);
    EXPECT_EQ(pass.damage.block, static_cast<int>(whole) + 1);
    EXPECT_EQ(pass.damage.offset, static_cast<long long>(on_boundary ? cut : boundaries[whole]));
  }
}

TEST_F(MarshalFile, WriterNeverReplacesAFile) {
  const std::string path = dir_ / "out.rec";
  vektest::WriteFile(path, "keep me");
  VEKMarshal writer(VEKMarshalFileWriter);
  writer.OpenArchiving();
  EXPECT_EQ(writer.OpenArchiveBuffer(path.c_str(), "wb"), 0);
  EXPECT_FALSE(writer.LastError().empty());
  EXPECT_EQ(vektest::ReadFile(path), "keep me");

  // A file that appears under the name while the record is written.
  const std::string late = dir_ / "late.rec";
  VEKMarshal racer(VEKMarshalFileWriter);
  racer.OpenArchiving();
  // The name is free at this point, so opening succeeds; the clash can only be found when the
  // record is published at closing.
  ASSERT_GT(racer.OpenArchiveBuffer(late.c_str(), "wb"), 0);
  racer.Write("abc", 3);
  vektest::WriteFile(late, "was here first");
  // Closing has to report the lost race, since the caller's record was not stored.
  EXPECT_EQ(racer.CloseArchiveBuffer(), -1);
  EXPECT_FALSE(racer.LastError().empty());
  EXPECT_EQ(vektest::ReadFile(late), "was here first");
  // Exactly two names remain, both holding what the test itself put there.
  EXPECT_EQ(vektest::ListDir(dir_.path()), (std::vector<std::string>{"late.rec", "out.rec"}));

  // Missing folder; a reader's opening on a writer.
  VEKMarshal nowhere(VEKMarshalFileWriter);
  nowhere.OpenArchiving();
  EXPECT_EQ(nowhere.OpenArchiveBuffer((dir_ / "missing/x.rec").c_str(), "wb"), 0);
  // A mode that doesn't fit the marshal's kind gives -10, apart from the 0 for a path that can't
  // be opened. The reader below gets -10 even though its file exists.
  EXPECT_EQ(nowhere.OpenArchiveBuffer((dir_ / "y.rec").c_str(), "rb"), -10);
  VEKMarshal reader(VEKMarshalFileReader);
  EXPECT_EQ(reader.OpenArchiveBuffer(path.c_str(), "wb"), -10);
  EXPECT_EQ(reader.OpenArchiveBuffer(nullptr, "rb"), 0);
}

TEST_F(MarshalFile, NothingAppearsBeforeTheRecordIsPublished) {
  const std::string path = dir_ / "out.rec";
  {
    VEKMarshal writer(VEKMarshalFileWriter);
    writer.OpenArchiving();
    ASSERT_GT(writer.OpenArchiveBuffer(path.c_str(), "wb"), 0);
    writer.Write("abc", 3);
    EXPECT_EQ(writer.FlushArchiving(), 0);
    // Neither opening nor a successful flush makes a name appear in the folder.
    EXPECT_EQ(vektest::ListDir(dir_.path()), std::vector<std::string>{});
    writer.AbandonArchive();
    // Closing after AbandonArchive succeeds, because publishing nothing is then what the caller
    // asked for.
    EXPECT_EQ(writer.CloseArchiveBuffer(), 0);
  }
  {
    VEKMarshal writer(VEKMarshalFileWriter);
    writer.OpenArchiving();
    ASSERT_GT(writer.OpenArchiveBuffer(path.c_str(), "wb"), 0);
    writer.Write("abc", 3);
  }  // destroyed unpublished
  EXPECT_EQ(vektest::ListDir(dir_.path()), std::vector<std::string>{});
}

}  // namespace

namespace {

TEST(MarshalLengthForm, PaddedLengthsAreWrittenAndReportedExactly) {
  // "ab" with its length in 3 bytes: 82 80 00, a longer form readers accept.
  const std::string padded = std::string("\x01\x82\x80\x00", 4) + "ab";
  VEKMarshal memory(VEKMarshalMemoryWriter);
  // The last argument is the number of bytes the length must take. 2 in three bytes is 0x82, 0x80,
  // 0x00: the first two carry the continuation bit and the last ends the number.
  ASSERT_EQ(memory.WriteItem(1, "ab", 2, 3), 0);
  EXPECT_EQ(memory.FlushedView(), std::string("M\x01", 2) + padded);
  // 200 is above 127 and needs two length bytes, so a request for one is refused and not cut
  // short.
  EXPECT_EQ(memory.WriteItem(1, std::string(200, 'x').data(), 200, 1), -1)
      << "shorter than the shortest form";
  EXPECT_EQ(memory.WriteItem(1, "ab", 2, 6), -1) << "longer than 5 bytes";

  vektest::ScratchDir dir;
  const std::string path = dir / "padded.rec";
  {
    VEKMarshal writer(VEKMarshalFileWriter);
    writer.OpenArchiving();
    ASSERT_GT(writer.OpenArchiveBuffer(path.c_str(), "wb"), 0);
    ASSERT_EQ(writer.WriteItem(1, "ab", 2, 5), 0);
    // A plain Write after a padded item goes back to the shortest length, one byte for 2.
    ASSERT_EQ(writer.Write("cd", 2), 0);
    ASSERT_EQ(writer.CloseArchiveBuffer(), 0);
  }
  VEKMarshal reader(VEKMarshalFileReader);
  ASSERT_GT(reader.OpenArchiveBuffer(path.c_str(), "rb"), 0);
  EXPECT_EQ(reader.ReadNextLength(), 2);
  // This is the size of the length field, not of the payload. Both blocks hold 2 bytes, yet their
  // length fields take 5 and 1.
  EXPECT_EQ(reader.LastLengthSize(), 5);
  // The first payload was never read; measuring the next block passes over it.
  EXPECT_EQ(reader.ReadNextLength(), 2);
  EXPECT_EQ(reader.LastLengthSize(), 1);
  EXPECT_EQ(reader.ReadNextLength(), 0);
  EXPECT_EQ(reader.Damage().kind, VEKArchiveDamage::kCleanEnd);
}

}  // namespace
