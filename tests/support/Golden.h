// The golden document of the tests: one small session (two transactions,
// every data type once, texts to escape, a value that only a BIN form
// shows, a BLOC line) and the record it describes. The text form's build
// and dump, and vekrecord's -Check, are all checked against this one text
// (tests/support/golden/session.xml, the form vekrec dump writes).
#ifndef VEK_TESTS_SUPPORT_GOLDEN_H_
#define VEK_TESTS_SUPPORT_GOLDEN_H_

#include <string>

#include "tests/support/RecordFixture.h"

namespace vektest {

// The document as vekrec dump writes it for GoldenRecord().
std::string GoldenDocument();
// The same document with another Source element: source is its text up
// to, not with, "</Source>" (the -Check form has File, and Date only
// without WKZ_RPV_IN).
std::string GoldenDocumentWithSource(const std::string& source);
// The record the document describes, under header: two transactions, each
// closed by "CEOB".
std::string GoldenRecord(const HeaderFields& header = {});

}  // namespace vektest

#endif  // VEK_TESTS_SUPPORT_GOLDEN_H_
