#include "record/ErrorFrame.h"

#include <string>

namespace vek {
namespace {

void Frame(OutputBuffer& err, std::string_view head, std::string_view tag,
           std::string_view explanation, std::string_view source,
           std::string_view closing) {
  TextBuffer& t = err.text();
  for (std::string_view line :
       {head, tag, std::string_view("Explanation : "), explanation,
        std::string_view("Source : "), source, closing}) {
    t.append(line);
    t.push_back('\n');
  }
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
  err.text().append(line);
  err.text().push_back('\n');
  err.Commit();
}

}  // namespace vek
