// A program over the record API: checks records as vekrec check does and
// prints one line a record (its status, transactions and interactions, and
// where it is damaged).
//
//   check-records session.rec suite/
//
// Exit status 0 when every record is clean, 3 when one is damaged or has
// defects, 1 when one could not be read.
#include <cstdio>
#include <string>
#include <vector>

#include <vek/Check.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: check-records PATH...\n");
    return 2;
  }
  const std::vector<std::string> paths(argv + 1, argv + argc);
  std::string error;
  const std::vector<vek::CheckedRecord> records = vek::Check(paths, {}, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "check-records: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  for (const vek::CheckedRecord& r : records) {
    std::printf("%s\t%s\t%lld\t%lld", r.record.c_str(), std::string(vek::StatusName(r.status)).c_str(),
                static_cast<long long>(r.transactions), static_cast<long long>(r.interactions));
    if (r.status == vek::CheckedRecord::Status::kDamaged)
      std::printf("\tblock %lld offset %lld: %s", static_cast<long long>(r.block),
                  static_cast<long long>(r.offset), r.damage.c_str());
    std::printf("\n");
    switch (r.status) {
      case vek::CheckedRecord::Status::kOk:
        break;
      case vek::CheckedRecord::Status::kFailed:
        status = 1;
        break;
      default:
        if (status == 0) status = 3;
    }
  }
  return status;
}
