// The two forms of vekrec diff's output, fed in the order of the records:
// the header fields that differ, then each interaction only in A, only in
// B, or in both with fields that differ.
//
// Text, one line each, fields separated by tabs (suite/FieldText.h):
//
//   header  FIELD  A-VALUE  B-VALUE          vendor, tool, version, date
//   -  TRANSACTION  IDENT  PATH  EVENT       only in A (its transaction in A)
//   +  TRANSACTION  IDENT  PATH  EVENT       only in B (its transaction in B)
//   ~  TRANSACTION  IDENT  WHAT  A-VALUE  B-VALUE
//                                            in both (its transaction in A)
//
// where WHAT is "path", "event", "data N" (the Nth data item; its values
// are "TYPE: VALUE", api/DataValueText.h, or "-" where that side has no
// Nth item) or "transaction" (the interaction "begins" a transaction on
// one side and "continues" the one before on the other).
//
// JSON: one object; docs/vekrec.1 gives its members. HTML: one page.
#ifndef VEK_SUITE_DIFFOUTPUT_H_
#define VEK_SUITE_DIFFOUTPUT_H_

#include <memory>
#include <string_view>

#include "api/DiffWriter.h"
#include "platform/VEKOutput.h"

namespace vek::suite {

// by: "ident" or "path", for the JSON.
std::unique_ptr<DiffWriter> MakeTextDiffWriter(OutputBuffer& out);
std::unique_ptr<DiffWriter> MakeJsonDiffWriter(OutputBuffer& out, std::string_view a,
                                               std::string_view b, std::string_view by);
// One HTML page of the look of dump --html (suite/HtmlDiffWriter.cpp).
std::unique_ptr<DiffWriter> MakeHtmlDiffWriter(OutputBuffer& out, std::string_view a,
                                               std::string_view b, std::string_view by);
// Writes nothing: for a caller that wants the counts alone.
std::unique_ptr<DiffWriter> MakeSilentDiffWriter();

}  // namespace vek::suite

#endif  // VEK_SUITE_DIFFOUTPUT_H_
