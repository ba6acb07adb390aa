/*
 * Pulls blocs one at a time from the transaction reader and splits each into ident, path, event
 * and data items. Next gets a bloc and hands it to ReadBlocInteraction, which also works alone on
 * a single bloc. Once a bloc ends the walk, done_ stays set and later calls return false at once.
 * A cut data item sets defect_ without ending the walk, and a later defect replaces it.
 */
#include "record/BlockInteractions.h"

#include "platform/RecordFormat.h"

namespace vek {
namespace {

namespace fmt = vek::format;

// The next item when it lies wholly in the bloc.
bool TakeItem(BlocReader& bloc, ItemView* item) {
  if (bloc.TakeInBloc(item)) return true;
  // When the direct take declines, the item is measured first, and Take is called only if the
  // measure puts it in the bloc.
  const Measure m = bloc.Next();
  if (!m.in_bloc) return false;
  *item = bloc.Take();
  return true;
}

}  // namespace

bool TakeInteractionField(BlocReader& bloc, std::string_view* field) {
  ItemView item;
  if (!TakeItem(bloc, &item) || item.payload.empty()) return false;
  *field = item.payload;
  return true;
}

BlockInteractions::BlockInteractions(std::string_view block) : transaction_(block) {
  if (!fmt::StartsWithMemoryHeader(block)) {
    done_ = true;
    defect_ = "the block is not a transaction";
  }
}

bool BlockInteractions::Next(BlocInteraction* f) {
  if (done_) return false;
  std::string_view bytes;
  bool writers_form = false;
  switch (transaction_.NextBloc(&bytes, &writers_form)) {
    case TransactionReader::Next::kBloc:
      break;
    case TransactionReader::Next::kEndMarker:
      done_ = true;
      defect_ = "an end-marker bloc in the transaction";
      return false;
    case TransactionReader::Next::kNoBloc:
      done_ = true;
      // The end of a block whose blocs all read is not a defect here.
      if (transaction_.Offset() < transaction_.Block().size()) defect_ = "a bloc cannot be read";
      return false;
  }
  switch (ReadBlocInteraction(bytes, f, &defect_)) {
    case BlocRead::kInteraction:
      return true;
    case BlocRead::kEnd:
      end_ident_ = f->ident;
      break;
    case BlocRead::kStop:
      break;
  }
  done_ = true;
  return false;
}

BlocRead ReadBlocInteraction(std::string_view bytes, BlocInteraction* f, const char** defect) {
  BlocReader bloc(bytes);
  if (!TakeInteractionField(bloc, &f->ident)) {
    *defect = "an ident cannot be read";
    return BlocRead::kStop;
  }
  // Tested before a path is asked for. At the end bloc, f keeps the path, event and data of the
  // call before.
  if (f->ident.compare(0, fmt::kEndOfTransactionPrefixSize, fmt::kEndOfTransactionPrefix) == 0)
    return BlocRead::kEnd;
  if (!TakeInteractionField(bloc, &f->path) || !TakeInteractionField(bloc, &f->event)) {
    *defect = "a path or an event cannot be read";
    return BlocRead::kStop;
  }
  f->bloc = bytes;
  // The vector keeps its capacity, so one f can serve a whole walk.
  f->data.clear();
  f->whole = true;
  while (!bloc.AtEnd()) {
    ItemView item;
    // TakeItem and not TakeInteractionField, because a data item may have an empty payload. The
    // items before a cut one stay in f->data.
    if (!TakeItem(bloc, &item)) {
      f->whole = false;
      *defect = "a data item runs past its bloc";
      break;
    }
    f->data.push_back({item.code, item.payload});
  }
  return BlocRead::kInteraction;
}

}  // namespace vek
