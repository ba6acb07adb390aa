/*
 * Writes error frames and single warning lines; both frames share one writer and differ in head,
 * tag and closing row.
 */
#include "record/ErrorFrame.h"

#include <string>

#include "platform/VEKTerminalText.h"

namespace vek {
namespace {

void Frame(OutputBuffer& err, std::string_view head, std::string_view tag,
           std::string_view explanation, std::string_view source,
           std::string_view closing) {
  // The explanation and the source may hold texts of the record.
  for (std::string_view line :
       {head, tag, std::string_view("Explanation : "), explanation,
        std::string_view("Source : "), source, closing}) {
    // Fixed lines and record texts take the same path. The newline is added after each, so an
    // empty explanation still takes up its line and the frame keeps its seven.
    AppendRecordText(err, line);
    err.text().push_back('\n');
  }
  // One commit after the loop hands the frame on whole, not line by line.
  err.Commit();
}

}  // namespace

void PrintMarshalFrame(OutputBuffer& err, std::string_view explanation,
                       std::string_view source) {
  Frame(err, "==VEKRecord Error======================", "/VEKRecordMarshal/ ",
        explanation, source, "=======================================");
}

void PrintStructFrame(OutputBuffer& err, std::string_view explanation,
                      std::string_view source) {
  Frame(err, "==VEKRecord Error=============", "/VEKRecordStruct/ ", explanation,
        source, "=============================");
}

void PrintErrorLine(OutputBuffer& err, std::string_view line) {
  AppendRecordText(err, line);
  err.text().push_back('\n');
  err.Commit();
}

}  // namespace vek
