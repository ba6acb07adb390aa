/*
 * Turns transactions into text that can be compared whole, from views and from values alike.
 * AppendView and AppendValues go through the same helpers in the same order, so equal content
 * gives equal text, and a change of format in a helper reaches both. On the way each checks that
 * its transaction agrees with itself and aborts if it does not.
 */
#include "fuzz/FuzzViewText.h"

#include <cstdlib>

namespace vekfuzz {

namespace {

// The length goes first so that neighbouring fields cannot run together: "ab" and "c" give
// 2:ab1:c, while "a" and "bc" give 1:a2:bc.
void Add(std::string_view field, std::string* out) {
  *out += std::to_string(field.size());
  *out += ':';
  *out += field;
}

void AppendTransaction(std::uint64_t number, vek::Transaction::Form form,
                       const vek::Transaction& t, std::string* out) {
  *out += "\nT" + std::to_string(number) + " " + std::to_string(static_cast<int>(form)) + " " +
          std::to_string(t.code) + " " + std::to_string(t.length_size) + " ";
  Add(t.block, out);
  for (const vek::Bloc& b : t.blocs) {
    *out += " B" + std::to_string(static_cast<int>(b.kind)) + " " + std::to_string(b.interaction) +
            " " + std::to_string(b.code) + " ";
    Add(b.bytes, out);
  }
}

void AppendInteraction(std::string_view ident, std::string_view path, std::string_view event,
                       std::string* out) {
  *out += "\n I ";
  Add(ident, out);
  Add(path, out);
  Add(event, out);
}

void AppendItem(int num, std::uint8_t code, std::string_view bytes, std::string* out) {
  *out += " " + std::to_string(num) + "/" + std::to_string(code) + "=";
  Add(bytes, out);
}

}  // namespace

void AppendView(const vek::TransactionView& t, std::string* out) {
  if ((t.full == nullptr) != (t.form == vek::Transaction::Form::kPlain)) std::abort();
  // A plain view has no full transaction, so a default one supplies the remaining fields.
  // AppendValues substitutes the same default, which keeps the two texts equal.
  AppendTransaction(t.number, t.form, t.full != nullptr ? *t.full : vek::Transaction(), out);
  for (const vek::InteractionView& i : t.interactions) {
    AppendInteraction(i.ident, i.path, i.event, out);
    std::size_t n = 0;
    for (const vek::ItemView& item : i.data) {
      // Items must be numbered from 1 without gaps, and iterating must give the bytes that
      // indexing gives: the third item has num 3 and is compared with i.data[2]. The second half
      // of the test relies on n having been raised in the first.
      if (item.num != static_cast<int>(++n) || i.data[n - 1].bytes != item.bytes) std::abort();
      AppendItem(item.num, item.code, item.bytes, out);
    }
    if (n != i.data.size()) std::abort();
  }
}

void AppendValues(const vek::Transaction& t, std::string* out) {
  const bool plain = t.form == vek::Transaction::Form::kPlain;
  // A plain transaction carries nothing beyond its interactions.
  if (plain && (t.code != 1 || t.length_size != 0 || !t.block.empty() || !t.blocs.empty()))
    std::abort();
  AppendTransaction(t.number, t.form, plain ? vek::Transaction() : t, out);
  for (const vek::Interaction& i : t.interactions) {
    if (i.transaction != t.number) std::abort();
    AppendInteraction(i.ident, i.path, i.event, out);
    for (const vek::Item& item : i.data) AppendItem(item.num, item.code, item.bytes, out);
  }
}

std::string DamageText(std::uint64_t block, std::uint64_t offset, int kind, std::string_view what) {
  return "\ndamage " + std::to_string(block) + " " + std::to_string(offset) + " " +
         std::to_string(kind) + " " + std::string(what);
}

}  // namespace vekfuzz
