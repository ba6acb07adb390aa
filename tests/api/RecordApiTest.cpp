// The record API (vek/RecordReader.h, vek/RecordWriter.h) against the
// program: every record of the fixture catalogue, generated records and
// damaged ones read through the API give what `vekrec dump --json` gives
// (the same bytes of every text and item, the same damage block and
// offset); written back through the API they give the source's bytes; the
// writer publishes only at Commit and never over a file; two threads read
// two records at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/FuzzTargets.h"
#include "tests/suite/SuiteRun.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Programs.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"
#include "api/ChunkBytes.h"
#include "vek/RecordReader.h"
#include "vek/RecordView.h"
#include "vek/RecordWriter.h"

namespace vektest {
namespace {

using Json = nlohmann::json;

std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

std::string LittleEndian(std::uint64_t v, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  return out;
}

// What a record is, line by line, every text and value as its bytes in
// hexadecimal: the same for the dump and for the API where both see the
// same record.
struct Reading {
  std::vector<Json> lines;
  bool damaged = false;
  std::uint64_t block = 0, offset = 0;
};

// The bytes of a text member of a dump line ("path", or "path_hex").
std::string TextOf(const Json& line, const std::string& key) {
  if (line.contains(key + "_hex")) return line[key + "_hex"].get<std::string>();
  return Hex(line.at(key).get<std::string>());
}

// A dump's data item as [code, bytes].
Json ItemOf(const Json& item) {
  static const std::vector<std::string> names = {"CHAR",  "SHORT",  "INT",   "LONG",
                                                 "UNSIGNED", "FLOAT", "DOUBLE", "UCHAR",
                                                 "USHORT", "ULONG"};
  const std::string type = item.at("type");
  int code = item.value("code", 0);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == type) code = static_cast<int>(i) + 1;
  if (item.contains("hex")) return Json::array({code, item["hex"]});
  const Json& v = item.at("value");
  std::string bytes;
  switch (code) {
    case 1:
      bytes = v.get<std::string>();
      break;
    case 2:
    case 9:
      bytes = LittleEndian(static_cast<std::uint64_t>(v.get<std::int64_t>()), 2);
      break;
    case 6: {
      const float f = v.is_string() ? -0.0f : static_cast<float>(v.get<double>());
      std::uint32_t bits;
      std::memcpy(&bits, &f, 4);
      bytes = LittleEndian(bits, 4);
      break;
    }
    case 7: {
      const double d = v.is_string() ? -0.0 : v.get<double>();
      std::uint64_t bits;
      std::memcpy(&bits, &d, 8);
      bytes = LittleEndian(bits, 8);
      break;
    }
    default:
      bytes = LittleEndian(static_cast<std::uint64_t>(v.get<std::int64_t>()), 4);
  }
  return Json::array({code, Hex(bytes)});
}

std::string Frame() { return "/" + std::string(50, ' ') + "/"; }

Reading ReadWithDump(const std::string& path) {
  const RunResult r = RunVekrec({"dump", "--json", path});
  Reading reading;
  EXPECT_TRUE(r.status == 0 || r.status == 3) << r.err;
  std::smatch m;
  if (std::regex_search(r.err, m, std::regex("damaged at block ([0-9]+), byte offset ([0-9]+)"))) {
    reading.damaged = true;
    reading.block = std::stoull(m[1]);
    reading.offset = std::stoull(m[2]);
  }
  for (const std::string& text : Lines(r.out)) {
    const Json line = Json::parse(text);
    const std::string kind = line.at("kind");
    const std::uint64_t n = line.value("transaction", std::uint64_t{0});
    Json out = {{"kind", kind}};
    if (kind == "header") {
      if (line.value("absent", false)) {
        out["absent"] = true;
      } else if (line.contains("hex")) {
        out["raw"] = line["hex"];
        out["code"] = line.value("code", 1);
        out["length_size"] = line.value("length_size", 0);
      } else {
        const std::string version = line.at("version");
        std::string block = std::string(line.at("vendor")) + std::string(line.at("tool")) + version;
        if (version != "1") {
          const std::string date = line.at("date");
          char len[3];
          std::snprintf(len, sizeof len, "%02x", static_cast<unsigned>(date.size()));
          block += len + date;
        }
        out["raw"] = Hex(block + Frame());
        out["code"] = 1;
        out["length_size"] = line.value("length_size", 0);
      }
    } else if (kind == "interaction") {
      out["transaction"] = n;
      out["ident"] = TextOf(line, "ident");
      out["path"] = TextOf(line, "path");
      out["event"] = TextOf(line, "event");
      out["data"] = Json::array();
      for (const Json& item : line.at("data")) out["data"].push_back(ItemOf(item));
    } else if (kind == "transaction") {
      out["transaction"] = n;
      out["length_size"] = line.value("length_size", 0);
    } else if (kind == "end") {
      out["transaction"] = n;
      out["ident"] = TextOf(line, "ident");
    } else {  // bloc, block
      out["transaction"] = n;
      out["code"] = line.value("code", 1);
      out["hex"] = line.at("hex");
      if (kind == "block") out["length_size"] = line.value("length_size", 0);
    }
    reading.lines.push_back(out);
  }
  return reading;
}

Json InteractionLine(const vek::Interaction& i) {
  Json out = {{"kind", "interaction"}, {"transaction", i.transaction}, {"ident", Hex(i.ident)},
              {"path", Hex(i.path)}, {"event", Hex(i.event)}, {"data", Json::array()}};
  int num = 0;
  for (const vek::Item& item : i.data) {
    EXPECT_EQ(item.num, ++num);
    out["data"].push_back(Json::array({item.code, Hex(item.bytes)}));
  }
  return out;
}

Reading ReadWithApi(const std::string& path) {
  Reading reading;
  vek::RecordReader reader = vek::RecordReader::Open(path);
  EXPECT_TRUE(reader.ok()) << reader.status().message();
  const vek::Header& h = reader.header();
  if (h.absent)
    reading.lines.push_back({{"kind", "header"}, {"absent", true}});
  else
    reading.lines.push_back({{"kind", "header"}, {"raw", Hex(h.raw)}, {"code", h.code},
                             {"length_size", h.length_size}});
  for (const vek::Transaction& t : reader) {
    switch (t.form) {
      case vek::Transaction::Form::kPlain:
        for (const vek::Interaction& i : t.interactions) reading.lines.push_back(InteractionLine(i));
        break;
      case vek::Transaction::Form::kListed:
        reading.lines.push_back(
            {{"kind", "transaction"}, {"transaction", t.number}, {"length_size", t.length_size}});
        for (const vek::Bloc& b : t.blocs) {
          if (b.kind == vek::Bloc::Kind::kInteraction)
            reading.lines.push_back(InteractionLine(t.interactions.at(b.interaction)));
          else if (b.kind == vek::Bloc::Kind::kEnd)
            reading.lines.push_back(
                {{"kind", "end"}, {"transaction", t.number}, {"ident", Hex(b.bytes)}});
          else
            reading.lines.push_back({{"kind", "bloc"}, {"transaction", t.number},
                                     {"code", b.code}, {"hex", Hex(b.bytes)}});
        }
        break;
      case vek::Transaction::Form::kBlock:
        reading.lines.push_back({{"kind", "block"}, {"transaction", t.number}, {"code", t.code},
                                 {"hex", Hex(t.block)}, {"length_size", t.length_size}});
        break;
    }
  }
  if (reader.damage()) {
    reading.damaged = true;
    reading.block = reader.damage()->block;
    reading.offset = reader.damage()->offset;
    EXPECT_FALSE(reader.damage()->what.empty());
  }
  return reading;
}

void ExpectSameReading(const std::string& path) {
  const Reading dump = ReadWithDump(path);
  const Reading api = ReadWithApi(path);
  ASSERT_EQ(api.lines.size(), dump.lines.size());
  for (std::size_t i = 0; i < api.lines.size(); ++i)
    EXPECT_EQ(api.lines[i], dump.lines[i]) << "line " << i + 1;
  EXPECT_EQ(api.damaged, dump.damaged);
  EXPECT_EQ(api.block, dump.block);
  EXPECT_EQ(api.offset, dump.offset);
}

// Reads path through the API and writes every transaction to copy.
vek::Status CopyWithApi(const std::string& path, const std::string& copy) {
  vek::RecordReader reader = vek::RecordReader::Open(path);
  if (!reader.ok()) return reader.status();
  vek::RecordWriter writer = vek::RecordWriter::Create(copy, reader.header());
  if (!writer.ok()) return writer.status();
  for (const vek::Transaction& t : reader) {
    vek::Status s = writer.Add(t);
    if (!s.ok()) return s;
  }
  return writer.Commit();
}

// The bytes of the record the API can read: all of it, or what stands
// before its damage.
std::string ReadablePart(const std::string& path) {
  const std::string bytes = ReadFile(path);
  vek::RecordReader reader = vek::RecordReader::Open(path);
  for (const vek::Transaction& t : reader) (void)t;
  return reader.damage() ? bytes.substr(0, reader.damage()->offset) : bytes;
}

void ExpectSameCopy(const std::string& path, const ScratchDir& dir) {
  const std::string copy = dir / "copy.rec";
  std::remove(copy.c_str());
  const vek::Status s = CopyWithApi(path, copy);
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(Hex(ReadFile(copy)), Hex(ReadablePart(path)));
}

// Damaged forms of a record: cut inside its last block, a flipped byte in
// the middle (a checksum mismatch), a block length cut by the end.
std::vector<std::pair<std::string, std::string>> Damaged(const std::string& bytes) {
  std::vector<std::pair<std::string, std::string>> out;
  if (bytes.size() > 12) {
    out.push_back({"cut", bytes.substr(0, bytes.size() - 3)});
    std::string flipped = bytes;
    flipped[8 + (bytes.size() - 8) / 2] ^= 0x20;
    out.push_back({"flipped", flipped});
    out.push_back({"cut length", bytes + std::string("\x01\x85", 2)});
  }
  return out;
}

TEST(RecordApi, ReadsEveryFixtureAsTheDumpDoesAndWritesItBack) {
  ScratchDir dir;
  for (const Fixture& f : FixtureRecords()) {
    SCOPED_TRACE(f.name);
    const std::string path = dir / (std::string(f.name) + ".rec");
    WriteFile(path, f.bytes);
    ExpectSameReading(path);
    ExpectSameCopy(path, dir);
    for (const auto& [how, bytes] : Damaged(f.bytes)) {
      SCOPED_TRACE(how);
      const std::string hurt = dir / (std::string(f.name) + "-hurt.rec");
      WriteFile(hurt, bytes);
      ExpectSameReading(hurt);
      ExpectSameCopy(hurt, dir);
    }
  }
}

TEST(RecordApi, ReadsGeneratedRecordsAsTheDumpDoesAndWritesThemBack) {
  const std::string gen = BuildPath("bench/gen/vek-recgen");
  if (!PathExists(gen)) GTEST_SKIP() << "vek-recgen is not built here (VEK_BUILD_BENCH is off)";
  ScratchDir dir;
  for (const char* seed : {"1", "7", "23"}) {
    SCOPED_TRACE(seed);
    const std::string path = dir / (std::string("gen") + seed + ".rec");
    const RunResult made = RunProgram({gen, "record", "--interactions", "3000", "--perturb", "50",
                                       "--seed", seed, "--out", path});
    ASSERT_EQ(made.status, 0) << made.err;
    ExpectSameReading(path);
    ExpectSameCopy(path, dir);
    const std::string bytes = ReadFile(path);
    const std::string hurt = dir / (std::string("gen") + seed + "-hurt.rec");
    WriteFile(hurt, bytes.substr(0, bytes.size() * 2 / 3));
    ExpectSameReading(hurt);
    ExpectSameCopy(hurt, dir);
  }
}

// Damage is met where reading stops, after every transaction before it.
TEST(RecordApi, DamageComesAfterEveryTransactionBeforeIt) {
  ScratchDir dir;
  RecordBuilder rec;
  rec.Header().Transaction({{"I1", "A", "E", {IntItem(1)}}}).Transaction({{"I2", "B", "E", {}}});
  const std::size_t third = rec.Bytes().size();
  rec.Transaction({{"I3", "C", "E", {}}});
  std::string bytes = rec.Bytes();
  bytes[bytes.size() - 1] ^= 1;  // the last block's checksum
  WriteFile(dir / "hurt.rec", bytes);
  vek::RecordReader reader = vek::RecordReader::Open(dir / "hurt.rec");
  std::vector<std::string> idents;
  for (const vek::Transaction& t : reader) {
    EXPECT_FALSE(reader.damage());
    for (const vek::Interaction& i : t.interactions) idents.push_back(i.ident);
  }
  EXPECT_EQ(idents, (std::vector<std::string>{"I1", "I2"}));
  ASSERT_TRUE(reader.damage());
  EXPECT_EQ(reader.damage()->block, 4u);
  EXPECT_EQ(reader.damage()->offset, third);
  EXPECT_EQ(reader.damage()->kind, vek::Damage::Kind::kCorrupt);
  vek::Transaction t;
  EXPECT_FALSE(reader.Next(&t));  // and stays there
}

TEST(RecordApi, OpenSaysWhyARecordCannotBeRead) {
  ScratchDir dir;
  WriteFile(dir / "text.rec", "not a record at all");
  const struct {
    std::string path;
    vek::Status::Code code;
  } cases[] = {{dir / "missing.rec", vek::Status::Code::kNotFound},
               {dir / "text.rec", vek::Status::Code::kNotARecord},
               {dir.path(), vek::Status::Code::kIoError}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    vek::RecordReader reader = vek::RecordReader::Open(c.path);
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.status().code(), c.code);
    EXPECT_NE(reader.status().message().find(c.path), std::string::npos);
    EXPECT_EQ(reader.begin(), reader.end());
  }
}

TEST(RecordApi, WriterPublishesOnlyAtCommitAndNeverOverAFile) {
  ScratchDir dir;
  const std::string path = dir / "new.rec";
  vek::Transaction t;
  t.interactions.push_back({0, "B1", "Main/OK", "Activate", {vek::Item::Text("yes")}});
  {
    vek::RecordWriter w = vek::RecordWriter::Create(path, vek::Header::Default());
    ASSERT_TRUE(w.ok()) << w.status().message();
    ASSERT_TRUE(w.Add(t).ok());
  }  // destroyed without Commit
  EXPECT_TRUE(ListDir(dir.path()).empty());
  {
    vek::RecordWriter w = vek::RecordWriter::Create(path, vek::Header::Default());
    ASSERT_TRUE(w.Add(t).ok());
    EXPECT_FALSE(PathExists(path));
    ASSERT_TRUE(w.Commit().ok());
  }
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"new.rec"});
  const std::string before = ReadFile(path);
  vek::RecordWriter again = vek::RecordWriter::Create(path, vek::Header::Default());
  EXPECT_EQ(again.status().code(), vek::Status::Code::kExists);
  EXPECT_FALSE(again.Add(t).ok());
  EXPECT_FALSE(again.Commit().ok());
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"new.rec"});
  // What was written is what the tools read.
  const RunResult grep = RunVekrec({"grep", "--path", "Main/OK", path});
  EXPECT_EQ(grep.status, 0) << grep.err;
  EXPECT_NE(grep.out.find("B1"), std::string::npos) << grep.out;
}

TEST(RecordApi, WriterRefusesWhatItCannotWriteAndLeavesNothing) {
  ScratchDir dir;
  vek::Header long_vendor = vek::Header::Default();
  long_vendor.vendor = std::string(18, 'V');
  vek::Header bad_version = vek::Header::Default();
  bad_version.version = "22";
  vek::Header dated_v1 = vek::Header::Default();
  dated_v1.version = "1";
  for (const vek::Header& h : {long_vendor, bad_version, dated_v1}) {
    vek::RecordWriter w = vek::RecordWriter::Create(dir / "h.rec", h);
    EXPECT_EQ(w.status().code(), vek::Status::Code::kInvalid);
  }
  vek::Transaction bad_bloc;
  bad_bloc.form = vek::Transaction::Form::kListed;
  bad_bloc.blocs.push_back({vek::Bloc::Kind::kInteraction, 3, "", 1});
  vek::Transaction short_length;
  short_length.interactions.push_back({0, "I", std::string(300, 'p'), "E", {}});
  short_length.length_size = 1;
  vek::Transaction empty_block;
  empty_block.form = vek::Transaction::Form::kBlock;
  for (const vek::Transaction& t : {bad_bloc, short_length, empty_block}) {
    vek::RecordWriter w = vek::RecordWriter::Create(dir / "t.rec", vek::Header::Default());
    EXPECT_EQ(w.Add(t).code(), vek::Status::Code::kInvalid);
    EXPECT_FALSE(w.Commit().ok());
  }
  EXPECT_TRUE(ListDir(dir.path()).empty());
}

TEST(RecordApi, ItemsFromValuesKeepTheirRangeAndBytes) {
  EXPECT_EQ(vek::Item::Integer(vek::kShort, -2)->bytes, std::string("\xFE\xFF", 2));
  EXPECT_EQ(vek::Item::Integer(vek::kULong, 4294967295)->Integer(), 4294967295);
  EXPECT_FALSE(vek::Item::Integer(vek::kShort, 32768));
  EXPECT_FALSE(vek::Item::Integer(vek::kUnsigned, -1));
  EXPECT_FALSE(vek::Item::Integer(vek::kFloat, 1));
  EXPECT_FALSE(vek::Item::Real(vek::kFloat, 1e300));
  EXPECT_EQ(vek::Item::Real(vek::kFloat, 0.125)->Real(), 0.125);
  EXPECT_EQ(vek::Item::Real(vek::kDouble, -0.0)->bytes, std::string("\0\0\0\0\0\0\0\x80", 8));
  const vek::Item odd{vek::kInt, std::string("\x0C\0\0", 3)};
  EXPECT_EQ(odd.kind(), vek::Item::Kind::kBytes);  // not the type's width
  EXPECT_EQ((vek::Item{11, "x"}).TypeName(), "???");
  EXPECT_EQ(vek::Item::CodeOf("UCHAR"), vek::kUChar);
}

// Everything a reader gives of a record, every field of every transaction
// and the damage, in one text: what one reader gives, another must give.
std::string Everything(vek::RecordReader reader, std::size_t stop_after = SIZE_MAX) {
  std::string out;
  auto add = [&](std::string_view field) {
    out += Hex(field);
    out += ' ';
  };
  std::size_t seen = 0;
  for (const vek::Transaction& t : reader) {
    out += "T" + std::to_string(t.number) + " " + std::to_string(static_cast<int>(t.form)) + " " +
           std::to_string(t.code) + " " + std::to_string(t.length_size) + " ";
    add(t.block);
    for (const vek::Interaction& i : t.interactions) {
      out += "\n I" + std::to_string(i.transaction) + " ";
      add(i.ident);
      add(i.path);
      add(i.event);
      for (const vek::Item& item : i.data) {
        out += std::to_string(item.num) + ":" + std::to_string(item.code) + "=";
        add(item.bytes);
      }
    }
    for (const vek::Bloc& b : t.blocs) {
      out += "\n B" + std::to_string(static_cast<int>(b.kind)) + " " +
             std::to_string(b.interaction) + " " + std::to_string(b.code) + " ";
      add(b.bytes);
    }
    out += "\n";
    if (++seen == stop_after) return out;
  }
  if (const std::optional<vek::Damage>& d = reader.damage())
    out += "damage " + std::to_string(d->block) + " " + std::to_string(d->offset) + " " +
           std::to_string(static_cast<int>(d->kind)) + " " + d->what + "\n";
  return out;
}

vek::RecordReader OpenIn(const std::string& path, unsigned threads) {
  vek::RecordReader::Options options;
  options.threads = threads;
  return vek::RecordReader::Open(path, options);
}

// Read ahead in threads, a record gives what it gives read in the calling
// thread alone: the same transactions in the same order, the same damage
// after the same last transaction, whatever the number of threads and
// wherever the batches of the read-ahead begin and end.
TEST(RecordApi, ReadsAheadInThreadsAsInOne) {
  ScratchDir dir;
  std::vector<std::pair<std::string, std::string>> records;  // name, bytes
  for (const Fixture& f : FixtureRecords()) {
    records.push_back({f.name, f.bytes});
    for (const auto& [how, bytes] : Damaged(f.bytes)) records.push_back({f.name + (" " + how), bytes});
  }
  const std::string gen = BuildPath("bench/gen/vek-recgen");
  if (PathExists(gen)) {
    // Odd forms among the transactions, and enough of them for many
    // batches; and one of 6 MB, left to the reader.
    const std::string path = dir / "gen.rec";
    const RunResult made = RunProgram({gen, "record", "--interactions", "30000", "--perturb", "50",
                                       "--seed", "5", "--out", path});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string bytes = ReadFile(path);
    records.push_back({"generated", bytes});
    records.push_back({"generated cut", bytes.substr(0, bytes.size() * 2 / 3)});
    std::string flipped = bytes;
    flipped[flipped.size() * 3 / 4] ^= 0x20;
    records.push_back({"generated flipped", flipped});
    // Read ahead, a record of many batches gives what the dump gives.
    const std::string large = dir / "large.rec";
    ASSERT_EQ(RunProgram({gen, "record", "--size", "6", "--seed", "2", "--out", large}).status, 0);
    EXPECT_EQ(Everything(OpenIn(large, 3)), Everything(OpenIn(large, 1)));
    const Reading dump = ReadWithDump(large);
    Reading ahead;
    {
      vek::RecordReader reader = OpenIn(large, 5);
      ahead.lines.push_back({{"kind", "header"}, {"raw", Hex(reader.header().raw)},
                             {"code", reader.header().code},
                             {"length_size", reader.header().length_size}});
      for (const vek::Transaction& t : reader)
        for (const vek::Interaction& i : t.interactions) ahead.lines.push_back(InteractionLine(i));
    }
    EXPECT_EQ(ahead.lines, dump.lines);
  }
  for (const auto& [name, bytes] : records) {
    SCOPED_TRACE(name);
    const std::string path = dir / "record.rec";
    WriteFile(path, bytes);
    const std::string alone = Everything(OpenIn(path, 1));
    EXPECT_EQ(alone, Everything(vek::RecordReader::Open(path)));
    for (unsigned threads : {2u, 3u, 5u}) {
      SCOPED_TRACE(threads);
      EXPECT_EQ(Everything(OpenIn(path, threads)), alone);
    }
    // A reader let go part way stops its threads and leaves the file.
    EXPECT_EQ(Everything(OpenIn(path, 4), 2), Everything(OpenIn(path, 1), 2));
  }
}

// Everything() of a reader's views, read from the views themselves (the
// values they see, and what a transaction of another form carries in its
// full values): the same text for the same record.
std::string EverythingOfViews(vek::RecordReader reader) {
  std::string out;
  auto add = [&](std::string_view field) {
    out += Hex(field);
    out += ' ';
  };
  for (const vek::TransactionView& t : reader.views()) {
    const vek::Transaction plain;
    const vek::Transaction& full = t.full != nullptr ? *t.full : plain;
    EXPECT_EQ(t.full == nullptr, t.form == vek::Transaction::Form::kPlain);
    out += "T" + std::to_string(t.number) + " " + std::to_string(static_cast<int>(t.form)) + " " +
           std::to_string(full.code) + " " + std::to_string(full.length_size) + " ";
    add(full.block);
    for (const vek::InteractionView& i : t.interactions) {
      out += "\n I" + std::to_string(t.number) + " ";
      add(i.ident);
      add(i.path);
      add(i.event);
      std::size_t n = 0;
      for (const vek::ItemView& item : i.data) {
        EXPECT_EQ(item.bytes, i.data[n].bytes);
        out += std::to_string(item.num) + ":" + std::to_string(item.code) + "=";
        add(item.bytes);
        ++n;
      }
      EXPECT_EQ(n, i.data.size());
    }
    for (const vek::Bloc& b : full.blocs) {
      out += "\n B" + std::to_string(static_cast<int>(b.kind)) + " " +
             std::to_string(b.interaction) + " " + std::to_string(b.code) + " ";
      add(b.bytes);
    }
    out += "\n";
  }
  EXPECT_TRUE(reader.ok()) << reader.status().message();
  if (const std::optional<vek::Damage>& d = reader.damage())
    out += "damage " + std::to_string(d->block) + " " + std::to_string(d->offset) + " " +
           std::to_string(static_cast<int>(d->kind)) + " " + d->what + "\n";
  return out;
}

// What a reader gives, taken by views turned into values (ToTransaction).
std::string ValuesOfViews(vek::RecordReader reader) {
  RecordBuilder none;
  std::string out;
  ScratchDir dir;
  vek::RecordWriter writer = vek::RecordWriter::Create(dir / "copy.rec", reader.header());
  for (const vek::TransactionView& t : reader.views()) {
    const vek::Transaction v = t.ToTransaction();
    EXPECT_TRUE(writer.Add(v).ok());
  }
  EXPECT_TRUE(writer.Commit().ok());
  out = ReadFile(dir / "copy.rec");
  if (reader.damage()) out += "damage " + std::to_string(reader.damage()->offset);
  return out;
}

// Two threads read two records at once, each as one thread alone does, by
// values and by views (each reader with workers of its own).
TEST(RecordApi, TwoThreadsReadTwoRecordsAtOnce) {
  ScratchDir dir;
  std::vector<std::string> paths;
  for (int r = 0; r < 2; ++r) {
    RecordBuilder rec;
    rec.Header();
    for (int t = 0; t < 2000; ++t)
      rec.Transaction({{"I" + std::to_string(t), "Win/" + std::to_string(r) + "/" + std::to_string(t),
                        "E", {IntItem(t), CharItem(std::string(t % 50, 'x'))}}});
    paths.push_back(dir / ("r" + std::to_string(r) + ".rec"));
    rec.WriteTo(paths.back());
  }
  std::vector<Reading> alone, together(2);
  for (const std::string& p : paths) alone.push_back(ReadWithApi(p));
  // And by views, each reader with workers of its own.
  std::vector<std::string> views_alone, views_together(2);
  for (const std::string& p : paths) views_alone.push_back(EverythingOfViews(OpenIn(p, 0)));
  std::thread a([&] {
    together[0] = ReadWithApi(paths[0]);
    views_together[0] = EverythingOfViews(OpenIn(paths[0], 0));
  });
  std::thread b([&] {
    together[1] = ReadWithApi(paths[1]);
    views_together[1] = EverythingOfViews(OpenIn(paths[1], 0));
  });
  a.join();
  b.join();
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(together[r].lines.size(), 2001u);
    EXPECT_EQ(together[r].lines, alone[r].lines);
    EXPECT_EQ(views_together[r], views_alone[r]);
    EXPECT_EQ(views_alone[r], Everything(OpenIn(paths[r], 1)));
  }
}

// Views give what values give, read in the calling thread or in chunks by
// workers: every fixture and its damaged forms, and records whose blocks,
// damage and end fall on, before and after the edges of the chunks the
// workers read, blocks longer than a chunk among them.
TEST(RecordApi, ViewsGiveWhatValuesGive) {
  ScratchDir dir;
  std::vector<std::pair<std::string, std::string>> records;  // name, bytes
  for (const Fixture& f : FixtureRecords()) {
    records.push_back({f.name, f.bytes});
    for (const auto& [how, bytes] : Damaged(f.bytes)) records.push_back({f.name + (" " + how), bytes});
  }
  // Transactions of many sizes, some longer than a chunk, some of other
  // forms (another end bloc): the edges of the chunks fall everywhere.
  constexpr std::size_t kChunk = vek::kChunkBytes;
  RecordBuilder rec;
  rec.Header();
  for (int t = 0; t < 900; ++t) {
    // Longer than a chunk now and then; far longer (read by the caller
    // alone), once two in a row.
    std::size_t size = t % 97 == 5 ? kChunk + 1000 * (t % 3) : static_cast<std::size_t>(t * 37 % 1500);
    if (t == 300 || t == 301 || t == 640) size = 5 * kChunk + 77 * t;
    rec.Transaction({{"I" + std::to_string(t), "Win/" + std::to_string(t), "E",
                      {IntItem(t), CharItem(std::string(size, 'a' + t % 26))}},
                     {"J", "Win/x", "F", {}}},
                    t % 50 == 7 ? "CEOX" : "CEOB");
  }
  const std::string bytes = rec.Bytes();
  ASSERT_GT(bytes.size(), 8 * kChunk);
  records.push_back({"sizes", bytes});
  const std::size_t start = rec.ItemOffsets().at(1);  // where the chunks begin
  for (std::size_t edge : {start + kChunk, start + 3 * kChunk, start + 7 * kChunk}) {
    for (long delta : {-7L, -1L, 0L, 1L, 6L}) {
      const std::size_t at = static_cast<std::size_t>(static_cast<long>(edge) + delta);
      records.push_back({"cut at " + std::to_string(at), bytes.substr(0, at)});
      std::string flipped = bytes;
      flipped[at] ^= 0x11;
      records.push_back({"flipped at " + std::to_string(at), flipped});
    }
  }
  // A long block's damage: its checksum, its end.
  const std::size_t long_block = rec.ItemOffsets().at(6 + 1);
  std::string flipped = bytes;
  flipped[long_block + kChunk / 2] ^= 1;
  records.push_back({"long block flipped", flipped});
  records.push_back({"long block cut", bytes.substr(0, long_block + kChunk / 2)});
  const std::size_t longer = rec.ItemOffsets().at(301 + 1);  // the second of two in a row
  flipped = bytes;
  flipped[longer + 3 * kChunk] ^= 1;
  records.push_back({"far longer block flipped", flipped});
  records.push_back({"far longer block cut", bytes.substr(0, longer + 3 * kChunk)});
  records.push_back({"cut after a far longer block", bytes.substr(0, rec.ItemOffsets().at(302 + 1) + 9)});
  // An empty record after its header, and an empty block.
  RecordBuilder header_only;
  header_only.Header();
  records.push_back({"header only", header_only.Bytes()});
  RecordBuilder empty_block;
  empty_block.Header().Transaction({{"I", "P", "E", {}}}).Raw(std::string("\x01\x00\0\0\0\0", 6));
  records.push_back({"empty block", empty_block.Bytes()});

  for (const auto& [name, record] : records) {
    SCOPED_TRACE(name);
    const std::string path = dir / "record.rec";
    WriteFile(path, record);
    const std::string values = Everything(OpenIn(path, 1));
    for (unsigned threads : {1u, 2u, 5u, 0u}) {
      SCOPED_TRACE(threads);
      EXPECT_EQ(EverythingOfViews(OpenIn(path, threads)), values);
    }
    const std::string copy = ValuesOfViews(OpenIn(path, 3));
    std::string want = ReadablePart(path);
    if (vek::RecordReader r = OpenIn(path, 1); true) {
      for (const vek::Transaction& t : r) (void)t;
      if (r.damage()) want += "damage " + std::to_string(r.damage()->offset);
    }
    EXPECT_EQ(Hex(copy), Hex(want));
  }
}

// Views, like values, read a record to the file's end as it is when they
// get there: a record that grows while it is read goes on, one that becomes
// shorter ends there (far enough ahead of the reader that nothing of it has
// been read yet), cleanly on a block's edge, as damage inside a block.
TEST(RecordApi, ViewsReadToTheFileEndAsItIsNow) {
  ScratchDir dir;
  RecordBuilder rec;
  rec.Header();
  for (int t = 0; t < 30000; ++t)
    rec.Transaction({{"I" + std::to_string(t), "Win/" + std::to_string(t), "E",
                      {IntItem(t), CharItem(std::string(t % 150, 'w'))}}});
  const std::string bytes = rec.Bytes();
  ASSERT_GT(bytes.size(), 3u << 20);  // the cuts fall 2.5 MiB and more ahead of the first
  const std::size_t boundary = rec.ItemOffsets().at(25000);
  RecordBuilder more;
  more.WithoutFileHeader();
  for (int t = 0; t < 1000; ++t) more.Transaction({{"M" + std::to_string(t), "More", "E", {}}});
  struct Change {
    const char* name;
    std::string after;  // the file once the first transaction has been read
  };
  const std::vector<Change> changes = {
      {"grows", bytes + more.Bytes()},
      {"shorter on a block's edge", bytes.substr(0, boundary)},
      {"shorter inside a block", bytes.substr(0, boundary + 5)},
  };
  const std::string path = dir / "live.rec";
  // The paths and damage a reader gives when the file changes after its
  // first transaction.
  auto read = [&](const Change& c, unsigned threads, bool views) {
    WriteFile(path, bytes);
    vek::RecordReader reader = OpenIn(path, threads);
    std::string out;
    vek::Transaction t;
    vek::TransactionView v;
    bool first = true;
    for (;;) {
      if (views ? !reader.NextView(&v) : !reader.Next(&t)) break;
      out += views ? std::string(v.interactions[0].path) : t.interactions.at(0).path;
      out += ' ';
      if (first) {
        // The same file, its inode kept: written over in place.
        std::FILE* f = std::fopen(path.c_str(), "r+b");
        EXPECT_NE(f, nullptr);
        if (c.after.size() > bytes.size()) {
          std::fseek(f, 0, SEEK_END);
          std::fwrite(c.after.data() + bytes.size(), 1, c.after.size() - bytes.size(), f);
        }
        std::fclose(f);
        if (c.after.size() < bytes.size()) {
          EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.after.size())), 0);
        }
        first = false;
      }
    }
    EXPECT_TRUE(reader.ok()) << reader.status().message();
    if (const auto& d = reader.damage())
      out += "damage " + std::to_string(d->block) + " " + std::to_string(d->offset) + " " +
             std::to_string(static_cast<int>(d->kind)) + " " + d->what;
    return out;
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    const std::string values = read(c, 1, false);
    EXPECT_NE(values.find(c.after.size() > bytes.size() ? "More " : "Win/24998 "), std::string::npos);
    for (unsigned threads : {1u, 3u}) {
      SCOPED_TRACE(threads);
      EXPECT_EQ(read(c, threads, true), values);
    }
  }
}

// Next and NextView may take turns: each gives the transaction after the
// one the other gave last, in one thread or read ahead; a reader let go
// part way through its views stops its workers.
TEST(RecordApi, ViewsAndValuesTakeTurns) {
  ScratchDir dir;
  RecordBuilder rec;
  rec.Header();
  for (int t = 0; t < 20000; ++t)
    rec.Transaction({{"I" + std::to_string(t), "Win/" + std::to_string(t), "E",
                      {IntItem(t), CharItem(std::string(t % 60, 'z'))}}});
  rec.WriteTo(dir / "r.rec");
  for (unsigned threads : {1u, 3u, 0u}) {
    SCOPED_TRACE(threads);
    vek::RecordReader reader = OpenIn(dir / "r.rec", threads);
    vek::Transaction t;
    vek::TransactionView v;
    int n = 0;
    for (; n < 20000; ++n) {
      std::string path;
      if (n % 7 < 3) {
        ASSERT_TRUE(reader.Next(&t));
        ASSERT_EQ(t.number, static_cast<std::uint64_t>(n + 1));
        path = t.interactions.at(0).path;
        EXPECT_EQ(t.interactions.at(0).transaction, t.number);
      } else {
        ASSERT_TRUE(reader.NextView(&v));
        ASSERT_EQ(v.number, static_cast<std::uint64_t>(n + 1));
        path = std::string(v.interactions[0].path);
        EXPECT_EQ(v.interactions[0].data[0].Integer(), n);
        EXPECT_EQ(v.interactions[0].data[1].bytes, std::string(n % 60, 'z'));
      }
      ASSERT_EQ(path, "Win/" + std::to_string(n));
    }
    EXPECT_FALSE(reader.NextView(&v));
    EXPECT_FALSE(reader.Next(&t));
    EXPECT_FALSE(reader.damage());
    EXPECT_TRUE(reader.ok());
    // Let go after a few views, with its workers reading on.
    vek::RecordReader early = OpenIn(dir / "r.rec", threads);
    ASSERT_TRUE(early.NextView(&v));
    ASSERT_TRUE(early.NextView(&v));
  }
}

// Next() hands its transaction over whole, read ahead or not: a
// transaction kept from one step is not changed by the next ones, and a
// reader moved while its threads read on goes on where it was.
TEST(RecordApi, TransactionsReadAheadAreTheCallers) {
  ScratchDir dir;
  RecordBuilder rec;
  rec.Header();
  for (int t = 0; t < 3000; ++t)
    rec.Transaction({{"I" + std::to_string(t), "Win/" + std::to_string(t), "E",
                      {IntItem(t), CharItem(std::string(t % 40, 'y'))}}});
  rec.WriteTo(dir / "r.rec");
  vek::RecordReader reader = OpenIn(dir / "r.rec", 3);
  vek::Transaction first, t;
  ASSERT_TRUE(reader.Next(&first));
  vek::RecordReader moved = std::move(reader);
  std::vector<std::string> paths = {first.interactions.at(0).path};
  while (moved.Next(&t)) paths.push_back(t.interactions.at(0).path);
  EXPECT_EQ(first.interactions.at(0).path, "Win/0");
  EXPECT_EQ(first.number, 1u);
  ASSERT_EQ(paths.size(), 3000u);
  for (int i = 0; i < 3000; ++i) EXPECT_EQ(paths[i], "Win/" + std::to_string(i));
  EXPECT_FALSE(moved.damage());
  EXPECT_FALSE(moved.Next(&t));
}

// The API reader's fuzz target keeps its promise (the copy is the source up
// to its damage) over its committed corpus, the fixtures and every cut of a
// small record.
TEST(RecordApi, FuzzTargetHoldsOverItsSeeds) {
  std::vector<std::string> seeds;
  for (const std::string& name : ListDir(std::string(VEK_SOURCE_DIR) + "/fuzz/corpus/api_reader"))
    seeds.push_back(ReadFile(std::string(VEK_SOURCE_DIR) + "/fuzz/corpus/api_reader/" + name));
  for (const Fixture& f : FixtureRecords()) seeds.push_back(f.bytes);
  RecordBuilder small;
  small.Header().Transaction({{"I1", "Win/OK", "Activate", {IntItem(42)}}});
  for (std::size_t cut = 0; cut <= small.Bytes().size(); ++cut)
    seeds.push_back(small.Bytes().substr(0, cut));
  EXPECT_GT(seeds.size(), 40u);
  for (const std::string& s : seeds)
    vekfuzz::ApiReader(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// The example program prints the events of a record and copies it.
TEST(RecordApi, ExampleProgramPrintsTheEventsAndCopiesTheRecord) {
  ScratchDir dir;
  const std::string source = BuildPath("examples/session.rec");
  const RunResult r = RunProgram({BuildPath("examples/record-events"), source, dir / "copy.rec"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> want;
  vek::RecordReader reader = vek::RecordReader::Open(source);
  for (const vek::Transaction& t : reader)
    for (const vek::Interaction& i : t.interactions)
      want.push_back(std::to_string(t.number) + "\t" + i.ident + "\t" + i.path + "\t" + i.event +
                     "\t" + std::to_string(i.data.size()));
  EXPECT_EQ(Lines(r.out), want);
  EXPECT_EQ(want.at(1), "1\tD1\tMainWindow/CustomerDialog\tOpen\t1");
  EXPECT_EQ(ReadFile(dir / "copy.rec"), ReadFile(source));
}

}  // namespace
}  // namespace vektest
