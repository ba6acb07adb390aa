// The values a record file is made of, as the record API reads and writes
// them: the header, transactions of interactions, their data items, and
// where a damaged record stops. Plain values: copy them, keep them, change
// them and write them again; none refers to a reader or a writer.
//
//   #include <vek/RecordReader.h>
//
//   vek::RecordReader reader = vek::RecordReader::Open("session.rec");
//   for (const vek::Transaction& t : reader)
//     for (const vek::Interaction& i : t.interactions) std::cout << i.path << '\n';
//   if (reader.damage()) ...  // where reading stopped
//
// Texts are the bytes the record holds, in std::string: UTF-8 where the
// host wrote UTF-8, anything else as it is.
#ifndef VEK_RECORD_H_
#define VEK_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vek/Export.h"

// The names of the API live in an inline namespace of their version: vek::X
// to programs, and apart from any internal name of the library.
namespace vek {
inline namespace v1 {

// The record's first block. A header of the usual layout is given by its
// fields; any other first block by its bytes alone (standard false).
struct Header {
  std::string vendor;   // 17 bytes, a shorter text padded with NUL bytes
  std::string tool;     // 6 bytes, likewise
  std::string version;  // one digit
  std::string date;     // the header's own text ("05/03/2021 14:07:09"); none for version "1"

  bool standard = true;  // false: a block of another layout, given by raw
  bool absent = false;   // the record has no block at all
  std::string raw;       // the block as stored (set by the reader)
  std::uint8_t code = 1;    // the block's item code (1 in every record the tools write)
  int length_size = 0;      // bytes its length takes in the file; 0: the fewest

  // The header the tools write: their vendor and tool, version "2", the
  // current local time as the date.
  VEK_API static Header Default();
};

// The codes of the data types.
enum TypeCode : std::uint8_t {
  kChar = 1,
  kShort = 2,
  kInt = 3,
  kLong = 4,
  kUnsigned = 5,
  kFloat = 6,
  kDouble = 7,
  kUChar = 8,
  kUShort = 9,
  kULong = 10,
};

// One data item of an interaction: its type code and its bytes as stored
// (numbers little-endian). Any code 0 to 255 may occur in a record.
struct Item {
  std::uint8_t code = kChar;
  std::string bytes;
  int num = 0;  // its place in the interaction, 1, 2, ...; set by the reader, not written

  enum class Kind {
    kText,     // CHAR: Text()
    kBytes,    // UCHAR, an unknown code, a number whose bytes are not its type's width
    kInteger,  // SHORT, INT, LONG, UNSIGNED, USHORT, ULONG: Integer()
    kReal,     // FLOAT, DOUBLE: Real()
  };
  // How the exact value of the item is had.
  VEK_API Kind kind() const;
  // "CHAR", "SHORT", ... "ULONG"; "???" for any other code.
  VEK_API std::string_view TypeName() const;
  // The value of a whole-number item (kind kInteger), of a FLOAT (widened,
  // exactly) or DOUBLE item (kind kReal).
  VEK_API std::int64_t Integer() const;
  VEK_API double Real() const;

  // Items from values. Integer fails (nullopt) when v is outside the type's
  // range or the code is not a whole-number type; Real when the code is not
  // FLOAT or DOUBLE.
  static Item Text(std::string_view text) { return Item{kChar, std::string(text)}; }
  static Item Bytes(std::uint8_t code, std::string_view bytes) {
    return Item{code, std::string(bytes)};
  }
  VEK_API static std::optional<Item> Integer(std::uint8_t code, std::int64_t v);
  VEK_API static std::optional<Item> Real(std::uint8_t code, double v);
  // The code of a type name ("INT"); nullopt for any other text.
  VEK_API static std::optional<std::uint8_t> CodeOf(std::string_view type_name);
};

// One captured interaction: the ident, the command path of the object acted
// on, the event it raised, its data items.
struct Interaction {
  std::uint64_t transaction = 0;  // the number of its transaction (set by the reader)
  std::string ident;
  std::string path;
  std::string event;
  std::vector<Item> data;
};

// One bloc of a transaction listed bloc by bloc.
struct Bloc {
  enum class Kind : std::uint8_t {
    kInteraction,  // interactions[interaction]
    kEnd,          // an end-of-transaction bloc: its ident in bytes (it begins with "CEOB")
    kRaw,          // any other bloc: its bytes, and the code of its item
  };
  Kind kind = Kind::kInteraction;
  std::size_t interaction = 0;
  std::string bytes;
  std::uint8_t code = 1;
};

// One block of the record after the header: usually a transaction, its
// interactions closed by the end bloc "CEOB". What a record holds beyond
// that is kept too, so that a record read and written again gives the same
// bytes:
//
//   kPlain   interactions, closed by "CEOB" when written
//   kListed  the blocs exactly as listed in blocs (another end bloc, none,
//            blocs that are not interactions, blocs after the end), or a
//            length written in more bytes than the fewest
//   kBlock   a block that is not a transaction: its bytes and item code
//            (interactions is then empty)
struct Transaction {
  enum class Form : std::uint8_t { kPlain, kListed, kBlock };

  std::uint64_t number = 0;  // blocks after the header count from 1 (set by the reader)
  std::vector<Interaction> interactions;

  Form form = Form::kPlain;
  std::vector<Bloc> blocs;  // kListed
  std::string block;        // kBlock
  std::uint8_t code = 1;    // kBlock: the block's item code
  int length_size = 0;      // bytes its length takes in the file; 0: the fewest
};

// Where and why a damaged record stops: reading gives every transaction
// before the damaged block, then this.
struct Damage {
  enum class Kind : std::uint8_t {
    kTruncated,  // a block cut by the end of the file
    kCorrupt,    // a bad length, a checksum mismatch, an empty block
  };
  std::uint64_t block = 0;   // the damaged block; the header block is 1
  std::uint64_t offset = 0;  // the byte offset of its start in the file
  Kind kind = Kind::kCorrupt;
  std::string what;          // in words: "checksum mismatch", ...
};

}  // namespace v1
}  // namespace vek

#endif  // VEK_RECORD_H_
