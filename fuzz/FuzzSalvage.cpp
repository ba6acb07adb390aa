// vekrec salvage and diff on any bytes as a record file. Salvage must
// publish a new record exactly when it does not fail; a published record
// must read clean (no damage, no defect the walk reports) and salvage again
// into the same bytes; unless the input's size asks for --keep-unverified
// (one in eight), every interaction it holds must be byte for byte in the
// input (nothing made up of bytes no checksum covers). Then diff of the bytes and what salvage made (byte 0
// picks text or JSON, ident or path) must end with one of its statuses,
// its JSON parsing as JSON.
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTargets.h"
#include "platform/Coding.h"
#include "platform/RecordFormat.h"
#include "platform/VEKOutput.h"
#include "run/RunOutcome.h"
#include "record/BlockInteractions.h"
#include "suite/RecordDiff.h"
#include "api/Salvage.h"
#include "api/SourceRecord.h"

namespace vekfuzz {
namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// As vekrec check reads a record: to its end, every block walked.
bool ReadsClean(const std::string& path) {
  vek::suite::SourceRecord source(path);
  if (source.Open() != vek::suite::SourceRecord::Opened::kYes) return false;
  try {
    source.ForEachInteraction([](const vek::BlocInteraction&) {});
  } catch (const vek::RunAborted&) {
    return false;
  }
  return source.Damage() == nullptr && source.run().outcome.Get() == vek::Outcome::kOk;
}

// Whether every interaction of the record file bytes (as salvage writes
// it: every block whole) is found in source.
bool InventsNothing(const std::string& bytes, const std::string& source) {
  const char* limit = bytes.data() + bytes.size();
  for (std::size_t at = vek::format::kFileHeaderSize; at < bytes.size();) {
    std::uint32_t length = 0;
    std::size_t used = 0;
    if (vek::GetVarint32(bytes.data() + at + 1, limit, &length, &used) != vek::VarintResult::kOk)
      return false;
    const std::string_view payload(bytes.data() + at + 1 + used, length);
    at += 1 + used + length + vek::format::kCrcSize;
    if (at > bytes.size()) return false;
    if (!vek::format::StartsWithMemoryHeader(payload)) continue;
    vek::BlockInteractions walk(payload);
    vek::BlocInteraction f;
    while (walk.Next(&f))
      if (source.find(f.bloc) == std::string::npos) return false;
  }
  return true;
}

}  // namespace

int Salvage(const std::uint8_t* data, std::size_t size) {
  using vek::suite::SalvageResult;
  const std::string source = ScratchFolder() + "/source.rec";
  const std::string target = ScratchFolder() + "/target.rec";
  const std::string again = ScratchFolder() + "/rebuilt.rec";
  std::FILE* f = std::fopen(source.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  ::unlink(target.c_str());
  ::unlink(again.c_str());

  vek::suite::SalvageOptions salvage_options;
  salvage_options.keep_unverified = size % 8 == 7;
  const SalvageResult r = vek::suite::SalvageRecord(source, &target, salvage_options);
  const bool published = Exists(target);
  if (r.status == SalvageResult::kRefused) std::abort();
  if ((r.status == SalvageResult::kFailed) == published) std::abort();
  if (!salvage_options.keep_unverified && r.unverified != 0) std::abort();
  if (published) {
    if (!ReadsClean(target)) std::abort();
    if (!salvage_options.keep_unverified &&
        !InventsNothing(Bytes(target), std::string(reinterpret_cast<const char*>(data), size)))
      std::abort();
    const SalvageResult twice = vek::suite::SalvageRecord(target, &again);
    if (twice.status != SalvageResult::kClean || Bytes(again) != Bytes(target)) std::abort();
  }

  vek::suite::DiffOptions options;
  options.json = size > 0 && (data[0] & 1) != 0;
  options.by_path = size > 0 && (data[0] & 2) != 0;
  vek::OutputBuffer out, err;
  const int status =
      vek::suite::DiffRecords(source, published ? target : source, options, out, err);
  if (status != 0 && status != 1 && status != 3 && status != 4) std::abort();
  if (options.json && status != 1 && !nlohmann::json::accept(out.text().view())) std::abort();
  ::unlink(target.c_str());
  ::unlink(again.c_str());
  return 0;
}

}  // namespace vekfuzz

#ifndef VEK_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vekfuzz::Salvage(data, size);
}
#endif
