#include "tests/textform/TextFormRun.h"

#include "tests/support/Programs.h"

namespace vektest {

std::string TextFormProgram() { return VekrecPath(); }

std::string TextFormSchema() {
  return std::string(VEK_SOURCE_DIR) + "/docs/text-form.rng";
}

RunResult DumpRecordFile(const std::string& rec,
                         const std::vector<std::string>& env) {
  return RunVekrec({"dump", rec}, "", "", env);
}

RunResult BuildRecordFile(const std::string& xml, const std::string& rec,
                          const std::vector<std::string>& env) {
  return RunVekrec({"build", xml, rec}, "", "", env);
}

RunResult Xmllint(const std::string& file, bool schema) {
  if (schema)
    return RunProgram({VEK_XMLLINT, "--noout", "--relaxng", TextFormSchema(), file});
  return RunProgram({VEK_XMLLINT, "--noout", file});
}

}  // namespace vektest
