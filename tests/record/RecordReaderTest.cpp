// The record reader over record files built byte by byte: the header and
// its fields, the blocks in order with their place in the file, where the
// record ends, and damage as a value after every block before it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "record/HeaderForm.h"
#include "record/RecordReader.h"
#include "record/FileWindow.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"

namespace {

using vek::RecordBlock;
using vek::RecordDamage;
using vek::RecordReader;
using vektest::RecordBuilder;

// Builds record files in memory, writes them to a scratch directory and checks what RecordReader
// makes of them. The reader has two ways in: Open followed by Next or NextItem walks the file in
// order, while OpenAt followed by ReadBlockAt reads an item at a given offset, and a reader opened
// one way refuses the calls of the other. Damage is reported as a value after the good blocks, so
// tests drain the reader first and look at Damage afterwards. The sequential reading also serves
// as the reference for the reading at offsets and for the threaded one.
const std::vector<vektest::Interaction> kOne = {{"I1", "Win/OK", "Activate", {vektest::IntItem(7)}}};
const std::vector<vektest::Interaction> kTwo = {{"I2", "Win/Name", "Set", {vektest::CharItem("x")}},
                                                {"I3", "Win/Cancel", "Activate", {}}};

// What a reader gave, in a form to compare.
struct Read {
  // The defaults describe a file that did not open, which is what ReadAll returns early with.
  RecordReader::Opened opened = RecordReader::Opened::kNo;
  bool header = false;
  std::vector<std::string> blocks;  // payloads of Next, in order
  std::vector<long long> offsets;
  std::vector<std::uint64_t> numbers;
  // Holds a copy, since the pointer from Damage belongs to a reader that is gone when ReadAll
  // returns.
  std::optional<RecordDamage> damage;
};

Read ReadAll(const std::string& path) {
  Read r;
  RecordReader reader;
  r.opened = reader.Open(path);
  if (r.opened != RecordReader::Opened::kYes) return r;
  r.header = reader.HasHeader();
  RecordBlock b;
  while (reader.Next(&b)) {
    // Copies the bytes into a string of their own, so the result does not depend on the reader's
    // storage once the next block is read.
    r.blocks.emplace_back(b.payload);
    r.offsets.push_back(b.offset);
    r.numbers.push_back(b.number);
  }
  // The count covers the blocks Next gave and leaves the header out: a header and two transactions
  // count as 2.
  EXPECT_EQ(reader.Transactions(), r.blocks.size());
  EXPECT_FALSE(reader.Next(&b)) << "the end stays the end";
  if (const RecordDamage* d = reader.Damage()) r.damage = *d;
  return r;
}

class RecordReaderTest : public testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    // The counter gives each call a new file, so a test can hold several records at once without
    // one overwriting another.
    const std::string path = dir_ / ("r" + std::to_string(++files_) + ".rec");
    vektest::WriteFile(path, bytes);
    return path;
  }
  vektest::ScratchDir dir_;
  int files_ = 0;
};

TEST_F(RecordReaderTest, GivesTheHeaderThenTheTransactionsWithTheirPlaces) {
  RecordBuilder rec;
  rec.Header().Transaction(kOne).Transaction(kTwo);
  const std::string path = Write(rec.Bytes());

  RecordReader reader;
  ASSERT_EQ(reader.Open(path), RecordReader::Opened::kYes);
  ASSERT_TRUE(reader.HasHeader());
  const vek::RecordHeader& h = reader.Header();
  EXPECT_EQ(h.raw, vektest::EncodeHeader());
  EXPECT_EQ(h.vendor, "QUILVERANTHOMIXEL");
  EXPECT_EQ(h.tool, "RECORD");
  EXPECT_EQ(h.version, 2);
  EXPECT_EQ(h.date, "05/03/2021 14:07:09");
  const RecordBlock header = reader.HeaderBlock();
  EXPECT_EQ(header.payload, h.raw);
  // The file header takes the first 8 bytes, so the first item starts at 8. Block numbers start at
  // 1, and the header block has number 1.
  EXPECT_EQ(header.offset, 8);
  EXPECT_EQ(header.number, 1u);
  // The checksum covers the code byte, the length and the payload, not the payload alone.
  EXPECT_EQ(header.crc, vektest::Crc32(std::string("\x01", 1) + vektest::Varint(97) + h.raw));

  const std::vector<std::string> expected = {vektest::EncodeTransaction(kOne),
                                             vektest::EncodeTransaction(kTwo)};
  RecordBlock b;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(reader.Next(&b));
    EXPECT_EQ(b.payload, expected[i]);
    EXPECT_EQ(b.code, 1);
    // A varint holds 7 bits per byte, so a payload below 128 bytes has a length of one byte.
    EXPECT_EQ(b.length_size, 1);
    EXPECT_FALSE(b.LongLength());
    // Numbers count places in the file: the header is 1, so the first transaction, at i = 0, is 2.
    // ItemOffsets counts from 0 with the header first, hence i + 1 below.
    EXPECT_EQ(b.number, i + 2);
    EXPECT_EQ(b.offset, static_cast<long long>(rec.ItemOffsets()[i + 1]));
    const std::string item = vektest::EncodeFileItem(expected[i]);
    EXPECT_EQ(b.size, static_cast<long long>(item.size()));
    // The last 4 bytes of an item are the stored checksum itself and stay out of the sum.
    EXPECT_EQ(b.crc, vektest::Crc32(item.substr(0, item.size() - 4)));
  }
  EXPECT_FALSE(reader.Next(&b));
  EXPECT_EQ(reader.Damage(), nullptr);
  // The header outlives the blocks read after it.
  EXPECT_EQ(reader.HeaderBlock().payload, vektest::EncodeHeader());
}

// The first block decides whether there is a header: a transaction or an end marker there means
// none, while other bytes are taken as a header even when the layout is unknown. Later, a block
// ends the record when its text up to a NUL is the end word, or when it is 8 bytes long whatever
// they hold. Ending this way is not damage, and the blocks behind it are not given.
TEST_F(RecordReaderTest, EndAndHeaderRules) {
  const std::string t1 = vektest::EncodeTransaction(kOne);
  const std::string t2 = vektest::EncodeTransaction(kTwo);
  struct Case {
    const char* name;
    std::string file;
    bool header;
    std::vector<std::string> blocks;
  };
  const std::vector<Case> cases = {
      {"header only", RecordBuilder().Header().Bytes(), true, {}},
      {"no block at all", vektest::FileHeader(), false, {}},
      {"first block a transaction: no header",
       RecordBuilder().Block(t1).Block(t2).Bytes(), false, {t1, t2}},
      {"end marker first: nothing", RecordBuilder().Block("FINQWZ  ").Block(t1).Bytes(), false,
       {}},
      {"end marker ends the record",
       RecordBuilder().Header().Block(t1).Block("FINQWZ  ").Block(t2).Bytes(), true, {t1}},
      {"end-marker word up to a NUL",
       RecordBuilder().Header().Block(t1).Block(std::string("FINQWZ\0xyzw", 11)).Block(t2).Bytes(),
       true, {t1}},
      {"any block of 8 bytes ends it",
       RecordBuilder().Header().Block(t1).Block("12345678").Block(t2).Bytes(), true, {t1}},
      {"a header of any layout", RecordBuilder().HeaderBytes("not a header").Block(t1).Bytes(),
       true, {t1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = ReadAll(Write(c.file));
    ASSERT_EQ(r.opened, RecordReader::Opened::kYes);
    EXPECT_EQ(r.header, c.header);
    EXPECT_EQ(r.blocks, c.blocks);
    EXPECT_FALSE(r.damage.has_value());
    // Transaction numbers are places in the file.
    for (std::size_t i = 0; i < r.numbers.size(); ++i)
      EXPECT_EQ(r.numbers[i], i + (c.header ? 2 : 1));
  }
}

TEST_F(RecordReaderTest, DamageComesAfterEveryBlockBeforeIt) {
  const std::string t1 = vektest::EncodeTransaction(kOne);
  RecordBuilder good;
  good.Header().Transaction(kOne).Transaction(kTwo);
  const std::string bytes = good.Bytes();
  const long long third = static_cast<long long>(good.ItemOffsets()[2]);

  std::string flipped = bytes;
  // An item here starts with one code byte and one length byte, so + 5 hits the fourth payload
  // byte. Flipping a bit there keeps the framing intact and makes the checksum the one thing that
  // fails.
  flipped[static_cast<std::size_t>(third) + 5] ^= 0x20;  // a payload byte: CRC mismatch

  struct Case {
    const char* name;
    std::string file;
    RecordDamage::Kind kind;
    std::uint64_t block;
    long long offset;
    std::vector<std::string> blocks;
  };
  // The cut of 3 bytes falls inside the last checksum. Cutting at 20 leaves 12 bytes of the header
  // item, so the damage is in block 1 at offset 8. A stray byte at the end starts a fourth item,
  // which is reported as cut at the old end of the file.
  const std::vector<Case> cases = {
      {"cut in the third block", bytes.substr(0, bytes.size() - 3),
       RecordDamage::Kind::kTruncated, 3, third, {t1}},
      {"CRC mismatch in the third block", flipped, RecordDamage::Kind::kCorrupt, 3, third, {t1}},
      {"cut in the header block", bytes.substr(0, 20), RecordDamage::Kind::kTruncated, 1, 8, {}},
      {"stray byte after the last block", bytes + "\x01", RecordDamage::Kind::kTruncated, 4,
       static_cast<long long>(bytes.size()), {t1, vektest::EncodeTransaction(kTwo)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = ReadAll(Write(c.file));
    // Opening succeeds even when the header block itself is cut; the damage is found through
    // Damage, not through the result of Open.
    ASSERT_EQ(r.opened, RecordReader::Opened::kYes);
    EXPECT_EQ(r.blocks, c.blocks);
    ASSERT_TRUE(r.damage.has_value());
    EXPECT_EQ(r.damage->kind, c.kind);
    EXPECT_EQ(r.damage->block, c.block);
    EXPECT_EQ(r.damage->offset, c.offset);
    EXPECT_FALSE(r.damage->what.empty());
  }
}

TEST_F(RecordReaderTest, FilesThatAreNotRecords) {
  RecordReader reader;
  EXPECT_EQ(reader.Open((dir_ / "none.rec")), RecordReader::Opened::kMissing);
  EXPECT_FALSE(reader.Error().empty());
  // A missing file and a file of other content are told apart. An empty file exists, so it counts
  // as no record rather than as missing.
  EXPECT_EQ(reader.Open(Write("plain text, not a record")), RecordReader::Opened::kNotRecord);
  EXPECT_EQ(reader.Open(Write("")), RecordReader::Opened::kNotRecord);
  EXPECT_FALSE(reader.IsOpen());
  // The same reader opens a record after all that.
  ASSERT_EQ(reader.Open(Write(RecordBuilder().Header().Transaction(kOne).Bytes())),
            RecordReader::Opened::kYes);
  RecordBlock b;
  EXPECT_TRUE(reader.Next(&b));
  EXPECT_FALSE(reader.Next(&b));
}

// NextItem gives the raw sequence where Next gives the meaning: the header and end markers come
// out as items like the others, and reading goes on behind a marker.
TEST_F(RecordReaderTest, EveryItemInFileOrderForTheExactForms) {
  const std::string t1 = vektest::EncodeTransaction(kOne);
  const std::string t2 = vektest::EncodeTransaction(kTwo);
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> items;
  };
  const std::vector<Case> cases = {
      {"past an end marker",
       RecordBuilder().Header().Block(t1).Block("FINQWZ  ").Block(t2).Bytes(),
       {vektest::EncodeHeader(), t1, "FINQWZ  ", t2}},
      {"a first block that is a transaction", RecordBuilder().Block(t1).Block(t2).Bytes(), {t1, t2}},
      {"an end marker first", RecordBuilder().Block("FINQWZ  ").Block(t1).Bytes(),
       {"FINQWZ  ", t1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordReader reader;
    ASSERT_EQ(reader.Open(Write(c.file)), RecordReader::Opened::kYes);
    std::vector<std::string> items;
    RecordBlock b;
    std::uint64_t n = 0;
    while (reader.NextItem(&b)) {
      items.emplace_back(b.payload);
      // Numbers run from 1 without gaps, with header and markers counted.
      EXPECT_EQ(b.number, ++n);
    }
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(reader.Damage(), nullptr);
  }
}

TEST_F(RecordReaderTest, TwoThreadsReadTwoRecordsAtOnce) {
  RecordBuilder a, b;
  a.Header();
  // This first block is a transaction, so record b has no header, and with the loop below it holds
  // 301 transactions.
  b.Block(vektest::EncodeTransaction(kTwo));
  for (int i = 0; i < 300; ++i) {
    a.Transaction(kOne);
    b.Transaction(kTwo);
  }
  // Dropping 2 bytes cuts the checksum of b's last block, which leaves 300 whole blocks and then
  // damage, against 300 and a regular end for a.
  const std::string pa = Write(a.Bytes()), pb = Write(b.Bytes().substr(0, b.Bytes().size() - 2));
  // Both files are read alone first; state shared between readers would show as a difference from
  // these results in the rounds below.
  const Read alone_a = ReadAll(pa), alone_b = ReadAll(pb);
  for (int round = 0; round < 4; ++round) {
    Read ra, rb;
    // Each thread has its own reader and fills its own Read, and the results are compared after
    // both joins, so the test itself shares nothing that is being written.
    std::thread ta([&] { ra = ReadAll(pa); });
    std::thread tb([&] { rb = ReadAll(pb); });
    ta.join();
    tb.join();
    EXPECT_EQ(ra.blocks, alone_a.blocks);
    EXPECT_EQ(ra.offsets, alone_a.offsets);
    EXPECT_FALSE(ra.damage.has_value());
    EXPECT_EQ(rb.blocks, alone_b.blocks);
    ASSERT_TRUE(rb.damage.has_value());
    EXPECT_EQ(rb.damage->block, alone_b.damage->block);
  }
  EXPECT_EQ(alone_a.blocks.size(), 300u);
  EXPECT_EQ(alone_b.blocks.size(), 300u);
}

// Reading at offsets gives each block Next gives, where Next found it, for
// every record of the catalogue; windows of 0 and of the default size, and
// the size given or not, read the same.
TEST_F(RecordReaderTest, ReadingAtOffsetsGivesTheBlocksNextGives) {
  for (const vektest::Fixture& f : vektest::FixtureRecords()) {
    SCOPED_TRACE(f.name);
    const std::string path = Write(f.bytes);
    RecordReader sequential;
    ASSERT_EQ(sequential.Open(path), RecordReader::Opened::kYes);
    std::vector<RecordBlock> expected;
    // The payload bytes are kept apart from the blocks in expected, and the comparison below uses
    // these copies, so it does not rely on the payloads of earlier blocks after the reader has
    // moved on.
    std::vector<std::string> payloads;
    RecordBlock b;
    while (sequential.NextItem(&b)) {
      expected.push_back(b);
      payloads.emplace_back(b.payload);
    }
    for (const std::size_t window : {std::size_t{0}, vek::FileWindow::kDefaultWindow}) {
      for (const bool sized : {false, true}) {
        RecordReader at;
        ASSERT_EQ(at.OpenAt(path, window), RecordReader::Opened::kYes);
        EXPECT_EQ(at.FileSize(), static_cast<long long>(f.bytes.size()));
        // Runs along as the sum of the sizes from the end of the file header. Checking each
        // block's offset against it shows that the items follow one another without a gap.
        long long offset = 8;
        for (std::size_t i = 0; i < expected.size(); ++i) {
          const RecordBlock& e = expected[i];
          RecordBlock got;
          RecordDamage damage;
          // A size of 0 stands for "not given", and the reader must then find the extent from the
          // item itself; otherwise it gets the whole item's size, framing and checksum included.
          ASSERT_EQ(at.ReadBlockAt(e.offset, &got, &damage,
                                   sized ? static_cast<std::size_t>(e.size) : 0),
                    RecordReader::At::kBlock);
          EXPECT_EQ(got.offset, offset);
          EXPECT_EQ(got.size, e.size);
          EXPECT_EQ(got.code, e.code);
          EXPECT_EQ(got.length_size, e.length_size);
          EXPECT_EQ(got.crc, e.crc);
          EXPECT_EQ(got.payload, payloads[i]);
          EXPECT_EQ(at.ItemEndAt(e.offset), e.offset + e.size);
          offset += e.size;
        }
        RecordBlock got;
        RecordDamage damage;
        // After the last item the sum has reached the end of the file, which is a result of its
        // own and not damage.
        EXPECT_EQ(at.ReadBlockAt(offset, &got, &damage), RecordReader::At::kEnd);
      }
    }
  }
}

// Damage at an offset is a value with the kind and the words the
// sequential reading gives, and reading goes on at any other offset: behind
// a destroyed file header, after a damaged block, inside a payload.
TEST_F(RecordReaderTest, ReadingAtOffsetsGivesDamageAsAValueAndGoesOn) {
  RecordBuilder good;
  good.Header().Transaction(kOne).Transaction(kTwo);
  const std::string bytes = good.Bytes();
  const auto second = static_cast<long long>(good.ItemOffsets()[1]);
  const auto third = static_cast<long long>(good.ItemOffsets()[2]);
  const long long end = static_cast<long long>(bytes.size());

  std::string flipped = bytes;
  flipped[static_cast<std::size_t>(second) + 5] ^= 0x20;
  std::string empty = bytes;
  // The byte after the code is the length, so the item now claims an empty payload.
  empty[static_cast<std::size_t>(second) + 1] = 0;  // a length of 0
  std::string bad_length = bytes;
  // In a varint the high bit says that another byte follows. Five bytes of 0xff therefore give a
  // length that has not ended after five bytes.
  for (int i = 1; i <= 5; ++i) bad_length[static_cast<std::size_t>(second) + i] = '\xff';
  std::string no_magic = bytes;
  // Eight bytes replace eight, so the offsets taken from the good record still hold.
  no_magic.replace(0, 8, "garbage!");

  struct Case {
    const char* name;
    std::string file;
    long long at;
    RecordDamage::Kind kind;
    const char* what;
    int length_size;
  };
  // In these cases length_size is 1 when the file ends after a complete length, and 0 when the
  // length itself is cut or the item is corrupt. A cut at third + 6 keeps code, length and 4
  // payload bytes; a cut at third + 1 keeps the code alone.
  const std::vector<Case> cases = {
      {"CRC mismatch", flipped, second, RecordDamage::Kind::kCorrupt, "checksum mismatch", 0},
      {"empty block", empty, second, RecordDamage::Kind::kCorrupt, "empty block", 0},
      {"bad length", bad_length, second, RecordDamage::Kind::kCorrupt, "corrupt item length", 0},
      {"cut in the payload", bytes.substr(0, static_cast<std::size_t>(third) + 6), third,
       RecordDamage::Kind::kTruncated, "block cut by the end of the file", 1},
      {"cut in the checksum", bytes.substr(0, bytes.size() - 2), third,
       RecordDamage::Kind::kTruncated, "checksum cut by the end of the file", 1},
      {"cut in the item's length", bytes.substr(0, static_cast<std::size_t>(third) + 1), third,
       RecordDamage::Kind::kTruncated, "item header cut by the end of the file", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.file);
    // The sequential reading stops on the same damage in the same words.
    const Read r = ReadAll(path);
    ASSERT_TRUE(r.damage.has_value());
    RecordReader at;
    ASSERT_EQ(at.OpenAt(path, 0), RecordReader::Opened::kYes);
    RecordBlock b;
    RecordDamage d;
    ASSERT_EQ(at.ReadBlockAt(c.at, &b, &d), RecordReader::At::kDamage);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.kind, r.damage->kind);
    EXPECT_EQ(d.what, c.what);
    EXPECT_EQ(d.what, r.damage->what);
    EXPECT_EQ(d.offset, c.at);
    EXPECT_EQ(d.offset, r.damage->offset);
    // A read at an offset doesn't know how many blocks come before it, so the number stays 0 where
    // the sequential reading gives the place.
    EXPECT_EQ(d.block, 0u);
    EXPECT_EQ(d.length_size, c.length_size);
    // The block before the damage still reads.
    EXPECT_EQ(at.ReadBlockAt(8, &b, &d), RecordReader::At::kBlock);
  }

  // Behind a destroyed file header: the header block and the transactions.
  const std::string path = Write(no_magic);
  RecordReader sequential;
  // Open insists on the file header, OpenAt does not; that is what lets the blocks behind a
  // destroyed one be reached.
  EXPECT_EQ(sequential.Open(path), RecordReader::Opened::kNotRecord);
  RecordReader at;
  ASSERT_EQ(at.OpenAt(path, vek::FileWindow::kDefaultWindow), RecordReader::Opened::kYes);
  RecordBlock b;
  RecordDamage d;
  ASSERT_EQ(at.ReadBlockAt(8, &b, &d), RecordReader::At::kBlock);
  EXPECT_EQ(vek::ClassifyFirstBlock(b.payload), vek::FirstBlock::kHeader);
  ASSERT_EQ(at.ReadBlockAt(third, &b, &d), RecordReader::At::kBlock);
  EXPECT_EQ(b.payload, vektest::EncodeTransaction(kTwo));
  EXPECT_EQ(at.ItemEndAt(third), end);
  // Inside a payload nothing frames a block that holds.
  EXPECT_NE(at.ReadBlockAt(third + 3, &b, &d), RecordReader::At::kBlock);
  EXPECT_EQ(at.ReadBlockAt(end, &b, &d), RecordReader::At::kEnd);
  // No item starts at the end of the file. The answer 0 can't be mistaken for a real end, since an
  // item starts at 8 or later.
  EXPECT_EQ(at.ItemEndAt(end), 0);
  // A sequential reader reads nothing at offsets, nor one opened at
  // offsets in order.
  EXPECT_EQ(sequential.ReadBlockAt(8, &b, &d), RecordReader::At::kFailed);
  EXPECT_FALSE(at.Next(&b));
  EXPECT_FALSE(at.NextItem(&b));

  // The failed call also gives up the record that was open before, so the reader is closed
  // afterwards. A missing file is kNo here, where Open says kMissing.
  EXPECT_EQ(at.OpenAt((dir_ / "none.rec"), 0), RecordReader::Opened::kNo);
  EXPECT_FALSE(at.Error().empty());
  EXPECT_FALSE(at.IsOpen());
}

// ParseRecordHeader takes a block of any length and fills what the bytes reach: "QUILVER" gives a
// short vendor and leaves the rest empty. version_byte is the raw byte, or -1 when the block ends
// before it, while version is 0 for both a missing byte and a letter. An unknown version does not
// stop the date: after 'x' the length "05" takes "abcde" from "abcdefgh". Version 1 is known but
// has no date.
TEST(ParseRecordHeaderTest, CutsAnyFirstBlockIntoFields) {
  vektest::HeaderFields v1;
  v1.version = "1";
  vektest::HeaderFields ten;
  ten.date_length = "0a";
  vektest::HeaderFields nul;
  nul.tool = std::string("RE\0ORD", 6);
  struct Case {
    const char* name;
    std::string block;
    std::string vendor, tool;
    int version_byte, version;
    std::string date;
    bool known;
  };
  const std::vector<Case> cases = {
      {"standard", vektest::EncodeHeader(), "QUILVERANTHOMIXEL", "RECORD", '2', 2,
       "05/03/2021 14:07:09", true},
      {"version 1 has no date", vektest::EncodeHeader(v1), "QUILVERANTHOMIXEL", "RECORD", '1', 1,
       "", true},
      {"date length 0a", vektest::EncodeHeader(ten), "QUILVERANTHOMIXEL", "RECORD", '2', 2,
       "05/03/2021", true},
      {"a field up to its NUL", vektest::EncodeHeader(nul), "QUILVERANTHOMIXEL", "RE", '2', 2,
       "05/03/2021 14:07:09", true},
      {"cut in the vendor", "QUILVER", "QUILVER", "", -1, 0, "", false},
      {"empty", "", "", "", -1, 0, "", false},
      {"a letter as version", "QUILVERANTHOMIXELRECORDx05abcdefgh", "QUILVERANTHOMIXEL",
       "RECORD", 'x', 0, "abcde", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const vek::RecordHeader h = vek::ParseRecordHeader(c.block);
    EXPECT_EQ(h.raw, c.block);
    EXPECT_EQ(h.vendor, c.vendor);
    EXPECT_EQ(h.tool, c.tool);
    EXPECT_EQ(h.version_byte, c.version_byte);
    EXPECT_EQ(h.version, c.version);
    EXPECT_EQ(h.date, c.date);
    EXPECT_EQ(h.KnownVersion(), c.known);
  }
}

}  // namespace
