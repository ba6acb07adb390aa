/*
 * Feeds the input to a reader opened over memory and pulls items from it until the reader's status
 * turns nonzero. Each pass measures the next item, asks for its type code and reads it into a
 * variable chosen by that code, so measuring comes before every read.
 */
#include <cstring>
#include <memory>

#include "fuzz/FuzzTargets.h"
#include "platform/VEKMarshal.h"

namespace vekfuzz {

int MemoryReader(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly size bytes, so that any read past it is caught.
  std::unique_ptr<char[]> buf(new char[size > 0 ? size : 1]);
  // Empty input still gets a one-byte buffer, so the pointer is valid, while the reader is told
  // the length is 0.
  if (size > 0) std::memcpy(buf.get(), data, size);

  VEKMarshal reader(VEKMarshalMemoryReader);
  reader.OpenMemoryBuffer(buf.get(), static_cast<int>(size));
  reader.InitHeader();
  reader.SetMarshalFile('L', 1);
  char bytes[64];
  for (;;) {
    int n = reader.ReadNextLength();
    if (reader.GetLastStatus() != 0) break;
    const int code = MshLastDataType();
    int want = n;
    switch (code) {
      case 2: { short v; reader.Read(&v, &want); break; }
      case 3: { int v; reader.Read(&v, &want); break; }
      case 4: { VEKLong v; reader.Read(&v, &want); break; }
      case 5: { unsigned v; reader.Read(&v, &want); break; }
      case 6: { float v; reader.Read(&v, &want); break; }
      case 7: { double v; reader.Read(&v, &want); break; }
      case 9: { unsigned short v; reader.Read(&v, &want); break; }
      case 10: { VEKULong v; reader.Read(&v, &want); break; }
      default: {
        // Every other item is bytes; odd codes are left for the next
        // measure to skip.
        if (code & 1) break;
        // An item of 200 bytes is asked for as 64; a count above 64 coming back in want would mean
        // more than the array holds, and traps.
        want = n < static_cast<int>(sizeof bytes) ? n : static_cast<int>(sizeof bytes);
        reader.Read(bytes, &want);
        if (want > static_cast<int>(sizeof bytes)) __builtin_trap();
        break;
      }
    }
  }
  reader.CleanArchiving();
  reader.CloseArchiveBuffer();
  reader.CloseArchiving();
  return 0;
}

}  // namespace vekfuzz

#ifndef VEK_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vekfuzz::MemoryReader(data, size);
}
#endif
