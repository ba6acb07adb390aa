/*
 * Wraps the input in intact framing, so that its bytes get past the checksums to the code that
 * walks blocks, and runs tools over the resulting file. Walk first runs the check tool and parses
 * its output as XML, then runs the tool chosen by byte 0 twice over the same source, without and
 * with extra threads, and compares the results. The target is removed before and between those two
 * runs, because its existence is what shows that a run published. A mismatch aborts the process.
 */
#include <expat.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ToolVariables.h"
#include "engine/VEKRecordEngine.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTargets.h"
#include "platform/Coding.h"
#include "platform/VEKMarshal.h"
#include "platform/VEKOutput.h"
#include "run/Run.h"
#include "run/RunParameters.h"

namespace vekfuzz {
namespace {

// Appends a type byte, the size as a varint, the bytes and a 32-bit checksum. The checksum covers
// the type and size as well, so it runs from start and is computed before it is appended itself. A
// 3-byte block takes 1 + 1 + 3 + 4 = 9 bytes.
void AppendFileItem(std::string& file, const std::uint8_t* block,
                    std::size_t size) {
  const std::size_t start = file.size();
  file.push_back('\x01');
  vek::PutVarint32(&file, static_cast<std::uint32_t>(size));
  file.append(reinterpret_cast<const char*>(block), size);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(file.data() + start),
              static_cast<uInt>(file.size() - start));
  vek::PutFixed32(&file, static_cast<std::uint32_t>(crc));
}

// One of the ten tools with arguments that fit the seeds' interactions
// (idents I1 and I2, paths Win/OK and Win/Cancel, event Activate). Bits 0-3
// of the selector pick the tool, bits 4-7 its arguments.
struct ToolCall {
  int mode;
  std::vector<std::string> args;
};

// The tool comes from the whole byte modulo 10 and the arguments from its upper four bits.
// Selector 0x25 is 37, so case 7 is taken with high equal to 2, which searches for Win.
ToolCall PickTool(std::uint8_t selector) {
  static const char* const kValues[] = {"42",    "-1", "0.1", "abc", "",   "70000",
                                        "1e300", "x",  "-0",  "65535", "4294967295",
                                        "<&>",   "1e-45", "-32768", "\xC3\xA9", "\xFF"};
  static const char* const kIdents[] = {"I1", "I2", "CEOB", "A"};
  const unsigned high = selector >> 4;
  // high runs from 0 to 15, so kValues must keep 16 entries; the idents use just its low two bits
  // and need four.
  const std::string value = kValues[high];
  const std::string ident = kIdents[high & 3];
  switch (selector % 10) {
    case 0:
      if (high & 4) return {vek::kToolChangePath, {"Win/OK", "Win/New", ident}};
      return {vek::kToolChangePath, {"Win/OK", high & 8 ? "" : "Win/New"}};
    case 1: return {vek::kToolChangeSubPath, {high & 1 ? "OK" : "Win", "Frame"}};
    case 2:
      // The item number is 1, 4, 7 or 10. With high equal to 6 the call changes item 7 of CEOB to
      // 1e300.
      return {vek::kToolChangeData, {ident, std::to_string(1 + (high & 3) * 3), value}};
    case 3: return {vek::kToolDelete, {ident}};
    case 4: return {vek::kToolDeleteSubPath, {high & 1 ? "Cancel" : "OK"}};
    // When high has bit 3 set, the event name carries ESC and BEL control characters.
    case 5: return {vek::kToolChangeEvent, {ident, high & 8 ? "Click\x1b]0;t\a" : "Click"}};
    case 6: return {vek::kToolChangeDataString, {high & 1 ? "b" : "a", value}};
    case 7: return {vek::kToolFindCmd, {high & 1 ? "Cancel" : "Win"}};
    case 8: return {vek::kToolFindPath, {high & 1 ? "Win/Cancel" : "Win/OK"}};
    default: return {vek::kToolCheck, {}};
  }
}

bool WritesTarget(int mode) {
  return mode != vek::kToolCheck && mode != vek::kToolFindCmd && mode != vek::kToolFindPath;
}

// Runs one tool as ExecuteTools does, over outputs in memory, the walk in
// threads threads besides the caller's.
vek::Outcome RunTool(const ToolCall& call, const std::string& source,
                     const std::string& target, std::string* out_text,
                     std::string* err_text = nullptr, unsigned threads = 0) {
  vek::OutputBuffer out, err;
  vek::Run run;
  run.tool_mode = call.mode;
  run.source_name = source;
  if (WritesTarget(call.mode)) run.target_name = target;
  run.out = &out;
  run.err = &err;
  run.test_input = true;
  run.read_threads = threads;
  // An argument the tool was not given becomes null, which differs from an empty string. The
  // others point into call.args, so call must outlive the run.
  auto arg = [&](std::size_t k) {
    return k < call.args.size() ? call.args[k].c_str() : nullptr;
  };
  const vek::ToolVariables tool = vek::MakeToolVariables(call.mode, arg(0), arg(1), arg(2));
  {
    // The inner scope destroys the engine before the outputs and the outcome are read, so whatever
    // its destructor still does is included.
    VEKRecordEngine engine(run);
    engine.Run(tool);
    engine.Finish();
  }
  if (out_text != nullptr) *out_text = out.Take();
  if (err_text != nullptr) *err_text = err.Take();
  return run.outcome.Get();
}

// The -Check document must be well-formed XML.
void ParseOrAbort(const std::string& xml) {
  XML_Parser p = XML_ParserCreate(nullptr);
  if (p == nullptr) std::abort();
  // XML_TRUE marks this as the last piece, so an element left open is an error too.
  if (XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE) != XML_STATUS_OK) {
    std::fprintf(stderr, "-Check output is not well-formed: %s at line %lu\n%s\n",
                 XML_ErrorString(XML_GetErrorCode(p)),
                 static_cast<unsigned long>(XML_GetCurrentLineNumber(p)), xml.c_str());
    std::abort();
  }
  XML_ParserFree(p);
}

// A published target must read back to its clean end, every block whole.
void ReadBackOrAbort(const std::string& target) {
  VEKMarshal reader(VEKMarshalFileReader);
  if (reader.OpenArchiveBuffer(target.c_str(), "rb") <= 0) {
    std::fprintf(stderr, "published target cannot be opened: %s\n", reader.LastError().c_str());
    std::abort();
  }
  while (reader.GetLastStatus() == 0) reader.ReadNextLength();
  // The loop above ends on a nonzero status whatever its cause, so the damage kind has to tell a
  // clean end from a broken block. A target without a single block fails as well.
  if (reader.Damage().kind != VEKArchiveDamage::kCleanEnd || reader.BlocksRead() < 1) {
    std::fprintf(stderr, "published target is damaged: block %d: %s\n",
                 reader.Damage().block, reader.Damage().what.c_str());
    std::abort();
  }
  reader.CloseArchiving();
}

// The file at path from its second item on (the header holds the date), or
// empty when there is none.
std::string AfterHeader(const std::string& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[1 << 14];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
  }
  std::uint32_t length = 0;
  std::size_t used = 0;
  // The type byte sits at offset 8 and the length starts at 9. A length of 100 held in one byte
  // gives a skip of 9 + 1 + 100 + 4 = 114. Bytes too short or without a readable length come back
  // whole, so they still take part in the comparison.
  if (bytes.size() < 10 ||
      vek::GetVarint32(bytes.data() + 9, bytes.data() + bytes.size(), &length, &used) !=
          vek::VarintResult::kOk)
    return bytes;
  const std::size_t skip = 9 + used + length + 4;
  return skip < bytes.size() ? bytes.substr(skip) : std::string();
}

void WriteFileOrAbort(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  // A short write aborts, as the tools would otherwise run on a truncated file.
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    std::abort();
  ::close(fd);
}

}  // namespace

int Walk(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string source = ScratchFolder() + "/source.rec";
  const std::string target = ScratchFolder() + "/target.rec";

  // The file header and a well-formed header block, then every chunk as a
  // block with its CRC.
  static const char kHeader[] =
      "QUILVERANTHOMIXELRECORD21305/03/2021 14:07:09"
      "/                                                  /";
  std::string file("VEKMSH\x01L", 8);
  AppendFileItem(file, reinterpret_cast<const std::uint8_t*>(kHeader),
                 sizeof kHeader - 1);
  // Byte 0 is the selector, so the chunks start at 1. A chunk that claims 5 bytes when 3 are left
  // is cut to 3, which keeps at from passing size; a single byte left over at the end is ignored.
  std::size_t at = 1;
  while (at + 2 <= size) {
    std::size_t n = data[at] | (static_cast<std::size_t>(data[at + 1]) << 8);
    at += 2;
    if (n > size - at) n = size - at;
    AppendFileItem(file, data + at, n);
    at += n;
  }
  // Written once; both runs read the same file.
  WriteFileOrAbort(source, file);

  std::string xml;
  if (RunTool({vek::kToolCheck, {}}, source, target, &xml) != vek::Outcome::kFailed)
    ParseOrAbort(xml);

  const ToolCall call = PickTool(data[0]);
  // The check tool has already run above and writes no target, so there is nothing more to
  // compare.
  if (call.mode == vek::kToolCheck) return 0;
  ::unlink(target.c_str());
  std::string out, err;
  const vek::Outcome outcome = RunTool(call, source, target, &out, &err);
  bool published = false;
  std::string written;
  if (WritesTarget(call.mode)) {
    published = ::access(target.c_str(), F_OK) == 0;
    if (published != (outcome != vek::Outcome::kFailed)) {
      std::fprintf(stderr, "target %s with outcome %d\n",
                   published ? "published" : "missing", static_cast<int>(outcome));
      std::abort();
    }
    if (published) ReadBackOrAbort(target);
    // Taken before the unlink, since the threaded run uses the same target name. It is empty when
    // nothing was published.
    written = AfterHeader(target);
    ::unlink(target.c_str());
  }

  // The walk in threads gives what the walk in one thread gave: outputs,
  // outcome and target.
  std::string threaded_out, threaded_err;
  const vek::Outcome threaded =
      RunTool(call, source, target, &threaded_out, &threaded_err, 2);
  const bool threaded_published = ::access(target.c_str(), F_OK) == 0;
  // Targets are compared without their header block, whose date may differ between the two runs.
  if (threaded != outcome || threaded_out != out || threaded_err != err ||
      threaded_published != published ||
      (published && AfterHeader(target) != written)) {
    std::fprintf(stderr, "the walk in threads differs from the walk in one thread\n");
    std::abort();
  }
  ::unlink(target.c_str());
  return 0;
}

}  // namespace vekfuzz

#ifndef VEK_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Runs once before the first input. Failure messages go to stderr and so stay visible.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  setenv("WKZ_RPV_IN", "1", 1);
  return 0;
}
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vekfuzz::Walk(data, size);
}
#endif
