// VEKRecordArchive: the marshal archive as the record code creates it on the
// heap. It adds nothing; every heap archive is one, deleted through its
// virtual destructor.
#ifndef VEK_RECORD_VEKRECORDARCHIVE_H_
#define VEK_RECORD_VEKRECORDARCHIVE_H_

#include "platform/VEKMarshal.h"

class VEKRecordArchive : public VEKMarshal {
 public:
  explicit VEKRecordArchive(int mode) : VEKMarshal(mode) {}
  ~VEKRecordArchive() override = default;
};

#endif  // VEK_RECORD_VEKRECORDARCHIVE_H_
