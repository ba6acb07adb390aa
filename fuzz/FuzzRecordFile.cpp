// The record stream's replay side copies any bytes as a record file block
// by block; then the record reader read at offsets must give each block
// that the reader in order gives, and the same damage where it stops.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/VEKOutput.h"
#include "run/Run.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTargets.h"
#include "record/RecordReader.h"
#include "record/VEKRecordStream.h"

namespace vekfuzz {
namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Every item of the file in order, then again at the offsets where the
// first reading found them, through windows of two sizes.
void ReadAtOffsetsAsInOrder(const std::string& path) {
  vek::RecordReader in_order;
  if (in_order.Open(path) != vek::RecordReader::Opened::kYes) return;
  std::vector<vek::RecordBlock> blocks;
  std::vector<std::string> payloads;
  vek::RecordBlock b;
  while (in_order.NextItem(&b)) {
    blocks.push_back(b);
    payloads.emplace_back(b.payload);
  }
  const vek::RecordDamage* damage = in_order.Damage();
  for (const std::size_t window : {std::size_t{0}, std::size_t{64}}) {
    vek::RecordReader at;
    Check(at.OpenAt(path, window) == vek::RecordReader::Opened::kYes);
    long long end = 8;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      vek::RecordBlock got;
      vek::RecordDamage d;
      Check(at.ReadBlockAt(blocks[i].offset, &got, &d) == vek::RecordReader::At::kBlock);
      Check(got.payload == payloads[i] && got.size == blocks[i].size &&
            got.crc == blocks[i].crc && got.code == blocks[i].code &&
            got.length_size == blocks[i].length_size);
      Check(at.ItemEndAt(got.offset) == got.offset + got.size);
      end = got.offset + got.size;
    }
    vek::RecordBlock got;
    vek::RecordDamage d;
    const vek::RecordReader::At last = at.ReadBlockAt(end, &got, &d);
    if (damage == nullptr) {
      Check(last == vek::RecordReader::At::kEnd);
    } else {
      Check(last == vek::RecordReader::At::kDamage && d.offset == damage->offset &&
            d.kind == damage->kind && d.what == damage->what);
    }
  }
}

}  // namespace

int RecordFile(const std::uint8_t* data, std::size_t size) {
  const std::string source = ScratchFolder() + "/source.rec";
  const std::string target = ScratchFolder() + "/target.rec";
  std::FILE* f = std::fopen(source.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  ::unlink(target.c_str());

  vek::OutputBuffer out, err;  // in memory: nothing of interest is printed
  vek::Run run;
  run.tool_mode = size > 0 && (data[0] & 1) ? 5 : 2;
  run.source_name = source;
  run.target_name = target;
  run.out = &out;
  run.err = &err;
  run.test_input = true;
  try {
    VEKRecordStream replay(2, run);
    replay.Open(2);
    VEKRecordStream capture(1, run);
    capture.Open(1);
    char* block = nullptr;
    int length = 0;
    while (replay.ReadBlock(&block, &length) == 0) {
      if (block[length] != '\0') std::abort();
      capture.WriteBlock(block, length);
    }
    replay.Close();
    capture.Close();
  } catch (const vek::RunAborted&) {
    // A file that cannot be opened ends the run, not the process.
  }
  ::unlink(target.c_str());
  ReadAtOffsetsAsInOrder(source);
  return 0;
}

}  // namespace vekfuzz

#ifndef VEK_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The header's console and XML lines are of no interest here.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  setenv("WKZ_RPV_IN", "1", 1);
  return 0;
}
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vekfuzz::RecordFile(data, size);
}
#endif
