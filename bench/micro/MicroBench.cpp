// Inner loops of reading and writing records, one at a time:
//   Crc32Zlib/N          the CRC-32 of a file item of N bytes by zlib's crc32
//   Crc32Libdeflate/N    the same by libdeflate_crc32
//   Crc32/N              the same by vek::Crc32, the one the programs use
//   MarshalEncodeBloc    one interaction's bloc through a memory writer
//   MarshalDecodeBloc    the same bloc back through a memory reader
//   MarshalEncode/Decode<T>  a run of typed items of one type
//   Varint*              the LEB128 length codecs of platform/Coding.h
//   Fixed32*             the little-endian 32-bit codecs
// Bytes/s counts the bytes of the encoded form in every case.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Coding.h"
#include "platform/VEKCrc32.h"
#include "platform/VEKMarshal.h"

namespace {

// Fills n bytes from a linear congruential generator with a fixed seed, so every run and every
// routine under test sees the same data. The first step gives x = 3554416254, whose top byte is
// 211 (0xD3). With n = 0 the result is empty.
std::vector<char> Bytes(std::size_t n) {
  std::vector<char> v(n);
  std::uint32_t x = 12345;
  for (auto& c : v) {
    x = x * 1103515245u + 12345u;
    // The top byte is taken because the low bits of a generator modulo 2^32 repeat after very few
    // steps; the lowest one merely alternates.
    c = static_cast<char>(x >> 24);
  }
  return v;
}

// The buffer is built before the loop, so only the checksum is timed. DoNotOptimize keeps the
// compiler from dropping a call whose result nobody reads.
void Crc32Zlib(benchmark::State& state) {
  const auto data = Bytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // The narrowing to uInt loses nothing at the registered sizes, which end at 1 << 20.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(data.data()),
                      static_cast<uInt>(data.size()));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void Crc32Libdeflate(benchmark::State& state) {
  const auto data = Bytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::uint32_t crc = libdeflate_crc32(0, data.data(), data.size());
    benchmark::DoNotOptimize(crc);
  }
  // The iteration count is widened before the multiplication, so the byte total is computed in 64
  // bits.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Same buffer, start value and sizes as the two library cases, so the three rates can be compared
// directly.
void Crc32(benchmark::State& state) {
  const auto data = Bytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::uint32_t crc = vek::Crc32(0, data.data(), data.size());
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Expands to a chain of calls on the object BENCHMARK returns, so it has to stand between the
// macro and its semicolon. One list keeps the three cases on the same sizes.
#define VEK_CRC_SIZES ->Arg(16)->Arg(128)->Arg(1 << 10)->Arg(8 << 10)->Arg(64 << 10)->Arg(1 << 20)
BENCHMARK(Crc32Zlib) VEK_CRC_SIZES;
BENCHMARK(Crc32Libdeflate) VEK_CRC_SIZES;
BENCHMARK(Crc32) VEK_CRC_SIZES;
#undef VEK_CRC_SIZES

// A typical interaction: ident, path, event, a text, an INT, a DOUBLE and a
// few bytes.
constexpr char kIdent[] = "I000123";
constexpr char kPath[] = "MainWindow/CustomerDialog/AddressPanel/Street";
constexpr char kEvent[] = "TextChanged";
constexpr char kText[] = "Smith & Sons, Main Street 42";
constexpr unsigned char kBin[] = {1, 2, 3, 0xFF, 0x10, 0x20, 0x30, 0x40};
// Must equal the number of items WriteBloc writes: four texts, an int, a double and the bytes.
// MarshalDecodeBloc checks its count against it.
constexpr int kItemsABloc = 7;

// Used by both bloc benchmarks, so they measure the same form. The "- 1" leaves out the literal's
// NUL: kIdent occupies 8 bytes and 7 are written.
void WriteBloc(VEKMarshal& w) {
  int i = 42;
  double d = -1250.75;
  w.Write(kIdent, sizeof kIdent - 1);
  w.Write(kPath, sizeof kPath - 1);
  w.Write(kEvent, sizeof kEvent - 1);
  w.Write(kText, sizeof kText - 1);
  w << &i;
  w << &d;
  w.Write(kBin, static_cast<int>(sizeof kBin));
}

void MarshalEncodeBloc(benchmark::State& state) {
  // The writer is constructed once and reopened in each pass, so its construction is not timed.
  VEKMarshal w(VEKMarshalMemoryWriter);
  std::size_t size = 0;
  for (auto _ : state) {
    w.OpenArchiving();
    WriteBloc(w);
    const std::string_view form = w.FlushedView();
    benchmark::DoNotOptimize(form.data());
    size = form.size();
  }
  // The size comes from the last pass and stands for all of them, since each pass writes the same
  // values.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kItemsABloc);
}
BENCHMARK(MarshalEncodeBloc);

// Encodes the bloc once outside the timing and copies the form into a string of its own, which all
// the readers then share.
void MarshalDecodeBloc(benchmark::State& state) {
  VEKMarshal w(VEKMarshalMemoryWriter);
  w.OpenArchiving();
  WriteBloc(w);
  const std::string form(w.FlushedView());
  // Large enough for the longest item, the path with its 45 characters.
  char buf[256];
  for (auto _ : state) {
    // A new reader is made in each pass, so its construction and setup count in the time, unlike
    // the writer's in MarshalEncodeBloc.
    VEKMarshal r(VEKMarshalMemoryReader);
    r.OpenMemoryBuffer(form.data(), static_cast<int>(form.size()));
    r.InitHeader();
    r.SetMarshalFile('L', 1);
    int items = 0;
    // A length of 0 does not end the loop by itself: it goes on while the status is 0 and stops
    // once the length is not positive and the status is nonzero.
    while (r.ReadNextLength() > 0 || r.GetLastStatus() == 0) {
      // Set again for every item, because Read receives its address.
      int n = sizeof buf;
      r.Read(buf, &n);
      benchmark::DoNotOptimize(buf);
      ++items;
    }
    // A read that ended early would otherwise pass for a fast decode.
    if (items != kItemsABloc) state.SkipWithError("wrong item count");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * form.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kItemsABloc);
}
BENCHMARK(MarshalDecodeBloc);

// A run of this length spreads the cost of opening the archive, or of setting up the reader, over
// 256 items.
constexpr int kRun = 256;

// The type of &v selects the operator<< under test. The value is always zero, so the result shows
// the cost per type and not per value.
template <typename T>
void MarshalEncode(benchmark::State& state) {
  VEKMarshal w(VEKMarshalMemoryWriter);
  T v{};
  std::size_t size = 0;
  for (auto _ : state) {
    w.OpenArchiving();
    for (int i = 0; i < kRun; ++i) w << &v;
    size = w.FlushedView().size();
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRun);
}

// Reads back exactly kRun items by count, without looking for the end, so both loops over kRun
// must stay in step.
template <typename T>
void MarshalDecode(benchmark::State& state) {
  VEKMarshal w(VEKMarshalMemoryWriter);
  w.OpenArchiving();
  T v{};
  for (int i = 0; i < kRun; ++i) w << &v;
  const std::string form(w.FlushedView());
  for (auto _ : state) {
    VEKMarshal r(VEKMarshalMemoryReader);
    r.OpenMemoryBuffer(form.data(), static_cast<int>(form.size()));
    r.InitHeader();
    r.SetMarshalFile('L', 1);
    for (int i = 0; i < kRun; ++i) {
      r.ReadNextLength();
      int n = 0;
      r.Read(&v, &n);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * form.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRun);
}
BENCHMARK(MarshalEncode<short>);
BENCHMARK(MarshalEncode<int>);
BENCHMARK(MarshalEncode<double>);
BENCHMARK(MarshalDecode<short>);
BENCHMARK(MarshalDecode<int>);
BENCHMARK(MarshalDecode<double>);

// Values whose shortest form takes state.range(0) bytes.
std::vector<std::uint32_t> VarintValues(int bytes) {
  // Smallest value for each length, indexed by the byte count: a LEB128 byte carries 7 bits, so
  // two bytes start at 1 << 7. Entry 0 only pads the table.
  static constexpr std::uint32_t kLow[] = {0, 0, 1u << 7, 1u << 14, 1u << 21, 1u << 28};
  std::vector<std::uint32_t> v(1024);
  const std::uint32_t lo = kLow[bytes];
  // For 2 bytes, lo is 128 and span 16256, giving values from 128 to 16383. Five bytes need their
  // own bound, as kLow[6] does not exist. The argument must be 1 to 5: 0 would make span 0 and the
  // modulo below a division by zero.
  const std::uint32_t span = bytes == 5 ? 0x7FFFFFFFu - lo : kLow[bytes + 1] - lo;
  std::uint32_t x = 7;
  for (auto& e : v) {
    x = x * 1103515245u + 12345u;
    e = lo + x % span;
  }
  return v;
}

void VarintEncode(benchmark::State& state) {
  const auto values = VarintValues(static_cast<int>(state.range(0)));
  // Five bytes is the longest form of a 32-bit value, so the unchecked pointer below stays inside
  // the buffer.
  std::vector<char> out(values.size() * 5);
  std::size_t total = 0;
  for (auto _ : state) {
    char* p = out.data();
    // EncodeVarint32 returns the bytes it wrote, which packs the values without gaps.
    for (std::uint32_t v : values) p += vek::EncodeVarint32(p, v);
    total = static_cast<std::size_t>(p - out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(VarintEncode)->DenseRange(1, 5);

void VarintPut(benchmark::State& state) {
  const auto values = VarintValues(static_cast<int>(state.range(0)));
  std::string out;
  // Reserved up front, and clear() leaves the capacity in place, so the appends are timed without
  // reallocation.
  out.reserve(values.size() * 5);
  for (auto _ : state) {
    out.clear();
    for (std::uint32_t v : values) vek::PutVarint32(&out, v);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(VarintPut)->DenseRange(1, 5);

void VarintDecode(benchmark::State& state) {
  const auto values = VarintValues(static_cast<int>(state.range(0)));
  std::string in;
  for (std::uint32_t v : values) vek::PutVarint32(&in, v);
  for (auto _ : state) {
    const char* p = in.data();
    const char* limit = p + in.size();
    std::uint32_t sum = 0;
    while (p < limit) {
      std::uint32_t v = 0;
      std::size_t used = 0;
      // Leaves the loop on a failed decode, where used could not be relied on to move p forward.
      if (vek::GetVarint32(p, limit, &v, &used) != vek::VarintResult::kOk) break;
      // The sum makes every decoded value count; its unsigned wraparound does no harm.
      sum += v;
      p += used;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(VarintDecode)->DenseRange(1, 5);

void Fixed32Encode(benchmark::State& state) {
  std::vector<char> out(1024 * 4);
  for (auto _ : state) {
    // The product wraps modulo 2^32 and varies all four bytes: i = 2 stores 1013904226 at offset
    // 8. The last value ends exactly at byte 4096.
    for (std::uint32_t i = 0; i < 1024; ++i) vek::EncodeFixed32(out.data() + 4 * i, i * 2654435761u);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
}
BENCHMARK(Fixed32Encode);

void Fixed32Decode(benchmark::State& state) {
  const auto in = Bytes(1024 * 4);
  for (auto _ : state) {
    std::uint32_t sum = 0;
    // Steps through the 4096 bytes in fours, and the sum keeps each decode alive.
    for (std::size_t i = 0; i < 1024; ++i) sum += vek::DecodeFixed32(in.data() + 4 * i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
}
BENCHMARK(Fixed32Decode);

}  // namespace

// Stands outside the namespace because it defines main, which runs the benchmarks registered
// above.
BENCHMARK_MAIN();
