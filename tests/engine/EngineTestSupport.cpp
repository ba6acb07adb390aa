/*
 * Runs the record tools and xmllint for the engine tests and turns their results into strings to
 * compare or into gtest failures. The helpers share no state; a test links them through the record
 * paths it passes.
 */
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/Programs.h"
#include "tests/support/Xmllint.h"

namespace enginetest {

vektest::RunResult Vekrecord(const std::vector<std::string>& args,
                             bool real_header) {
  if (real_header) return vektest::RunVekrecord(args);
  return vektest::RunVekrecord(args, "", {"WKZ_RPV_IN=1"});
}

void WriteRecord(const std::string& path,
                 const std::vector<Transaction>& transactions) {
  vektest::RecordBuilder rec;
  rec.Header();
  for (const Transaction& t : transactions) rec.Transaction(t);
  rec.WriteTo(path);
}

void BuildFromXml(const std::string& xml_path, const std::string& record_path) {
  vektest::RunResult r = vektest::RunVekrec({"build", xml_path, record_path});
  // ASSERT_EQ needs a void function and leaves only this helper, so the calling test still runs on
  // after a failed build.
  ASSERT_EQ(r.status, 0) << r.err;
}

std::string DumpInteractions(const std::string& record_path) {
  vektest::RunResult r = vektest::RunVekrec({"dump", record_path});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::size_t at = r.out.find("<Interactions>");
  EXPECT_NE(at, std::string::npos) << r.out;
  // Without the marker the whole output is returned, since substr would throw on npos.
  return at == std::string::npos ? r.out : r.out.substr(at);
}

std::string XmlProblems(const std::string& xml) {
  vektest::RunResult r = vektest::XmllintText(xml);
  if (r.status == 0) return {};
  // The status keeps the result non-empty even if xmllint printed nothing.
  return "xmllint status " + std::to_string(r.status) + ": " + r.err;
}

std::string SchemaProblems(const std::string& xml) {
  const std::filesystem::path docs = std::filesystem::path(VEK_SOURCE_DIR) / "docs";
  std::error_code ec;
  std::string problems;
  // With ec, a docs folder that cannot be opened gives an end iterator instead of an exception, so
  // the loop is skipped.
  for (const auto& entry : std::filesystem::directory_iterator(docs, ec)) {
    if (entry.path().extension() != ".rng") continue;
    vektest::RunResult r = vektest::XmllintText(xml, entry.path().string());
    if (r.status != 0) problems += entry.path().filename().string() + ": " + r.err;
  }
  return problems;
}

}  // namespace enginetest
