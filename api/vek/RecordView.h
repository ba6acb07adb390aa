// Views of a record's values, for walking a record as fast as it can be
// read: what a Transaction, an Interaction and an Item hold, with their
// texts and bytes as string_views into the reader's own memory instead of
// copies. A view is valid until the reader's next step (NextView, or the
// next turn of the range-for over views()); To...() makes the plain values
// of Record.h, to keep or to write.
//
//   vek::RecordReader reader = vek::RecordReader::Open("session.rec");
//   for (const vek::TransactionView& t : reader.views())
//     for (const vek::InteractionView& i : t.interactions) Count(i.path);
//   if (reader.damage()) ...  // where reading stopped, as for values
//
// The views give exactly what the values give: the same interactions, the
// same items, the same damage after the same last transaction.
#ifndef VEK_RECORDVIEW_H_
#define VEK_RECORDVIEW_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "vek/Export.h"
#include "vek/Record.h"

// The names of the API live in an inline namespace of their version: vek::X
// to programs, and apart from any internal name of the library.
namespace vek {
inline namespace v1 {

// One data item, as Item: its type code, its bytes as stored, its place.
struct ItemView {
  std::uint8_t code = kChar;
  int num = 0;
  std::string_view bytes;

  // As Item's of the same code and bytes.
  VEK_API Item::Kind kind() const;
  VEK_API std::string_view TypeName() const;
  VEK_API std::int64_t Integer() const;
  VEK_API double Real() const;

  VEK_API Item ToItem() const;
};

// The data items of an interaction view, read from the record's bytes as
// they are walked (or seen through the values of a transaction decoded as
// values): for (const vek::ItemView& item : i.data), i.data.size(),
// i.data[k]. Items are few an interaction; [k] walks from the first.
class ItemViews {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ItemView;
    using difference_type = std::ptrdiff_t;
    using pointer = const ItemView*;
    using reference = const ItemView&;

    Iterator() = default;
    reference operator*() const { return item_; }
    pointer operator->() const { return &item_; }
    Iterator& operator++() {
      ++at_;
      Load();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& o) const { return at_ == o.at_; }
    bool operator!=(const Iterator& o) const { return at_ != o.at_; }

   private:
    friend class ItemViews;
    explicit Iterator(const ItemViews& of)
        : items_(of.values_ ? static_cast<const Item*>(of.at_) : nullptr),
          next_(of.values_ ? nullptr : static_cast<const char*>(of.at_)),
          count_(of.count_) {
      Load();
    }
    void Load() {
      if (at_ >= count_) return;
      item_.num = static_cast<int>(at_ + 1);
      if (items_ != nullptr) {
        item_.code = items_[at_].code;
        item_.bytes = items_[at_].bytes;
        return;
      }
      // An item as stored: its code, its length (checked when the record
      // was read: a varint of the fewest bytes), its bytes.
      const unsigned char* p = reinterpret_cast<const unsigned char*>(next_);
      item_.code = p[0];
      std::uint32_t length = 0;
      int shift = 0;
      std::size_t used = 1;
      for (;; ++used, shift += 7) {
        length |= static_cast<std::uint32_t>(p[used] & 0x7F) << shift;
        if ((p[used] & 0x80) == 0) break;
      }
      item_.bytes = std::string_view(next_ + 1 + used, length);
      next_ += 1 + used + length;
    }
    const Item* items_ = nullptr;  // the items as values, or
    const char* next_ = nullptr;   // the next item as stored
    std::uint32_t count_ = 0;
    std::uint32_t at_ = 0;
    ItemView item_;
  };

  ItemViews() = default;
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Iterator begin() const { return Iterator(*this); }
  Iterator end() const {
    Iterator e;
    e.at_ = count_;
    return e;
  }
  ItemView operator[](std::size_t k) const {
    Iterator i = begin();
    for (; k > 0; --k) ++i;
    return *i;
  }

  // The items stored from raw on, count of them, as the reader has checked
  // them; or the values items[0, count).
  static ItemViews Stored(const char* raw, std::uint32_t count) {
    ItemViews v;
    v.at_ = raw;
    v.count_ = count;
    return v;
  }
  static ItemViews Values(const Item* items, std::uint32_t count) {
    ItemViews v;
    v.at_ = items;
    v.count_ = count;
    v.values_ = true;
    return v;
  }

 private:
  const void* at_ = nullptr;  // the first item stored, or the first Item
  std::uint32_t count_ = 0;
  bool values_ = false;
};

// One interaction, as Interaction (its transaction's number is the
// TransactionView's).
struct InteractionView {
  std::string_view ident;
  std::string_view path;
  std::string_view event;
  ItemViews data;

  // The interaction as values, its transaction 0 (ToTransaction sets it).
  VEK_API Interaction ToInteraction() const;
};

// The interactions of a transaction view: for (const vek::InteractionView&
// i : t.interactions), t.interactions.size(), t.interactions[k].
class InteractionViews {
 public:
  InteractionViews() = default;
  InteractionViews(const InteractionView* first, std::size_t count) : first_(first), count_(count) {}
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const InteractionView* begin() const { return first_; }
  const InteractionView* end() const { return first_ + count_; }
  const InteractionView& operator[](std::size_t k) const { return first_[k]; }

 private:
  const InteractionView* first_ = nullptr;
  std::size_t count_ = 0;
};

// One block of the record after the header, as Transaction. Its
// interactions are those of any form of transaction; what a transaction of
// another form than kPlain carries beyond them (its blocs, or the bytes of
// a block that is not a transaction) is in full, the transaction as values,
// valid as long as the view.
struct TransactionView {
  std::uint64_t number = 0;
  Transaction::Form form = Transaction::Form::kPlain;
  InteractionViews interactions;
  const Transaction* full = nullptr;  // set when form is not kPlain

  // The transaction as values: written by RecordWriter, the block's bytes.
  VEK_API Transaction ToTransaction() const;
};

}  // namespace v1
}  // namespace vek

#endif  // VEK_RECORDVIEW_H_
