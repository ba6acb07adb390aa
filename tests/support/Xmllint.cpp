/*
 * Builds one xmllint command line for files and in-memory documents alike and hands it to
 * RunProgram, whose result goes back to the caller unchanged.
 */
#include "tests/support/Xmllint.h"

#include <vector>

namespace vektest {
namespace {

std::vector<std::string> Command(const std::string& schema, const std::string& input) {
  std::vector<std::string> argv = {XmllintPath(), "--noout"};
  if (!schema.empty()) {
    argv.push_back("--relaxng");
    argv.push_back(schema);
  }
  // The document comes last, after the options; "-" here makes xmllint read standard input.
  argv.push_back(input);
  return argv;
}

}  // namespace

std::string XmllintPath() { return VEK_XMLLINT; }

std::string TextFormSchemaPath() { return std::string(VEK_SOURCE_DIR) + "/docs/text-form.rng"; }

RunResult XmllintFile(const std::string& file, const std::string& schema) {
  return RunProgram(Command(schema, file));
}

RunResult XmllintText(const std::string& xml, const std::string& schema) {
  return RunProgram(Command(schema, "-"), "", {}, xml);
}

}  // namespace vektest
