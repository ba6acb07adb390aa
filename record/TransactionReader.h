// Reading a transaction block as the walk reads it: its blocs one by one,
// and in each bloc the ident, the path, the event and the data items, as
// views into the block (nothing is copied).
//
// The walk reads every bloc as if the end-marker item 36 08 "FINQWZ  " and
// a filler stood behind its bytes, and ends the data items at that marker.
// The reader keeps every field and item to the bloc's own bytes: an item
// that would reach into that tail is one that runs past the bloc. Where a
// field or item cannot be read, it says what a reader over the bloc and its
// tail would have measured there, for the traces and the errors.
//
// Each bloc also says whether it is in the form the writers give (item
// codes of 1 for the bloc and its three fields, every length in its
// shortest form, nothing run past its end): such a bloc, unchanged, is
// written again as the very bytes it was read from.
#ifndef VEK_RECORD_TRANSACTIONREADER_H_
#define VEK_RECORD_TRANSACTIONREADER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vek {

// One item read from a memory form.
struct ItemView {
  std::uint8_t code = 0;
  std::string_view payload;
  bool shortest = true;  // its length in the shortest form
};

// What a reader over a bloc and its tail measures at a place.
struct Measure {
  int length = 0;          // the length measured (0 when the read failed)
  std::uint8_t code = 0;   // the item's code, when one was measured
  bool in_bloc = false;    // the item lies wholly in the bloc's own bytes
  bool failed = false;     // no item could be measured (end, corrupt)
  bool end_marker = false; // it is the end-marker item behind the bloc
};

// The items of one bloc, front to back.
class BlocReader {
 public:
  // bloc: the bloc item's payload. A bloc without the memory header has
  // no item.
  explicit BlocReader(std::string_view bloc);

  // Measures the next item, as the walk's reader over the bloc and its
  // tail would. When m.in_bloc, Take() consumes it.
  Measure Next();
  ItemView Take();
  // The fast way through a bloc in the writers' form: takes the next item
  // when it lies wholly in the bloc; false (nothing taken) otherwise, and
  // then Next() says what is there.
  bool TakeInBloc(ItemView* item) {
    const char* p = bloc_.data() + pos_;
    const char* limit = bloc_.data() + bloc_.size();
    if (limit - p < 2 || (static_cast<unsigned char>(p[1]) & 0x80) != 0 || !has_header_)
      return false;
    const auto length = static_cast<unsigned char>(p[1]);
    if (length > static_cast<std::size_t>(limit - p) - 2) return false;
    item->code = static_cast<std::uint8_t>(p[0]);
    item->payload = std::string_view(p + 2, length);
    item->shortest = true;
    pos_ += 2 + length;
    return true;
  }

  bool HasHeader() const { return has_header_; }
  // True when everything taken so far is in the writers' form.
  bool Shortest() const { return shortest_; }
  // All the bloc's bytes have been taken.
  bool AtEnd() const { return pos_ == bloc_.size(); }

 private:
  Measure Straddling(const char* p, const char* limit) const;

  std::string_view bloc_;
  std::size_t pos_ = 0;
  bool has_header_ = false;
  bool shortest_ = true;
  // The item Next measured in the bloc, for Take.
  ItemView next_;
  std::size_t next_size_ = 0;
};

// The blocs of one transaction block.
class TransactionReader {
 public:
  explicit TransactionReader(std::string_view block);

  enum class Next {
    kBloc,         // a bloc was read
    kNoBloc,       // none is left, or the next cannot be read (its length
                   // is 0 or corrupt): the transaction ends
    kEndMarker,    // a bloc of the 8 bytes "FINQWZ  ": the transaction ends
  };
  // Reads the next bloc: its payload, its length as traced, and whether its
  // item is in the writers' form (code 1, shortest length).
  Next NextBloc(std::string_view* bloc, bool* writers_form);

  // After the end-of-transaction bloc: true when the walk would take what
  // follows for another bloc (an item of any length, 0 included, that
  // measures).
  bool BlocsFollow() const;

  // The offset in the block of the next bloc item, and the block.
  std::size_t Offset() const { return pos_; }
  std::string_view Block() const { return block_; }

 private:
  std::string_view block_;
  std::size_t pos_ = 0;
  bool readable_ = false;
};

}  // namespace vek

#endif  // VEK_RECORD_TRANSACTIONREADER_H_
