// xmllint, the XML parser and RELAX NG validator the tests check documents
// with: the one place that runs it.
#ifndef VEK_TESTS_SUPPORT_XMLLINT_H_
#define VEK_TESTS_SUPPORT_XMLLINT_H_

#include <string>

#include "tests/support/TestUtil.h"

namespace vektest {

// The xmllint program the build found.
std::string XmllintPath();
// The text form's schema in the source tree (docs/text-form.rng).
std::string TextFormSchemaPath();

// xmllint --noout on a file, or on a document given as text (on its
// standard input); with --relaxng schema when schema is not empty. Status 0
// when the document parses (and validates); the complaint on err.
RunResult XmllintFile(const std::string& file, const std::string& schema = "");
RunResult XmllintText(const std::string& xml, const std::string& schema = "");

}  // namespace vektest

#endif  // VEK_TESTS_SUPPORT_XMLLINT_H_
