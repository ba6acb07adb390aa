#include "record/ErrorFrame.h"

#include <cstdio>

namespace vek {
namespace {

void Line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void Frame(std::string_view head, std::string_view tag,
           std::string_view explanation, std::string_view source,
           std::string_view closing) {
  // Standard output first, so that what was printed before the error keeps
  // its place when both streams go to one terminal or file.
  std::fflush(stdout);
  Line(head);
  Line(tag);
  Line("Explanation : ");
  Line(explanation);
  Line("Source : ");
  Line(source);
  Line(closing);
}

}  // namespace

void PrintMarshalFrame(std::string_view explanation, std::string_view source) {
  Frame("==VEKRecord Error======================", "/VEKRecordMarshal/ ",
        explanation, source, "=======================================");
}

void PrintStructFrame(std::string_view explanation, std::string_view source) {
  Frame("==VEKRecord Error=============", "/VEKRecordStruct/ ", explanation,
        source, "=============================");
}

}  // namespace vek
