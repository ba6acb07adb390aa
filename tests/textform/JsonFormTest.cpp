// vekrec dump --json and build --json through the program: every line is a
// JSON object that a JSON library reads, build of a dump gives the record's
// bytes back (for every record the XML form round-trips, and generated
// ones), an edit made with jq between the two gives what the same vekrecord
// edit gives, and input that is not the form is refused with its line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzTargets.h"
#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/Fixtures.h"

namespace vektest {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Each line of a dump parsed; a failure names the line.
std::vector<Json> ParseLines(const std::string& text) {
  // A line that fails to parse is reported and left out, so the result can be shorter than the
  // text and an index into it matches the line number only when all lines parsed. ADD_FAILURE
  // doesn't stop the loop, so one run reports all the bad lines.
  std::vector<Json> lines;
  int n = 0;
  for (const std::string& line : Lines(text)) {
    // Counted before the parse, so numbers start at 1 and a line that throws is counted too.
    ++n;
    try {
      lines.push_back(Json::parse(line));
    } catch (const Json::exception& e) {
      ADD_FAILURE() << "line " << n << " does not parse: " << e.what() << "\n" << line;
    }
  }
  return lines;
}

// docs/json-form.schema.json, read once.
const Json& Schema() {
  // A function-local static is set up on the first call and shared by the later ones. If the parse
  // throws, the static stays unset and the next call tries again.
  static const Json schema = Json::parse(ReadFile(std::string(VEK_SOURCE_DIR) +
                                                  "/docs/json-form.schema.json"));
  return schema;
}

// Every key of the line is one that the schema declares for its kind, and
// every key of its data items one it declares for a data item.
void ExpectKeysInSchema(const Json& line) {
  // Schema() is const, so operator[] here can't insert a key, and the library requires the key to
  // exist. That is why the kind is checked with contains() before defs[kind] is read.
  const Json& defs = Schema()["$defs"];
  const std::string kind = line.value("kind", "");
  // A fatal assertion in a helper returns from the helper alone. The caller goes on with its next
  // line.
  ASSERT_TRUE(defs.contains(kind)) << line.dump();
  for (const auto& [key, value] : line.items()) {
    EXPECT_TRUE(defs[kind]["properties"].contains(key)) << kind << ": " << key;
    // Data is the one key whose value is looked into. The check is of key names: a missing key or
    // a value of the wrong type passes here.
    if (key != "data") continue;
    for (const Json& item : value)
      for (const auto& [k, v] : item.items())
        EXPECT_TRUE(defs["data"]["properties"].contains(k)) << "data item: " << k;
  }
}

// dump --json, every line parsed and an object, the header first; build
// --json of it gives the record back; dump --json of that the same text.
void ExpectRoundTrip(const std::string& bytes, const ScratchDir& dir) {
  // The names are fixed, so a second call with the same directory meets the files of the first.
  // Callers that loop depend on the removal below.
  const std::string rec = dir / "source.rec", jsonl = dir / "dump.jsonl",
                    rebuilt = dir / "rebuilt.rec";
  // Build refuses a target that exists (status 2, see Statuses), so the rebuilt record of an
  // earlier call has to go first. fs::remove on an absent file returns false and is no error.
  fs::remove(rec);
  fs::remove(rebuilt);
  WriteFile(rec, bytes);
  const RunResult dump = RunVekrec({"dump", "--json", rec}, dir.path());
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(dump.err, "");
  ASSERT_FALSE(dump.out.empty());
  EXPECT_EQ(dump.out.back(), '\n');
  // Lines that didn't parse have already failed the test inside ParseLines. The checks below cover
  // those that did.
  const std::vector<Json> lines = ParseLines(dump.out);
  ASSERT_FALSE(lines.empty());
  for (const Json& j : lines) {
    EXPECT_TRUE(j.is_object()) << j.dump();
    ExpectKeysInSchema(j);
  }
  EXPECT_EQ(lines[0].value("kind", ""), "header");
  // No control character but the line ends: the text is safe on a terminal.
  for (unsigned char c : dump.out) EXPECT_TRUE(c >= 0x20 || c == '\n') << int(c);

  // The dump goes to build exactly as printed, not as the library would write it again, so build
  // is tested on the program's own escapes and number forms.
  WriteFile(jsonl, dump.out);
  const RunResult build = RunVekrec({"build", "--json", jsonl, rebuilt}, dir.path());
  ASSERT_EQ(build.status, 0) << build.err << dump.out;
  // Comparing bytes is stricter than comparing parsed contents: a field that reads the same but is
  // encoded another way fails here.
  EXPECT_EQ(ReadFile(rebuilt), bytes) << dump.out;
  // The second dump reads a file of another name, so equal text also shows that the dump doesn't
  // carry the path of its input.
  EXPECT_EQ(RunVekrec({"dump", "--json", rebuilt}, dir.path()).out, dump.out);
}

// An empty subclass is enough: gtest needs a fixture type of its own to hang the parameters on,
// and each test gets its Fixture from GetParam().
class JsonRoundTrip : public ::testing::TestWithParam<Fixture> {};

// The directory is made anew for each parameter, so records of different fixtures don't meet.
TEST_P(JsonRoundTrip, BuildOfDumpGivesBackTheFile) {
  ScratchDir dir;
  ExpectRoundTrip(GetParam().bytes, dir);
}

// The lambda puts the fixture's name in the test's name in place of an index. gtest accepts
// letters, digits and underscores there and wants the names unique, so a new fixture called "a-b"
// would stop the suite from registering.
INSTANTIATE_TEST_SUITE_P(TextFormFixtures, JsonRoundTrip,
                         ::testing::ValuesIn(FixtureRecords()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonForm, ExampleRecordsAndStandardInput) {
  ScratchDir dir;
  for (const char* name : {"session.rec", "search.rec", "exact-forms.rec", "login.rec/capture.rec"}) {
    // ExpectRoundTrip knows nothing of the file it was given, so the trace is what names the
    // record in its failures.
    SCOPED_TRACE(name);
    const std::string bytes = ReadFile(BuildPath("examples/") + name);
    ExpectRoundTrip(bytes, dir);
    // Both ways through standard input.
    const RunResult dump = RunVekrec({"dump", "--json", "-"}, dir.path(), bytes);
    ASSERT_EQ(dump.status, 0) << dump.err;
    // Left by the previous turn of the loop. Without the removal, build would refuse the second
    // record because its target exists.
    fs::remove(dir / "stdin.rec");
    // Here "-" stands for the input, and the last argument of RunVekrec is the text fed to it. The
    // target is still a named file.
    EXPECT_EQ(RunVekrec({"build", "--json", "-", dir / "stdin.rec"}, dir.path(), dump.out).status, 0);
    EXPECT_EQ(ReadFile(dir / "stdin.rec"), bytes);
  }
}

// Records of the benchmarks' generator: many transactions, every type.
TEST(JsonForm, GeneratedRecords) {
  const std::string gen = BuildPath("bench/gen/vek-recgen");
  // A build without the benchmarks reports the test as skipped rather than failed. GTEST_SKIP
  // returns, so nothing below runs.
  if (!PathExists(gen)) GTEST_SKIP() << "vek-recgen is not built here (VEK_BUILD_BENCH is off)";
  ScratchDir dir;
  for (const char* seed : {"1", "7"}) {
    SCOPED_TRACE(seed);
    // Clears the record of the previous seed, so that one can't be read in place of the new one.
    fs::remove(dir / "gen.rec");
    const RunResult made = RunProgram({gen, "record", "--interactions", "3000", "--perturb", "50",
                                       "--seed", seed, "--out", dir / "gen.rec"});
    ASSERT_EQ(made.status, 0) << made.err;
    ExpectRoundTrip(ReadFile(dir / "gen.rec"), dir);
  }
}

// The texts as the library reads them back: every byte of valid UTF-8
// texts, the others in hexadecimal; numbers as numbers, -0 as a string.
TEST(JsonForm, ValuesReadBackByAJsonLibrary) {
  ScratchDir dir;
  // 128 bytes, the first of them NUL, so the text has to travel as a std::string with its length.
  // As a C string it would end before its first character.
  std::string all_ascii;
  for (int c = 0; c < 0x80; ++c) all_ascii.push_back(static_cast<char>(c));
  // Well-formed UTF-8 sequences of two, three and four bytes, so this text is expected back under
  // "value", unlike the lone \xFF beside it in the record, which is expected under "hex".
  const std::string c1_and_more = "\xC2\x80\xC2\x9F\xC2\xA0\xEF\xBF\xBF\xF0\x9F\x98\x80\xE2\x80\xAE";
  RecordBuilder r;
  // In "P\xE9" the last byte starts a sequence that isn't continued, so the path isn't UTF-8 and
  // the dump gives "path_hex": P is 50, then E9. The data items keep their order, so the first is
  // d[0] below and the last is d[7].
  r.Header().Transaction({{all_ascii, "P\xE9", "E",
                           {CharItem(all_ascii), CharItem(c1_and_more), CharItem("\xFF"),
                            FloatItem(-0.0f), DoubleItem(0.1), FloatItem(0.1f), IntItem(-7),
                            ULongItem(4294967295u)}}});
  WriteFile(dir / "r.rec", r.Bytes());
  const RunResult dump = RunVekrec({"dump", "--json", dir / "r.rec"}, dir.path());
  ASSERT_EQ(dump.status, 0) << dump.err;
  const std::vector<Json> lines = ParseLines(dump.out);
  // One line for the header and one for the interaction. The ident and the first item contain a
  // newline and a carriage return; left unescaped, they would break the line and raise the count.
  ASSERT_EQ(lines.size(), 2u) << dump.out;
  const Json& i = lines[1];
  EXPECT_EQ(i["kind"], "interaction");
  EXPECT_EQ(i["transaction"], 1);
  EXPECT_EQ(i["ident"].get<std::string>(), all_ascii);
  EXPECT_EQ(i["path_hex"], "50E9");
  // The two spellings exclude each other. Build refuses a line that has both, as the "ident and
  // ident_hex" row of RefusedInput shows for the ident.
  EXPECT_FALSE(i.contains("path"));
  const Json& d = i["data"];
  ASSERT_EQ(d.size(), 8u);
  EXPECT_EQ(d[0]["value"].get<std::string>(), all_ascii);
  EXPECT_EQ(d[1]["value"].get<std::string>(), c1_and_more);
  EXPECT_EQ(d[2]["hex"], "FF");
  // As a JSON number, -0 would be read by this library as the integer 0 and lose its sign, so the
  // dump writes a string.
  EXPECT_EQ(d[3]["value"], "-0");
  // Exact equality is meant: the decimal in the dump must have enough digits to read back to the
  // same double.
  EXPECT_EQ(d[4]["value"].get<double>(), 0.1);
  // A FLOAT's decimal reads back to its bits once rounded to a float.
  EXPECT_EQ(static_cast<float>(d[5]["value"].get<double>()), 0.1f);
  EXPECT_EQ(d[6]["value"], -7);
  // 2^32 - 1, the largest 32-bit unsigned value. A dump that took the bytes as signed would give
  // -1.
  EXPECT_EQ(d[7]["value"], 4294967295u);
  // Items are numbered from 1 while the array counts from 0, so d[0] has num 1 and d[7] has num 8.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(d[k]["num"], k + 1);
  ExpectRoundTrip(r.Bytes(), dir);
}

// An edit made on the JSON form with jq gives the record that the same
// vekrecord edit gives (the header aside, which holds the date it was
// written).
TEST(JsonForm, JqEditsAsVekrecordEdits) {
  const std::string jq = FindProgram("jq");
  if (jq.empty()) GTEST_SKIP() << "jq is not installed";
  ScratchDir dir;
  const std::string source = BuildPath("examples/session.rec");
  const RunResult dump = RunVekrec({"dump", "--json", source}, dir.path());
  ASSERT_EQ(dump.status, 0) << dump.err;
  // One edit in both languages: the arguments for vekrecord and the filter for jq.
  struct Row {
    std::vector<std::string> edit;
    // jq runs the filter on the header line too. There .ident is null, so it equals no name and
    // the header passes through. The path filter needs (.path // "") because contains() on null is
    // an error. Data item "1" of vekrecord is .data[0] in jq.
    const char* filter;
  } rows[] = {
      {{"-ChangeEvent", "B1", "Click"}, R"(if .ident == "B1" then .event = "Click" else . end)"},
      {{"-Delete", "F12"}, R"(select(.ident != "F12"))"},
      {{"-Delete", "D1"}, R"(select(.ident != "D1"))"},
      {{"-ChangeData", "F3", "1", "43"},
       R"(if .ident == "F3" then .data[0].value = 43 else . end)"},
      {{"-ChangeData", "F7", "1", "-0.5"},
       R"(if .ident == "F7" then .data[0].value = -0.5 else . end)"},
      {{"-ChangePath", "MainWindow/CustomerDialog/OK", "MainWindow/CustomerDialog/Save"},
       R"(if .path == "MainWindow/CustomerDialog/OK" then .path = "MainWindow/CustomerDialog/Save" else . end)"},
      {{"-DeleteSubPath", "/Customer"}, R"(select((.path // "") | contains("/Customer") | not))"},
  };
  // Numbers the targets, tool1.rec and jq1.rec for the first row, so no row finds a target that
  // already exists.
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.filter);
    // The increment happens here, and the next line uses the same number. Swapping the two lines
    // would pair the files wrongly.
    const std::string by_tool = dir / ("tool" + std::to_string(++n) + ".rec");
    const std::string by_jq = dir / ("jq" + std::to_string(n) + ".rec");
    std::vector<std::string> args{"-s", source, "-d", by_tool};
    args.insert(args.end(), row.edit.begin(), row.edit.end());
    const RunResult tool = RunVekrecord(args, dir.path());
    ASSERT_EQ(tool.status, 0) << tool.err;
    // -c keeps one object to a line, which build requires: jq's default layout spreads an object
    // over lines and is refused, as in the "pretty-printed" row of RefusedInput. Every row filters
    // the same dump, so edits don't add up.
    const RunResult edited = RunProgram({jq, "-c", row.filter}, dir.path(), {}, dump.out);
    ASSERT_EQ(edited.status, 0) << edited.err;
    const RunResult build = RunVekrec({"build", "--json", "-", by_jq}, dir.path(), edited.out);
    ASSERT_EQ(build.status, 0) << build.err << edited.out;
    EXPECT_EQ(FromBlock2(ReadFile(by_jq)), FromBlock2(ReadFile(by_tool)));
    // Guards the comparison above: if both edits matched nothing, both results would equal the
    // source and agree without testing anything.
    EXPECT_NE(FromBlock2(ReadFile(by_jq)), FromBlock2(ReadFile(source)));
  }
}

// Input that is not the form: status 2, the line named, nothing written.
TEST(JsonForm, RefusedInput) {
  const std::string header =
      R"({"kind":"header","form":"K7 1.0","vendor":"QUILVERANTHOMIXEL","tool":"RECORD","version":"2","date":"05/03/2021 14:07:09"})"
      "\n";
  // Has no newline of its own. Rows add one where they want it, and "two objects on a line" leaves
  // it out between two copies.
  const std::string i1 = R"({"kind":"interaction","transaction":1,"ident":"I1","path":"P","event":"E"})";
  // The message is the start of the expected text, so "2:" checks just the line. In "2:9" the
  // second number is the column: {"kind": has 8 characters, and the error is at the position after
  // them. A message ending in \n fixes the end of the line too.
  struct Row {
    const char* name;
    std::string input;
    const char* message;  // what the error says, after "in.jsonl:"
  } rows[] = {
      {"empty input", "", "1: no header line"},
      {"not JSON", header + "{\"kind\":\n", "2:9: not JSON: syntax error"},
      {"two objects on a line", header + i1 + i1 + "\n", "2:"},
      {"an array", header + "[1]\n", "2: a line is one JSON object, not an array"},
      {"pretty-printed", "{\n\"kind\":\"header\"}\n", "1:2: not JSON"},
      {"no header first", i1 + "\n", "1: the first line is the header"},
      {"two headers", header + header, "2: a record has one header line"},
      {"unknown key", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","extra":1})" "\n",
       "2: unknown key \"extra\""},
      {"controls in a key", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","a\u001bb\u009bc":1})" "\n",
       "2: unknown key \"a?b?c\"\n"},
      {"key twice", header + R"({"kind":"interaction","transaction":1,"ident":"I","ident":"J","path":"P","event":"E"})" "\n",
       "2: the key \"ident\" is given twice"},
      {"key of another kind", header + R"({"kind":"block","transaction":1,"hex":"00","ident":"I"})" "\n",
       "2: a block line has no key \"ident\""},
      {"unknown kind", header + R"({"kind":"widget","transaction":1})" "\n", "2: unknown kind \"widget\""},
      {"no transaction", header + R"({"kind":"interaction","ident":"I","path":"P","event":"E"})" "\n",
       "2: an interaction line needs its \"transaction\""},
      {"transaction 0", header + R"({"kind":"interaction","transaction":0,"ident":"I","path":"P","event":"E"})" "\n",
       "2: the value of \"transaction\", 0, is not a whole number from 1 on"},
      {"out of order", header + R"({"kind":"interaction","transaction":2,"ident":"I","path":"P","event":"E"})" "\n" + i1 + "\n",
       "3: transaction 1 comes after transaction 2"},
      {"ident and ident_hex", header + R"({"kind":"interaction","transaction":1,"ident":"I","ident_hex":"49","path":"P","event":"E"})" "\n",
       "2: a line has \"ident\" or \"ident_hex\", not both"},
      {"no path", header + R"({"kind":"interaction","transaction":1,"ident":"I","event":"E"})" "\n",
       "2: an interaction line needs \"path\""},
      {"bad hex", header + R"({"kind":"interaction","transaction":1,"ident_hex":"4","path":"P","event":"E"})" "\n",
       "2: \"ident_hex\":"},
      {"value out of range", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","data":[{"num":1,"type":"SHORT","value":99999}]})" "\n",
       "2: data item 1: \"value\": \"99999\" is not a SHORT"},
      {"fraction for an INT", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","data":[{"type":"INT","value":1.5}]})" "\n",
       "2: data item 1: \"value\": \"1.5\" is not an INT"},
      {"num out of sequence", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","data":[{"num":2,"type":"INT","value":1}]})" "\n",
       "2: data item 1: \"num\": 2 is out of sequence"},
      {"unknown type", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","data":[{"type":"WORD","value":1}]})" "\n",
       "2: data item 1: unknown type \"WORD\" (a type is CHAR, SHORT, INT, LONG, UNSIGNED, FLOAT, "
       "DOUBLE, UCHAR, USHORT or ULONG, or ??? for an item of another code)"},
      {"value and hex", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","data":[{"type":"INT","value":1,"hex":"01000000"}]})" "\n",
       "2: data item 1: a data item has its \"value\" or its bytes in \"hex\""},
      {"a number for a CHAR", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","data":[{"type":"CHAR","value":5}]})" "\n",
       "2: data item 1: the value of a CHAR must be a string, not a number"},
      {"a UCHAR value", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","data":[{"type":"UCHAR","value":"ab"}]})" "\n",
       "2: data item 1: a UCHAR gives its bytes in \"hex\""},
      {"??? without code", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","data":[{"type":"???","hex":"00"}]})" "\n",
       "2: data item 1: a data item of type ??? gives its \"code\""},
      {"??? of a known code", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","data":[{"type":"???","code":3,"hex":"00"}]})" "\n",
       "2: data item 1: \"code\": 3 is the type INT"},
      {"nested too deep", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","data":[{"type":"INT","value":[1]}]})" "\n",
       "2: data item 1: the value of \"value\" must be a string or a number, not an array"},
      // What was given, and what is wanted.
      {"a number for an ident", header + R"({"kind":"interaction","transaction":1,"ident":5,"path":"P","event":"E"})" "\n",
       "2: the value of \"ident\" must be a string, not a number"},
      {"an object for an ident", header + R"({"kind":"interaction","transaction":1,"ident":{},"path":"P","event":"E"})" "\n",
       "2: the value of \"ident\" must be a string, not an object"},
      {"a string for a transaction", header + R"({"kind":"interaction","transaction":"1","ident":"I","path":"P","event":"E"})" "\n",
       "2: the value of \"transaction\" must be a number, not a string"},
      {"an object for the data", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","data":{}})" "\n",
       "2: the value of \"data\" must be an array of data items, not an object"},
      {"a number for the data", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","data":5})" "\n",
       "2: the value of \"data\" must be an array of data items, not a number"},
      {"a number for a data item", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","data":[5]})" "\n",
       "2: data item 1 must be an object, not a number"},
      {"an array for a data item", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","data":[[1]]})" "\n",
       "2: a data item must be an object, not an array"},
      {"an object for a type", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","data":[{"type":{}}]})" "\n",
       "2: data item 1: the value of \"type\" must be a string, not an object"},
      {"null for an INT", header + R"({"kind":"interaction","transaction":1,"ident":"I","path":"P","event":"E","data":[{"type":"INT","value":null}]})" "\n",
       "2: data item 1: the value of INT must be a number, not null"},
      {"end outside a transaction line", header + i1 + "\n" + R"({"kind":"end","transaction":1,"ident":"CEOB"})" "\n",
       "3: an end line goes in a transaction that a {\"kind\":\"transaction\"} line"},
      {"end not CEOB", header + R"({"kind":"transaction","transaction":1})" "\n" R"({"kind":"end","transaction":1,"ident":"END"})" "\n",
       "3: the ident of an end bloc begins with CEOB"},
      {"empty transaction", header + R"({"kind":"transaction","transaction":1})" "\n" + R"({"kind":"transaction","transaction":2})" "\n",
       "2: transaction 1 holds no bloc"},
      {"length size too short", header + R"({"kind":"block","transaction":1,"length_size":1,"hex":")" + std::string(400, 'A') + "\"}\n",
       "2: \"length_size\": 1 is too short"},
      {"block number twice", header + R"({"kind":"block","transaction":1,"hex":"00"})" "\n" + i1 + "\n",
       "3: transaction 1 is a block of bytes"},
      {"header too long a vendor", R"({"kind":"header","vendor":"QUILVERANTHOMIXEL!"})" "\n",
       "1: \"vendor\": \"QUILVERANTHOMIXEL!\" is 18 bytes long"},
      {"header of another form", R"({"kind":"header","form":"K8"})" "\n", "1: \"form\": \"K8\" is not a form"},
      {"line after an absent header", R"({"kind":"header","absent":true})" "\n" + i1 + "\n",
       "2: the header line says the record has no block"},
      {"invalid UTF-8", header + "{\"kind\":\"interaction\",\"transaction\":1,\"ident\":\"\xFF\",\"path\":\"P\",\"event\":\"E\"}\n",
       "2:"},
  };
  ScratchDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFile(dir / "in.jsonl", row.input);
    // Relative names, resolved in the scratch directory, so the error begins with "in.jsonl:" and
    // the expected text needs no path that changes from run to run.
    const RunResult r = RunVekrec({"build", "--json", "in.jsonl", "out.rec"}, dir.path());
    EXPECT_EQ(r.status, 2) << r.err;
    // rfind with position 0 can match at the start alone, so a result of 0 means "begins with",
    // and a mismatch gives npos.
    EXPECT_EQ(r.err.rfind("vekrec build: in.jsonl:" + std::string(row.message), 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    // The rows share this target, so a file left by one row would make the later ones fail as
    // well. The first failing trace is the one to look at.
    EXPECT_FALSE(PathExists(dir / "out.rec"));
  }
}

// What the form leaves to its defaults, and edits by hand: a header of
// fields alone, data without num, values as strings, lines in a long
// form, a blank line.
TEST(JsonForm, HandWrittenInput) {
  ScratchDir dir;
  // The transactions are numbered 1, 5 and 9, yet the record wanted below has them one after
  // another: numbers must rise but may leave gaps. One line ends in \r\n and the last has no line
  // end. The end bloc is preceded by a transaction line, without which it is refused.
  const std::string input =
      R"({"kind":"header","date":"05/03/2021 14:07:09"})" "\n"
      "\n"
      R"({"kind":"interaction","transaction":1,"ident":"I1","path":"Win/OK","event":"Activate","data":[{"type":"INT","value":"42"}]})" "\r\n"
      R"({"kind":"interaction","transaction":5,"ident":"I2","path":"Win","event":"Close","data":[{"type":"DOUBLE","value":1E3},{"type":"FLOAT","value":"-0"}]})" "\n"
      R"({"kind":"transaction","transaction":9})" "\n"
      R"({"kind":"end","transaction":9,"ident":"CEOBX"})";
  WriteFile(dir / "in.jsonl", input);
  const RunResult r = RunVekrec({"build", "--json", "in.jsonl", "out.rec"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // The same record from the builder: "42" becomes an INT, 1E3 becomes 1000.0, and the string "-0"
  // keeps its sign. The whole file is compared, so the header fields that the input omits must get
  // the values that Header() writes.
  RecordBuilder want;
  want.Header()
      .Transaction({{"I1", "Win/OK", "Activate", {IntItem(42)}}})
      .Transaction({{"I2", "Win", "Close", {DoubleItem(1000.0), FloatItem(-0.0f)}}})
      .Block(EncodeBlocks({EncodeEndBloc("CEOBX")}));
  EXPECT_EQ(ReadFile(dir / "out.rec"), want.Bytes());
}

// The statuses of dump and build: a damaged record, a missing one, an
// existing target.
TEST(JsonForm, Statuses) {
  ScratchDir dir;
  RecordBuilder cut;
  cut.Header().Transaction({{"I1", "Main/A", "Click", {}}}).Transaction({{"I2", "Main/B", "Click", {}}});
  // Five bytes short, the cut falls in the last transaction. The header is block 1 and the
  // transactions are blocks 2 and 3, hence "damaged at block 3" below.
  WriteFile(dir / "cut.rec", cut.Bytes().substr(0, cut.Bytes().size() - 5));
  const RunResult damaged = RunVekrec({"dump", "--json", "cut.rec"}, dir.path());
  EXPECT_EQ(damaged.status, 3);
  // The header and the first interaction: what could be read before the damage is still printed,
  // although the status is 3.
  EXPECT_EQ(Lines(damaged.out).size(), 2u) << damaged.out;
  EXPECT_NE(damaged.err.find("cut.rec: damaged at block 3"), std::string::npos) << damaged.err;
  EXPECT_EQ(RunVekrec({"dump", "--json", "none.rec"}, dir.path()).status, 1);
  // The lines printed before the damage serve as input here, so the status 2 that follows is about
  // the target cut.rec, which exists, and not about the text.
  WriteFile(dir / "in.jsonl", damaged.out);
  EXPECT_EQ(RunVekrec({"build", "--json", "in.jsonl", "cut.rec"}, dir.path()).status, 2);
  EXPECT_EQ(RunVekrec({"build", "--json", "none.jsonl", "x.rec"}, dir.path()).status, 1);
  // Dumping cut.rec gives 3, so a 2 here and on the next line shows that the options are refused
  // before the damage is reported.
  EXPECT_EQ(RunVekrec({"dump", "--json", "--html", "cut.rec"}, dir.path()).status, 2);
  EXPECT_EQ(RunVekrec({"dump", "--limit", "5", "cut.rec"}, dir.path()).status, 2);
}

// The JSON build's fuzz target over its committed corpus: what compiles
// dumps and compiles again into the same bytes (the target aborts
// otherwise).
TEST(JsonForm, FuzzCorpusCompilesAndReadsBack) {
  ScratchDir dir;
  // Set before the first call of JsonBuild. The directory is declared above it and so lasts until
  // the loop is done.
  vekfuzz::SetScratchFolder(dir.path().c_str());
  const fs::path folder = fs::path(VEK_SOURCE_DIR) / "fuzz/corpus/json_build";
  int inputs = 0;
  // The iterator throws if the folder is missing, which fails the test. The order of the entries
  // is unspecified, so no input may depend on one before it.
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string s = ReadFile(entry.path());
    // The length goes along with the pointer, so an input may contain NUL bytes. An abort in the
    // target ends the whole test program, not just this test.
    vekfuzz::JsonBuild(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    ++inputs;
  }
  // An empty corpus folder would otherwise pass without running anything.
  EXPECT_GT(inputs, 0);
}

}  // namespace
}  // namespace vektest
