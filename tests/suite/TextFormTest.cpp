// vekrec build and dump are vekrecord-xml build and dump: the same output,
// the same statuses, the same messages under vekrec's name.
#include <gtest/gtest.h>

#include <expat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

namespace fs = std::filesystem;

// Gives a RunResult like RunVekrec's, so a row can compare the two programs field by field. Pass
// both the same cwd and file names, since the names turn up in the messages compared.
RunResult RunTextForm(const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& stdin_bytes = "") {
  std::vector<std::string> argv{BuildPath("tools/vekrecord-xml/vekrecord-xml")};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, cwd, {"WKZ_RPV_IN", "VEK_TRACE"}, stdin_bytes);
}

// Each search resumes where the last replacement began. The new text does not contain the old one,
// so the loop ends however many messages err holds.
std::string Renamed(std::string err) {
  const std::string from = "vekrecord-xml:";
  for (std::size_t at = err.find(from); at != std::string::npos; at = err.find(from, at))
    err.replace(at, from.size(), "vekrec:");
  return err;
}

// Hands expat the whole text in one call marked as final, so a document that stops early, or an
// empty one, is an error. Only the syntax is checked, not which elements appear.
bool WellFormed(const std::string& xml) {
  XML_Parser p = XML_ParserCreate(nullptr);
  const bool ok =
      XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(p);
  return ok;
}

TEST(TextForm, BuildAndDumpAsVekrecordXml) {
  ScratchDir dir;
  fs::copy(BuildPath("examples"), dir / "examples", fs::copy_options::recursive);
  const std::string ex = dir / "examples";
  RecordBuilder cut;
  cut.Header().Transaction({{"I1", "Main/A", "Click", {}}}).Transaction({{"I2", "Main/B", "Click", {}}});
  // Five bytes off the end leave the last block incomplete while the first transaction stays
  // whole: the case of a dump that meets damage and returns 3.
  WriteFile(dir / "examples/cut.rec", cut.Bytes().substr(0, cut.Bytes().size() - 5));
  WriteFile(dir / "examples/bad.xml", "<Record Version=\"K7 1.0\">\n<Nonsense/>\n</Record>\n");

  struct Row {
    const char* name;
    std::vector<std::string> vekrec;     // vekrec's arguments
    std::vector<std::string> reference;  // vekrecord-xml's
    int status;
  } rows[] = {
      {"dump", {"dump", "session.rec"}, {"dump", "session.rec"}, 0},
      {"dump of a record folder's file", {"dump", "login.rec/capture.rec"}, {"dump", "login.rec/capture.rec"}, 0},
      {"dump of exact forms", {"dump", "exact-forms.rec"}, {"dump", "exact-forms.rec"}, 0},
      {"dump of a damaged record", {"dump", "cut.rec"}, {"dump", "cut.rec"}, 3},
      {"dump of a missing file", {"dump", "none.rec"}, {"dump", "none.rec"}, 1},
      {"dump of a file that is not a record", {"dump", "text-form.rng"}, {"dump", "text-form.rng"}, 1},
      {"build of a bad text", {"build", "bad.xml", "x1.rec"}, {"build", "bad.xml", "x2.rec"}, 2},
      {"build over a file", {"build", "bad.xml", "session.rec"}, {"build", "bad.xml", "session.rec"}, 2},
      {"build to standard output", {"build", "bad.xml", "-"}, {"build", "bad.xml", "-"}, 2},
      {"build of a missing file", {"build", "none.xml", "x3.rec"}, {"build", "none.xml", "x4.rec"}, 1},
  };
  // Both programs run in the same folder, vekrec first. The row that builds over session.rec must
  // fail without harming it, because the second program and the round trips below use that file
  // again.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RunResult got = RunVekrec(row.vekrec, ex);
    const RunResult want = RunTextForm(row.reference, ex);
    EXPECT_EQ(got.status, row.status) << got.err;
    EXPECT_EQ(want.status, row.status) << want.err;
    EXPECT_EQ(got.out, want.out);
    std::string want_err = Renamed(want.err);
    // Only the build rows have three arguments. For x1.rec and x2.rec the reference's message is
    // changed to name x1.rec; where both names are equal the replacement changes nothing.
    if (row.vekrec.size() == 3) {  // the output names differ
      const std::string a = row.vekrec[2], b = row.reference[2];
      if (const std::size_t at = want_err.find(b); at != std::string::npos)
        want_err.replace(at, b.size(), a);
    }
    EXPECT_EQ(got.err, want_err);
    // A dump that fails before writing anything has no document to check; one cut short by damage
    // must still close its elements.
    if (row.vekrec[0] == "dump" && !got.out.empty()) {
      EXPECT_TRUE(WellFormed(got.out)) << "the dump is not well-formed XML";
    }
  }

  // The way back gives the same file; standard input works both ways.
  for (const char* record : {"session.rec", "search.rec", "exact-forms.rec", "login.rec/capture.rec"}) {
    SCOPED_TRACE(record);
    const RunResult dump = RunVekrec({"dump", record}, ex);
    WriteFile(dir / "text.xml", dump.out);
    // Without this, a copy left by the previous round could pass the comparison although build
    // wrote nothing.
    fs::remove(dir / "copy.rec");
    EXPECT_EQ(RunVekrec({"build", dir / "text.xml", dir / "copy.rec"}, ex).status, 0);
    EXPECT_EQ(ReadFile(dir / "copy.rec"), ReadFile(dir / ("examples/" + std::string(record))));
    fs::remove(dir / "copy.rec");
    EXPECT_EQ(RunVekrec({"build", "-", dir / "copy.rec"}, ex, dump.out).status, 0);
    EXPECT_EQ(ReadFile(dir / "copy.rec"), ReadFile(dir / ("examples/" + std::string(record))));
    // By now copy.rec comes from the build that read standard input, so this closes the circle:
    // record, text, record, and the first text again.
    EXPECT_EQ(RunVekrec({"dump", "-"}, ex, ReadFile(dir / "copy.rec")).out, dump.out);
  }
}

}  // namespace
}  // namespace vektest
