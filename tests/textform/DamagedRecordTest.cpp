// Records that are damaged or not records at all: the dump prints what
// comes before the damage as a complete document, says where the damage is,
// and exits 3; no input makes it crash, hang or read out of bounds.
#include <gtest/gtest.h>

#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"
#include "tests/support/Fixtures.h"
#include "tests/textform/TextFormRun.h"
#include "textform/RecordDumper.h"

namespace vektest {
namespace {

RecordBuilder ThreeTransactions() {
  RecordBuilder r;
  r.Header()
      .Transaction({{"I1", "P", "E", {IntItem(1)}}})
      .Transaction({{"I2", "P", "E", {IntItem(2)}}})
      .Transaction({{"I3", "P", "E", {IntItem(3)}}});
  return r;
}

TEST(DamagedRecord, CutFileShowsTheBlocksBeforeTheCut) {
  ScratchDir dir;
  const RecordBuilder whole = ThreeTransactions();
  const std::size_t third = whole.ItemOffsets().at(3);
  WriteFile(dir / "cut.rec", whole.Bytes().substr(0, third + 5));

  RunResult dump = DumpRecordFile(dir / "cut.rec");
  EXPECT_EQ(dump.status, 3);
  EXPECT_EQ(dump.err, "vekrec dump: " + (dir / "cut.rec") + ": damaged at block 4, byte offset " +
                          std::to_string(third) +
                          ": block cut by the end of the file; the text shows the blocks "
                          "before it\n");
  EXPECT_NE(dump.out.find("ID=\"I2\""), std::string::npos);
  EXPECT_EQ(dump.out.find("ID=\"I3\""), std::string::npos);
  WriteFile(dir / "cut.xml", dump.out);
  EXPECT_EQ(XmllintFile(dir / "cut.xml", TextFormSchema()).status, 0) << dump.out;

  // Compiled again, the text gives the record as it stood before the damage.
  RunResult build = BuildRecordFile(dir / "cut.xml", dir / "repaired.rec");
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(ReadFile(dir / "repaired.rec"), whole.Bytes().substr(0, third));
}

TEST(DamagedRecord, ChecksumMismatchIsNamed) {
  ScratchDir dir;
  const RecordBuilder whole = ThreeTransactions();
  std::string bytes = whole.Bytes();
  const std::size_t second = whole.ItemOffsets().at(2);
  bytes[whole.ItemOffsets().at(3) - 1] ^= 0x01;  // last CRC byte of block 3
  WriteFile(dir / "flip.rec", bytes);
  RunResult dump = DumpRecordFile(dir / "flip.rec");
  EXPECT_EQ(dump.status, 3);
  EXPECT_EQ(dump.err, "vekrec dump: " + (dir / "flip.rec") + ": damaged at block 3, byte offset " +
                          std::to_string(second) +
                          ": checksum mismatch; the text shows the blocks before it\n");
  EXPECT_NE(dump.out.find("ID=\"I1\""), std::string::npos);
  EXPECT_EQ(dump.out.find("ID=\"I2\""), std::string::npos);
}

TEST(DamagedRecord, FilesThatAreNotRecords) {
  ScratchDir dir;
  WriteFile(dir / "text.rec", "<Record/>\n");
  RunResult text = DumpRecordFile(dir / "text.rec");
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err, "vekrec dump: " + (dir / "text.rec") + ": is not a record file (it begins with "
            "3C 52 65 63 6F 72 64 2F (<Record/); a record begins with 56 45 4B 4D 53 48 01 4C (VEKMSH.L))\n");

  RunResult missing = DumpRecordFile(dir / "missing.rec");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "vekrec dump: " + (dir / "missing.rec") + ": no such file or folder\n");
}

// A block length in a longer form than the shortest is read without
// damage; the dump keeps its width, so the text compiles into the file it
// was dumped from, and says nothing on standard error.
TEST(DamagedRecord, LongFormBlockLengthIsKept) {
  ScratchDir dir;
  const std::string block = EncodeTransaction({{"I1", "P", "E", {}}});
  ASSERT_LT(block.size(), 0x80u);
  RecordBuilder long_form;
  long_form.Header().Raw(FileItem(1, block, 2));  // one byte would do
  WriteFile(dir / "long.rec", long_form.Bytes());

  RunResult dump = DumpRecordFile(dir / "long.rec");
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.err, "");
  EXPECT_EQ(dump.out.substr(dump.out.find("<Interactions>")),
            "<Interactions>\n"
            "  <Transaction LengthSize=\"2\">\n"
            "    <Interaction\n"
            "      ID=\"I1\"\n"
            "      Path=\"P\"\n"
            "      Event=\"E\">\n"
            "      <Datas>\n"
            "      </Datas>\n"
            "    </Interaction>\n"
            "    <End ID=\"CEOB\"/>\n"
            "  </Transaction>\n"
            "</Interactions>\n"
            "</Record>\n");
  WriteFile(dir / "long.xml", dump.out);
  ASSERT_EQ(BuildRecordFile(dir / "long.xml", dir / "again.rec").status, 0);
  EXPECT_EQ(ReadFile(dir / "again.rec"), long_form.Bytes());

  // Without the attribute, the same text gives the shortest form.
  std::string plain = dump.out;
  plain.erase(plain.find(" LengthSize=\"2\""), 15);
  WriteFile(dir / "plain.xml", plain);
  ASSERT_EQ(BuildRecordFile(dir / "plain.xml", dir / "short.rec").status, 0);
  EXPECT_EQ(ReadFile(dir / "short.rec"),
            RecordBuilder().Header().Transaction({{"I1", "P", "E", {}}}).Bytes());
}

// In process, over every prefix of every fixture and with every byte of a
// few of them flipped: the dump ends (done, damaged or refused), and what it
// printed is always a well-formed document.
std::string DumpToString(const std::string& path, vek::textform::DumpResult* result) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&data, &size);
  *result = vek::textform::DumpRecord(path.c_str(), out);
  std::fclose(out);
  std::string text(data, size);
  std::free(data);
  return text;
}

bool WellFormed(const std::string& text) {
  XML_Parser p = XML_ParserCreate(nullptr);
  const bool ok = XML_Parse(p, text.data(), static_cast<int>(text.size()), XML_TRUE) ==
                  XML_STATUS_OK;
  XML_ParserFree(p);
  return ok;
}

void ExpectSoundDump(const std::string& path, const std::string& what) {
  vek::textform::DumpResult r;
  const std::string text = DumpToString(path, &r);
  if (r.status == vek::textform::DumpResult::kCannotRead) {
    EXPECT_EQ(text, "") << what;
  } else {
    EXPECT_TRUE(WellFormed(text)) << what << "\n" << text;
  }
}

TEST(DamagedRecord, EveryPrefixAndEveryFlippedByte) {
  ScratchDir dir;
  const std::string path = dir / "r.rec";
  for (const Fixture& f : FixtureRecords()) {
    for (std::size_t n = 0; n < f.bytes.size(); ++n) {
      WriteFile(path, f.bytes.substr(0, n));
      ExpectSoundDump(path, std::string(f.name) + " cut at " + std::to_string(n));
    }
  }
  for (const Fixture& f : FixtureRecords()) {
    const std::string name = f.name;
    if (name != "EveryType" && name != "Transactions" && name != "RawBlocsAndBlocks") continue;
    for (std::size_t i = 0; i < f.bytes.size(); ++i) {
      for (unsigned char mask : {0x01, 0xFF}) {
        std::string bytes = f.bytes;
        bytes[i] = static_cast<char>(bytes[i] ^ mask);
        WriteFile(path, bytes);
        ExpectSoundDump(path, name + " flipped at " + std::to_string(i));
      }
    }
  }
}

}  // namespace
}  // namespace vektest
