/*
 * Steps through a transaction one interaction at a time, taking only the ident, path and event and
 * leaving the data items in f->bloc for the caller.
 */
#include "suite/InteractionCursor.h"

#include "platform/RecordFormat.h"
#include "api/BlockInteractions.h"

namespace vek::suite {
namespace {

namespace fmt = vek::format;

}  // namespace

// done_ makes the end final. After false, *f may hold some fields of an interaction that was not
// accepted.
bool InteractionCursor::Next(InteractionFields* f) {
  if (done_) return false;
  std::string_view bytes;
  bool writers_form = false;
  if (transaction_.NextBloc(&bytes, &writers_form) != TransactionReader::Next::kBloc) {
    done_ = true;
    return false;
  }
  BlocReader bloc(bytes);
  if (!TakeInteractionField(bloc, &f->ident) ||
      f->ident.compare(0, fmt::kEndOfTransactionPrefixSize, fmt::kEndOfTransactionPrefix) ==
          0 ||
      !TakeInteractionField(bloc, &f->path) || !TakeInteractionField(bloc, &f->event)) {
    done_ = true;
    return false;
  }
  f->bloc = bytes;
  return true;
}

}  // namespace vek::suite
