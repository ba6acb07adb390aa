// Running the tools end to end on record files for the engine's tests.
#ifndef VEK_TESTS_ENGINE_ENGINETESTSUPPORT_H_
#define VEK_TESTS_ENGINE_ENGINETESTSUPPORT_H_

#include <string>
#include <vector>

#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"

namespace enginetest {

using vektest::Interaction;
using Transaction = std::vector<Interaction>;

// vekrecord with args, under WKZ_RPV_IN (no file name, date or capture
// lines) unless real_header is set.
vektest::RunResult Vekrecord(const std::vector<std::string>& args,
                             bool real_header = false);

// A record file of the given transactions (each with its "CEOB" bloc),
// under the default header.
void WriteRecord(const std::string& path, const std::vector<Transaction>& transactions);

// vekrec build IN OUT; fails the test when it fails.
void BuildFromXml(const std::string& xml_path, const std::string& record_path);

// The exact text form of a record (vekrec dump) from its
// <Interactions> line on, so that two records are compared without their
// header. Fails the test when the dump fails.
std::string DumpInteractions(const std::string& record_path);

// Empty when xmllint parses the document; its complaint otherwise.
std::string XmlProblems(const std::string& xml);
// Empty when the document validates against the text form's schema, or
// when no schema is present in docs/; the complaint otherwise.
std::string SchemaProblems(const std::string& xml);

}  // namespace enginetest

#endif  // VEK_TESTS_ENGINE_ENGINETESTSUPPORT_H_
