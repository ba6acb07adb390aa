// vek::Paths against vekrec paths --json on the same records: every path (or
// path and event) with its counts, the summary, and what the reading said,
// over a suite with a damaged record, a file that is not a record, a path
// cut at a NUL and a path that is not UTF-8.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "api/vek/Paths.h"
#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::string WriteSuite(const ScratchDir& dir) {
  const std::string suite = dir / "suite";
  fs::create_directories(suite + "/b");
  RecordBuilder a;
  a.Header()
      .Transaction({{"I1", "Main/Dialog/OK", "Click", {CharItem("Doe")}},
                    {"I2", "Main/Dialog/Name", "Changed", {CharItem("Jane")}},
                    {"I3", "Main/Dialog/OK", "Click", {}}})
      .Transaction({{"I4", std::string("Main/Cut\0here", 13), "Open", {}},
                    {"I5", "Main/\xE9l\xE8ve", "Click", {}}});
  a.WriteTo(suite + "/a.rec");
  RecordBuilder c;
  c.Header()
      .Transaction({{"J1", "Main/Dialog/OK", "Changed", {}}})
      .Transaction({{"J2", "Main/Late", "Click", {}}});
  const std::string bytes = c.Bytes();
  WriteFile(suite + "/b/cut.rec", bytes.substr(0, bytes.size() - 5));
  WriteFile(suite + "/notes.rec", "not a record at all");
  return suite;
}

// A text of the command's JSON, NAME or NAME_hex read back to its bytes.
std::string Text(const Json& o, const std::string& key) {
  if (o.contains(key)) return o[key];
  const std::string h = o.at(key + "_hex");
  std::string bytes;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return bytes;
}

TEST(PathsApi, GivesWhatPathsJsonSays) {
  ScratchDir dir;
  const std::string suite = WriteSuite(dir);
  for (const bool events : {false, true}) {
    SCOPED_TRACE(events ? "--events" : "paths");
    std::vector<std::string> args{"paths", "--json", suite};
    if (events) args.push_back("--events");
    const RunResult run = RunVekrec(args);
    ASSERT_EQ(run.status, 1) << run.err;  // notes.rec is not a record

    const vek::PathsResult r = vek::Paths({suite}, {events});
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.damaged);
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), r.paths.size() + 1) << run.out;
    for (std::size_t k = 0; k < r.paths.size(); ++k) {
      const Json o = Json::parse(lines[k]);
      const vek::PathCount& p = r.paths[k];
      EXPECT_EQ(Text(o, "path"), p.path) << lines[k];
      if (events) {
        EXPECT_EQ(Text(o, "event"), p.event) << lines[k];
      }
      EXPECT_EQ(o["interactions"], p.interactions) << lines[k];
      EXPECT_EQ(o["records"], p.records) << lines[k];
    }
    const Json summary = Json::parse(lines.back());
    EXPECT_EQ(summary["records"], r.records);
    EXPECT_EQ(summary["interactions"], r.interactions);
    EXPECT_EQ(summary[events ? "path_events" : "paths"], r.paths.size());

    // The messages are the command's, without its name.
    std::vector<std::string> said;
    for (const std::string& line : Lines(run.err)) {
      ASSERT_EQ(line.rfind("vekrec paths: ", 0), 0u) << line;
      said.push_back(line.substr(14));
    }
    EXPECT_EQ(said, r.messages);
  }
  // What the records hold, in the order the function gives it.
  const vek::PathsResult r = vek::Paths({suite});
  std::vector<std::string> paths;
  for (const vek::PathCount& p : r.paths)
    paths.push_back(p.path + " " + std::to_string(p.interactions) + " " +
                    std::to_string(p.records));
  EXPECT_EQ(paths, (std::vector<std::string>{"Main/Cut 1 1", "Main/Dialog/Name 1 1",
                                             "Main/Dialog/OK 3 2", "Main/\xE9l\xE8ve 1 1"}));
  EXPECT_EQ(r.records, 2);
  EXPECT_EQ(r.interactions, 6);
}

TEST(PathsApi, NothingFoundAndNothingReadable) {
  ScratchDir dir;
  fs::create_directories(dir / "empty");
  const vek::PathsResult none = vek::Paths({dir / "empty"});
  EXPECT_EQ(none.records, 0);
  EXPECT_TRUE(none.paths.empty());
  EXPECT_FALSE(none.failed);
  const vek::PathsResult missing = vek::Paths({dir / "missing.rec"});
  EXPECT_TRUE(missing.failed);
  ASSERT_EQ(missing.messages.size(), 1u);
  EXPECT_EQ(missing.messages[0].rfind(dir / "missing.rec", 0), 0u) << missing.messages[0];
}

}  // namespace
}  // namespace vektest
