/*
 * Runs vekrec's dump and build for the tests, passing the file paths as arguments and returning
 * the RunResult unchecked, so each caller must test the status itself.
 */
#include "tests/textform/TextFormRun.h"

#include "tests/support/Programs.h"

namespace vektest {

std::string TextFormProgram() { return VekrecPath(); }

std::string TextFormSchema() { return TextFormSchemaPath(); }

RunResult DumpRecordFile(const std::string& rec,
                         const std::vector<std::string>& env) {
  return RunVekrec({"dump", rec}, "", "", env);
}

RunResult BuildRecordFile(const std::string& xml, const std::string& rec,
                          const std::vector<std::string>& env) {
  return RunVekrec({"build", xml, rec}, "", "", env);
}

}  // namespace vektest
