// VEKRecordIdentity: the values of the header block that opens every record
// file, and the field widths by which a header is read. One per process.
#ifndef VEK_RECORD_VEKRECORDIDENTITY_H_
#define VEK_RECORD_VEKRECORDIDENTITY_H_

#include "platform/VEKString.h"

class VEKRecordStream;

class VEKRecordIdentity {
 public:
  static VEKRecordIdentity* Instance();
  virtual ~VEKRecordIdentity();

  const VEKString& GetVendor() const { return Vendor; }
  const VEKString& GetTool() const { return Tool; }
  const VEKString& GetVersion() const { return Version; }
  const VEKString& GetFrame() const { return Frame; }
  // Stamps Date with the current local time, "%d/%m/%Y %H:%M:%S".
  const VEKString& SetDateNow();

  // Capture open: writes the header block and the "##" console lines.
  void WriteHeader(VEKRecordStream* stream);
  // Replay open: takes the first block and cuts it into fields; for -Check
  // prints the XML declaration, the Record start tag and the Source element.
  void ReadHeader(VEKRecordStream* stream);

  VEKString IdentTag;
  VEKString Separator1;
  VEKString Separator2;
  VEKString Frame;
  VEKString Vendor;
  VEKString Tool;
  VEKString Version;
  VEKString Date;

 private:
  VEKRecordIdentity();
};

#endif  // VEK_RECORD_VEKRECORDIDENTITY_H_
