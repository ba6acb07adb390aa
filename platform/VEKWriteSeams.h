// Test seams of the record file writer (VEKMarshal's file mode), each read
// from the environment once, at the first file writer of the process (the
// fault tests set them for the programs they run; nothing else should):
//   VEK_NAMED_TEMPORARY_FILES=1   the named temporary file, as where the
//                                 system has no unnamed ones
//   VEK_WRITE_FAULT=CALL:N:WHAT   the Nth call (from 1) of CALL, "write"
//                                 (write(2)), "fsync" (the record's) or
//                                 "link" (publishing), made by the file
//                                 writers of the process, fails with errno
//                                 WHAT (a number, or ENOSPC, EIO, EDQUOT,
//                                 EFBIG, EROFS, EACCES, EPERM, EEXIST,
//                                 EMLINK), or, with WHAT "stop", the
//                                 process stops itself (SIGSTOP) just
//                                 before that call and makes it when
//                                 continued
// vek::SetNamedTemporaryFilesForTest and vek::SetWriteFaultForTest set the
// same in process.
#ifndef VEK_PLATFORM_VEKWRITESEAMS_H_
#define VEK_PLATFORM_VEKWRITESEAMS_H_

namespace vek {

// 1 forces the named temporary file, 0 the unnamed one where the system has
// it, -1 goes back to what VEK_NAMED_TEMPORARY_FILES says.
void SetNamedTemporaryFilesForTest(int on);
// The fault in VEK_WRITE_FAULT's form ("write:3:ENOSPC"); null or a form
// that does not parse clears it. The calls are counted from here.
void SetWriteFaultForTest(const char* spec);

// What the file writer asks of the seams.
enum WriteFaultCall { kWriteFaultWrite = 0, kWriteFaultFsync = 1, kWriteFaultLink = 2 };
// 0 when the call goes on; otherwise the errno it is to fail with. A fault
// that stops the process stops it here, before the call, and lets it go on
// when continued.
int InjectedWriteFault(WriteFaultCall call);
// True when the writer is to use a named temporary file even where the
// system has unnamed ones.
bool NamedTemporaryFilesForced();

}  // namespace vek

#endif  // VEK_PLATFORM_VEKWRITESEAMS_H_
