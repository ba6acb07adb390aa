// vek-expat-parse FILE: parses FILE with Expat, fed 64 KiB at a time as the
// text form's build feeds it, with handlers that do nothing (so that Expat
// still reports every element, attribute and text); what a build of the
// same XML cannot go below in one parser. Exit status 0 when the XML is
// well-formed, 1 otherwise (the error on standard error).
#include <expat.h>

#include <cstdio>
#include <vector>

namespace {

void XMLCALL OnStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL OnEnd(void*, const XML_Char*) {}
void XMLCALL OnText(void*, const XML_Char*, int) {}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: vek-expat-parse FILE\n", stderr);
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser, OnText);
  std::vector<char> buffer(std::size_t{64} << 10);
  int status = 0;
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
    const bool last = n < buffer.size();
    if (XML_Parse(parser, buffer.data(), static_cast<int>(n), last) == XML_STATUS_ERROR) {
      std::fprintf(stderr, "vek-expat-parse: %s: line %lu: %s\n", argv[1],
                   static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)),
                   XML_ErrorString(XML_GetErrorCode(parser)));
      status = 1;
      break;
    }
    if (last) break;
  }
  if (status == 0 && std::ferror(file)) {
    std::perror(argv[1]);
    status = 1;
  }
  XML_ParserFree(parser);
  std::fclose(file);
  return status;
}
