// How a record file reader's record ended, and where: the damage kinds
// VEKMarshal's file reader reports (VEKMarshal::Damage()).
#ifndef VEK_PLATFORM_VEKARCHIVEDAMAGE_H_
#define VEK_PLATFORM_VEKARCHIVEDAMAGE_H_

#include <string>

// How a file reader's record ended, and where.
struct VEKArchiveDamage {
  enum Kind {
    kNone,       // still reading
    kCleanEnd,   // end of file on an item boundary
    kTruncated,  // an item cut by the end of the file
    kCorrupt,    // bad varint, CRC mismatch, empty block
  };
  Kind kind = kNone;
  int block = 0;               // 1-based; the header block is 1
  long long offset = 0;        // byte offset of the damaged item in the file
  std::string what;            // short description, e.g. "CRC mismatch"
  bool IsDamage() const { return kind == kTruncated || kind == kCorrupt; }
};

#endif  // VEK_PLATFORM_VEKARCHIVEDAMAGE_H_
