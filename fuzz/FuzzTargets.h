// The fuzz targets as plain functions, so that the seed replay test can call
// them without libFuzzer. Each takes any bytes and must neither crash, hang,
// read out of bounds nor leak.
#ifndef VEK_FUZZ_FUZZTARGETS_H_
#define VEK_FUZZ_FUZZTARGETS_H_

#include <cstddef>
#include <cstdint>

namespace vekfuzz {

// The bytes as a record file, read through a replay stream: header (the
// -Check opening when the first byte is odd), then every block; each block
// is also copied to a capture stream.
int RecordFile(const std::uint8_t* data, std::size_t size);

// The bytes as a memory buffer: every item measured and read, with a typed
// read chosen by the item's code.
int MemoryReader(const std::uint8_t* data, std::size_t size);

// Where RecordFile and Walk keep their files (a fresh folder; set once).
void SetScratchFolder(const char* folder);

// The bytes as the blocks of a record file behind a well-formed header
// block (byte 0 picks one of the ten tools and its arguments; then each
// block is a u16le length and its bytes, given its CRC here), written once:
// -Check, whose document must parse as XML, then the tool picked, each run
// as ExecuteTools runs it. An edit must publish its target exactly when it
// did not fail, and a published target must read back to its clean end.
// Aborts when a promise is broken.
int Walk(const std::uint8_t* data, std::size_t size);

// The bytes as one of vekrec's edit files (byte 0 odd: its lines numbered):
// every edit accepted must name an editing tool, and its words written back
// as a line must read again as that one edit, word for word.
int EditList(const std::uint8_t* data, std::size_t size);

// The bytes as the JSON Lines form of a record, compiled as vekrec build
// --json compiles it: a record must be published exactly when the compile
// succeeds, and a published record must dump as JSON Lines that compile
// into the same bytes again.
int JsonBuild(const std::uint8_t* data, std::size_t size);

// The bytes as a record file, salvaged as vekrec salvage salvages it: a new
// record must be published exactly when the salvage does not fail, must
// read clean and must salvage again into the same bytes; then vekrec diff
// of the two (byte 0: JSON, by path) must end with one of its statuses.
int Salvage(const std::uint8_t* data, std::size_t size);

// The bytes as a known-paths file: its lines written back as vekrec paths
// writes them read back to the same paths, and the nearest known path of
// any line is a known one.
int KnownPaths(const std::uint8_t* data, std::size_t size);

// The bytes as a record file, read through the record API and written back
// through it: the copy must be the bytes of the source up to its damage (all
// of them for an undamaged record). Aborts when it is not.
int ApiReader(const std::uint8_t* data, std::size_t size);
}  // namespace vekfuzz

#endif  // VEK_FUZZ_FUZZTARGETS_H_
