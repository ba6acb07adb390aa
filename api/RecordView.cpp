/*
 * Copies the views of a record into objects that own their text, items into interactions and those
 * into a transaction.
 */
#include "vek/RecordView.h"

#include <string>

#include "platform/RecordFormat.h"

namespace vek {
inline namespace v1 {

Item ItemView::ToItem() const {
  Item item{code, std::string(bytes)};
  item.num = num;
  return item;
}

Interaction InteractionView::ToInteraction() const {
  Interaction i;
  i.ident.assign(ident);
  i.path.assign(path);
  i.event.assign(event);
  i.data.reserve(data.size());
  for (const ItemView& item : data) i.data.push_back(item.ToItem());
  return i;
}

Transaction TransactionView::ToTransaction() const {
  // A view with full set gives that transaction back unchanged, and its own number and
  // interactions are not looked at.
  if (full != nullptr) return *full;
  Transaction t;
  t.number = number;
  t.form = Transaction::Form::kPlain;
  t.code = format::kBlockType;
  t.interactions.reserve(interactions.size());
  for (const InteractionView& i : interactions) {
    t.interactions.push_back(i.ToInteraction());
    // ToInteraction does not know the number.
    t.interactions.back().transaction = number;
  }
  return t;
}

}  // namespace v1
}  // namespace vek
