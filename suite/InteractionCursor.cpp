#include "suite/InteractionCursor.h"

#include "platform/RecordFormat.h"

namespace vek::suite {
namespace {

namespace fmt = vek::format;

// A field as the walk takes it: an item of at least one byte, wholly in
// the bloc.
bool TakeField(BlocReader& bloc, std::string_view* field) {
  ItemView item;
  if (!bloc.TakeInBloc(&item)) {
    const Measure m = bloc.Next();
    if (m.length < 1 || !m.in_bloc) return false;
    item = bloc.Take();
  }
  if (item.payload.empty()) return false;
  *field = item.payload;
  return true;
}

}  // namespace

bool InteractionCursor::Next(InteractionFields* f) {
  if (done_) return false;
  std::string_view bytes;
  bool writers_form = false;
  if (transaction_.NextBloc(&bytes, &writers_form) != TransactionReader::Next::kBloc) {
    done_ = true;
    return false;
  }
  BlocReader bloc(bytes);
  if (!TakeField(bloc, &f->ident) ||
      f->ident.compare(0, fmt::kEndOfTransactionPrefixSize, fmt::kEndOfTransactionPrefix) ==
          0 ||
      !TakeField(bloc, &f->path) || !TakeField(bloc, &f->event)) {
    done_ = true;
    return false;
  }
  f->bloc = bytes;
  return true;
}

}  // namespace vek::suite
