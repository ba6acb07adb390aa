// The memory form: golden bytes, typed items, and readers over damaged or
// short buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/VEKMarshal.h"
#include "tests/support/RecordFixture.h"

namespace {

using vektest::EncodeItem;

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The loop variable is unsigned so that bytes from 0x80 up give a shift result of 8 to 15; a
  // signed char could give a negative index into digits.
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

std::string Flushed(VEKMarshal& writer) {
  // The writer is asked for its length first, so the string has room for all of the output before
  // the copy.
  std::string out(static_cast<std::size_t>(writer.FlushDataLength()), '\0');
  EXPECT_EQ(writer.FlushMarshalData(out.data(), -1),
            static_cast<int>(out.size()));
  return out;
}

// The bloc and block of the format page's worked example.
const char kExampleBloc1Hex[] =
    "4d01" "01024931" "010657696e2f4f4b" "01084163746976617465" "03042a000000";
// 4d 01 opens every memory buffer; then come code 1, length 4 and the letters CEOB, 8 bytes in
// all.
const char kExampleBloc2Hex[] = "4d01" "010443454f42";
// The two blocs are nested whole, each as an item of code 1 with its own 4d 01. 0x1e = 30 is the
// first bloc's size and 08 the second's, so the block takes 2 + (2 + 30) + (2 + 8) = 44 bytes.
const char kExampleBlockHex[] =
    "4d01" "011e"
    "4d01010249310106" "57696e2f4f4b0108" "4163746976617465" "03042a000000"
    "0108" "4d01010443454f42";

TEST(MarshalMemory, WorkedExampleIsByteExact) {
  // The fixture encodes from the format page alone.
  vektest::Interaction i1{"I1", "Win/OK", "Activate", {vektest::IntItem(42)}};
  EXPECT_EQ(Hex(vektest::EncodeBloc(i1)), kExampleBloc1Hex);
  EXPECT_EQ(Hex(vektest::EncodeEndBloc()), kExampleBloc2Hex);
  EXPECT_EQ(Hex(vektest::EncodeTransaction({i1})), kExampleBlockHex);

  // The marshal's memory writers give the same bytes.
  VEKMarshal bloc1(VEKMarshalMemoryWriter);
  bloc1.OpenArchiving();
  bloc1.Write("I1", 2);
  bloc1.Write("Win/OK", 6);
  bloc1.Write("Activate", 8);
  int v = 42;
  // The typed append takes a pointer to the value and picks the item code from its type: an int
  // gives code 3, length 4 and 2a 00 00 00.
  bloc1 << &v;
  const std::string b1 = Flushed(bloc1);
  EXPECT_EQ(Hex(b1), kExampleBloc1Hex);

  VEKMarshal bloc2(VEKMarshalMemoryWriter);
  bloc2.OpenArchiving();
  bloc2.Write("CEOB", 4);
  const std::string b2 = Flushed(bloc2);

  VEKMarshal block(VEKMarshalMemoryWriter);
  block.OpenArchiving();
  block.Write(b1.data(), static_cast<int>(b1.size()));
  block.Write(b2.data(), static_cast<int>(b2.size()));
  EXPECT_EQ(Hex(Flushed(block)), kExampleBlockHex);
  EXPECT_EQ(std::string(block.FlushedView()), Flushed(block));
}

TEST(MarshalMemory, NothingWrittenFlushesNothing) {
  VEKMarshal writer(VEKMarshalMemoryWriter);
  writer.OpenArchiving();
  // The two header bytes don't count until an item has been written, so an unused writer gives 0
  // and not 2.
  EXPECT_EQ(writer.FlushDataLength(), 0);
  EXPECT_TRUE(writer.FlushedView().empty());
  char c = 'x';
  EXPECT_EQ(writer.FlushMarshalData(&c, -1), 0);
  // The sentinel shows that an empty flush leaves the caller's memory alone.
  EXPECT_EQ(c, 'x');
  // An empty item is still an item.
  writer.Write("", 0);
  // The header is followed by code 1 and length 0, with no payload.
  EXPECT_EQ(Hex(Flushed(writer)), "4d010100");
}

// A reader over a heap copy of exactly the given bytes, so that the address
// sanitizer sees any read past them.
class Reader {
 public:
  // The result of InitHeader isn't looked at here; a bad header shows up in GetLastStatus, which
  // All() tests before it takes an item.
  explicit Reader(const std::string& bytes)
      : buf_(new char[bytes.size() > 0 ? bytes.size() : 1]),
        reader_(VEKMarshalMemoryReader) {
    std::memcpy(buf_.get(), bytes.data(), bytes.size());
    reader_.OpenMemoryBuffer(buf_.get(), static_cast<int>(bytes.size()));
    reader_.InitHeader();
    // A memory buffer's header is only 4d 01 and has no letter like the one in a file's header, so
    // the pair has to be given to the reader.
    reader_.SetMarshalFile('L', 1);
  }
  VEKMarshal& operator*() { return reader_; }
  VEKMarshal* operator->() { return &reader_; }

  struct Got {
    int code;
    std::string bytes;
    bool operator==(const Got&) const = default;
    // GoogleTest finds this function by argument-dependent lookup and uses it in failure messages,
    // so payloads that don't print show as hex.
    friend void PrintTo(const Got& g, std::ostream* os) {
      *os << "{" << g.code << ", " << Hex(g.bytes) << "}";
    }
  };
  // Every item up to the first failure.
  std::vector<Got> All() {
    std::vector<Got> items;
    for (int guard = 0; guard < 10000; ++guard) {
      // The status, not the length, decides when to stop: an empty item has length 0 with status
      // 0, while the end has length 0 with a nonzero status.
      int n = reader_.ReadNextLength();
      if (reader_.GetLastStatus() != 0) break;
      std::string bytes(static_cast<std::size_t>(n), '\0');
      if (n > 0) {
        EXPECT_EQ(reader_.Read(bytes.data(), &n), 0);
        bytes.resize(static_cast<std::size_t>(n));
      }
      // An empty item is kept with its code, so callers can tell it from no item.
      items.push_back({MshLastDataType(), bytes});
    }
    return items;
  }

 private:
  // Declared before the reader so that it is destroyed after it; the reader is given a pointer to
  // these bytes.
  std::unique_ptr<char[]> buf_;
  VEKMarshal reader_;
};

template <typename T>
struct Extremes {
  static std::vector<T> Values() {
    // For unsigned types min() repeats 0 and -1 wraps round to max(), so the list does for both
    // signed and unsigned integers.
    return {std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), T(0),
            T(1), static_cast<T>(-1)};
  }
};
template <>
struct Extremes<float> {
  // For floating types min() is the smallest positive normal number, so lowest() supplies the
  // negative end. Negative zero, infinities and NaN show that bits are carried over and not
  // converted.
  static std::vector<float> Values() {
    return {0.0f, -0.0f, 1.5f, std::numeric_limits<float>::max(),
            std::numeric_limits<float>::lowest(),
            std::numeric_limits<float>::denorm_min(),
            std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(),
            std::numeric_limits<float>::quiet_NaN()};
  }
};
template <>
struct Extremes<double> {
  static std::vector<double> Values() {
    return {0.0, -0.0, -2.25, std::numeric_limits<double>::max(),
            std::numeric_limits<double>::lowest(),
            std::numeric_limits<double>::denorm_min(),
            std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::quiet_NaN()};
  }
};

template <typename T>
bool SameBits(T a, T b) {
  // Comparing with == would call -0.0 and 0.0 equal and a NaN different from itself, so the bytes
  // are compared.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Writes every value with the typed append, compares the bytes with the
// fixture's own encoding, reads them back with the typed read.
template <typename T, typename Encode>
void RoundTrip(int code, std::size_t width, Encode encode) {
  for (T value : Extremes<T>::Values()) {
    SCOPED_TRACE(testing::Message() << "code " << code << " value "
                                    << static_cast<double>(value));
    VEKMarshal writer(VEKMarshalMemoryWriter);
    writer.OpenArchiving();
    writer << &value;
    const vektest::Item expected = encode(value);
    // Checks the fixture's code against the literal one before the bytes are compared, so the
    // marshal and the fixture can't agree on a wrong code.
    ASSERT_EQ(expected.code, code);
    EXPECT_EQ(Hex(Flushed(writer)), Hex(vektest::EncodeMemory(EncodeItem(expected))));

    // This is the second flush of the same writer: flushing copies the items out and doesn't use
    // them up.
    Reader reader(Flushed(writer));
    EXPECT_EQ(reader->ReadNextLength(), static_cast<int>(width));
    EXPECT_EQ(MshLastDataType(), code);
    T back{};
    int n = static_cast<int>(width);
    EXPECT_EQ(reader->Read(&back, &n), 0);
    EXPECT_EQ(n, static_cast<int>(width));
    EXPECT_TRUE(SameBits(back, value));
    EXPECT_EQ(reader->ReadNextLength(), 0);
    // The length 0 just read could also mean an empty item; the nonzero status marks it as the
    // end.
    EXPECT_NE(reader->GetLastStatus(), 0);
  }
}

TEST(MarshalMemory, TypedItemsRoundTripForEveryCode) {
  RoundTrip<short>(2, 2, [](short v) { return vektest::ShortItem(v); });
  RoundTrip<int>(3, 4, [](int v) { return vektest::IntItem(v); });
  RoundTrip<unsigned int>(5, 4, [](unsigned v) { return vektest::UnsignedItem(v); });
  RoundTrip<float>(6, 4, [](float v) { return vektest::FloatItem(v); });
  RoundTrip<double>(7, 8, [](double v) { return vektest::DoubleItem(v); });
  RoundTrip<unsigned short>(9, 2,
                            [](unsigned short v) { return vektest::UShortItem(v); });

  // LONG and ULONG are 32-bit on every data model.
  for (std::int32_t raw : {INT32_MIN, INT32_MAX, 0, -1}) {
    VEKMarshal writer(VEKMarshalMemoryWriter);
    writer.OpenArchiving();
    // The cast keeps the low 32 bits for both types: for -1 each item carries ff ff ff ff, and
    // only the codes, 4 for LONG and 10 for ULONG, tell them apart.
    VEKLong l = static_cast<VEKLong>(raw);
    VEKULong ul = static_cast<VEKULong>(static_cast<std::uint32_t>(raw));
    writer << &l;
    writer << &ul;
    EXPECT_EQ(Flushed(writer),
              vektest::EncodeMemory(
                  EncodeItem(vektest::LongItem(raw)) +
                  EncodeItem(vektest::ULongItem(static_cast<std::uint32_t>(raw)))));
    Reader reader(Flushed(writer));
    VEKLong lb{};
    VEKULong ulb{};
    int n = 4;
    EXPECT_EQ(reader->ReadNextLength(), 4);
    EXPECT_EQ(MshLastDataType(), 4);
    reader->Read(&lb, &n);
    EXPECT_EQ(reader->ReadNextLength(), 4);
    EXPECT_EQ(MshLastDataType(), 10);
    // Read overwrites n with the count delivered, so the room is set again before each call.
    n = 4;
    reader->Read(&ulb, &n);
    EXPECT_EQ(static_cast<std::int32_t>(lb), raw);
    EXPECT_EQ(static_cast<std::uint32_t>(ulb), static_cast<std::uint32_t>(raw));
  }

  // Bytes: code 1 and 8, and the NUL-terminated unsigned char append.
  VEKMarshal writer(VEKMarshalMemoryWriter);
  writer.OpenArchiving();
  // The explicit count keeps the leading NUL, which would otherwise end the string at once.
  const std::string all("\0\x01\xff\x7f", 4);
  writer.Write(all.data(), 4);
  // The pointer type selects the overload, and with it code 8 in place of 1 for the same bytes.
  writer.Write(reinterpret_cast<const unsigned char*>(all.data()), 4);
  const unsigned char text[] = "ab\0cd";
  // This append has no length argument and stops at the first NUL, so "cd" is left out.
  writer << text;
  Reader reader(Flushed(writer));
  EXPECT_EQ(reader.All(), (std::vector<Reader::Got>{{1, all}, {8, all}, {8, "ab"}}));
}

TEST(MarshalMemory, ShortNumericPayloadKeepsItsWidth) {
  // An INT of 3 bytes reads back as a 3-byte item of code 3.
  Reader reader(vektest::EncodeMemory(EncodeItem(3, std::string("\x01\x02\x03", 3))));
  EXPECT_EQ(reader->ReadNextLength(), 3);
  EXPECT_EQ(MshLastDataType(), 3);
  // Starting from -1 sets all the bits, so the expected 0x030201 also shows that Read clears the
  // byte the item doesn't supply; left alone, it would give 0xff030201.
  int v = -1;
  int n = 4;
  EXPECT_EQ(reader->Read(&v, &n), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(v, 0x030201);
}

TEST(MarshalMemory, ReadCopiesAtMostTheAskedBytesAndConsumesTheItem) {
  Reader reader(vektest::EncodeMemory(EncodeItem(1, "abcdef") + EncodeItem(1, "gh") +
                                      EncodeItem(1, "ij")));
  EXPECT_EQ(reader->ReadNextLength(), 6);
  char buf[8] = {};
  // Asks for 3 of the 6 bytes. The rest is dropped with the item, since the next measure goes to
  // "gh" and not to "def".
  int n = 3;
  EXPECT_EQ(reader->Read(buf, &n), 0);
  EXPECT_EQ(n, 3);
  // The buffer began as zeros, so the string ends at buf[3] only if Read wrote nothing beyond the
  // 3 bytes asked for.
  EXPECT_EQ(std::string(buf), "abc");
  // A pending payload is skipped by the next measure.
  EXPECT_EQ(reader->ReadNextLength(), 2);
  // Measuring twice in a row skips "gh", which was never read, and leaves "ij" pending.
  EXPECT_EQ(reader->ReadNextLength(), 2);
  n = 8;
  EXPECT_EQ(reader->Read(buf, &n), 0);
  EXPECT_EQ(std::string(buf, 2), "ij");
  // Nothing pending: a read fails and delivers nothing.
  n = 8;
  EXPECT_NE(reader->Read(buf, &n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_NE(reader->GetLastStatus(), 0);
}

TEST(MarshalMemory, EndMarkerBehindDataIsOneMoreItem) {
  std::string data = vektest::EncodeMemory(EncodeItem(1, "I1") + EncodeItem(3, "\x2a\0\0\0"));
  // Code 0x36 and length 8 head the marker. The literal is split because F is a hex digit and
  // would join the \x08 escape. The reader doesn't treat the marker as an end: it comes out like
  // the other items, and callers have to recognise its code.
  data.append("\x36\x08" "FINQWZ  ", 10);
  Reader reader(data);
  std::vector<Reader::Got> items = reader.All();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2], (Reader::Got{0x36, "FINQWZ  "}));
}

TEST(MarshalMemory, DamagedBuffersTable) {
  const std::string two = EncodeItem(1, "ab") + EncodeItem(9, "\x01\x02");
  struct Case {
    const char* name;
    std::string bytes;
    bool header_ok;
    // The items expected before the first damage; good items ahead of a bad one are still
    // delivered.
    std::vector<Reader::Got> items;
  };
  // Unlike the file form, this form accepts an empty item and passes on an unknown code. For
  // "length past the end" the item claims 5 bytes where 2 are left, so nothing of it comes out.
  // Literals with a NUL inside are given a count, or they would end there.
  const std::vector<Case> cases = {
      {"empty buffer", "", false, {}},
      {"header only", "\x4d\x01", true, {}},
      {"wrong magic", "\x4e\x01" + two, false, {}},
      {"wrong version", "\x4d\x02" + two, false, {}},
      {"one byte", "\x4d", false, {}},
      {"well formed", "\x4d\x01" + two, true, {{1, "ab"}, {9, "\x01\x02"}}},
      {"unknown code kept", "\x4d\x01" + EncodeItem(0xC3, "zz"), true, {{0xC3, "zz"}}},
      {"empty item", "\x4d\x01" + EncodeItem(1, "") + EncodeItem(1, "x"), true,
       {{1, ""}, {1, "x"}}},
      {"length past the end", "\x4d\x01" + EncodeItem(1, "ab") + "\x01\x05xy", true,
       {{1, "ab"}}},
      {"length 2^31-1 in a tiny buffer", std::string("\x4d\x01\x01\xff\xff\xff\xff\x07", 8),
       true, {}},
      {"varint above 2^31-1", std::string("\x4d\x01\x01\x80\x80\x80\x80\x08", 8), true, {}},
      {"varint of six bytes", std::string("\x4d\x01\x01\x81\x80\x80\x80\x80\x00", 9), true,
       {}},
      {"varint cut by the end", std::string("\x4d\x01\x01\x81", 4), true, {}},
      {"type byte alone", std::string("\x4d\x01\x01", 3), true, {}},
      {"longer varint form accepted", std::string("\x4d\x01\x01\x82\x00zz", 7), true,
       {{1, "zz"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto buf = std::make_unique<char[]>(c.bytes.size() + 1);
    std::memcpy(buf.get(), c.bytes.data(), c.bytes.size());
    VEKMarshal reader(VEKMarshalMemoryReader);
    reader.OpenMemoryBuffer(buf.get(), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(reader.InitHeader() == 0, c.header_ok);
    EXPECT_EQ(reader.GetLastStatus() == 0, c.header_ok);
    if (!c.header_ok) {
      // After a bad header the reader must not hand out a length, even when well-formed items
      // follow.
      EXPECT_LE(reader.ReadNextLength(), 0);
      continue;
    }
    Reader r(c.bytes);
    EXPECT_EQ(r.All(), c.items);
    // True of the well-formed cases too, since running out of items also sets the status.
    EXPECT_NE(r->GetLastStatus(), 0);
  }
}

TEST(MarshalMemory, EveryTruncationStopsInsideTheBuffer) {
  const std::string full = vektest::EncodeTransaction(
      {{"I1", "Win/OK", "Activate", {vektest::IntItem(42), vektest::DoubleItem(0.5)}}});
  const std::vector<Reader::Got> all = Reader(full).All();
  // The items are the bloc, now 30 + 2 + 8 = 40 bytes with its double, and the end bloc of 8.
  ASSERT_EQ(all.size(), 2u);
  // The first item ends at 2 + 2 + 40 = 44 of 54 bytes, so cuts from 44 on give one item and
  // shorter ones none. The full size is left out, which is why fewer items than in the whole
  // buffer must come out each time.
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE(cut);
    Reader r(full.substr(0, cut));
    std::vector<Reader::Got> got = r.All();
    // Only whole items come out, in order.
    ASSERT_LE(got.size(), all.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], all[i]);
    EXPECT_LT(got.size(), all.size());
  }
}

TEST(MarshalMemory, SettingsPairAndBufferSize) {
  const std::string data = vektest::EncodeMemory(EncodeItem(1, "ab"));
  VEKMarshal other(VEKMarshalMemoryReader);
  other.OpenMemoryBuffer(data.data(), static_cast<int>(data.size()));
  other.InitHeader();
  // The header was good, yet the pair is refused and the reader stays failed, so no item is read
  // under settings it doesn't support.
  EXPECT_NE(other.SetMarshalFile('B', 1), 0);
  EXPECT_NE(other.GetLastStatus(), 0);
  EXPECT_LE(other.ReadNextLength(), 0);

  // A reader must know where its buffer ends.
  VEKMarshal unsized(VEKMarshalMemoryReader);
  unsized.OpenMemoryBuffer(data.data(), -1);
  // The refusal comes from opening itself, before InitHeader has been called.
  EXPECT_NE(unsized.GetLastStatus(), 0);
  EXPECT_LE(unsized.ReadNextLength(), 0);
}

}  // namespace
