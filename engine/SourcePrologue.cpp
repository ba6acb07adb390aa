/*
 * Appends the prologue to the run's text buffer and commits it before the source reports on its
 * header. The tool mode chooses between a bare line break and the opening of an XML document.
 */
#include "engine/SourcePrologue.h"

#include "record/DataTypes.h"
#include "record/HeaderForm.h"
#include "record/RecordXml.h"
#include "run/RunParameters.h"

namespace vek {

void PrintSourcePrologue(Run& run, VEKRecordStream& source) {
  // A record without a header shows empty fields.
  const RecordHeader none;
  const RecordHeader* found = source.Header();
  // The reference may bind to none, which therefore has to live until the end of the function.
  const RecordHeader& h = found != nullptr ? *found : none;
  TextBuffer& out = run.out->text();
  if (run.tool_mode != kToolCheck) {
    out.push_back('\n');
  } else {
    // Test input blanks the file name and leaves out the date.
    const bool test_input = run.test_input;
    run.out->SetXmlDocument(true);
    AppendDocumentStart(&out);
    out.append("<Source\n");
    const char* file = source.FileName != nullptr ? source.FileName : "";
    AppendCheckAttribute(&out, "File", test_input ? "" : file, "\n");
    AppendCheckAttribute(&out, "Vendor", h.vendor, "\n");
    AppendCheckAttribute(&out, "Tool", h.tool, "\n");
    out.append("  Version=\"");
    AppendInteger(&out, h.version);
    // Whichever attribute comes last must close the start tag: Version without a date, otherwise
    // Date with its ">".
    out.append(test_input ? "\">\n" : "\"\n");
    if (!test_input) AppendCheckAttribute(&out, "Date", h.date, ">\n");
    out.append("</Source>\n");
  }
  run.out->Commit();
  // Said after the header's lines, which the run has printed.
  source.ReportHeader();
}

}  // namespace vek
