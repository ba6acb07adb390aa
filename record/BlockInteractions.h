// The interactions of one transaction block with their data items, as the
// walk reads them (record/TransactionReader.h), without the engine's
// reports: ident, path, event and data items as views into the block. Every
// reader of interactions (check, grep, diff, stats, apply, paths, migrate,
// learn, salvage) walks a block through this one.
//
// The walk ends at the end-of-transaction bloc. Where it cannot go on (a
// bloc that cannot be read, an ident, path or event that is missing or
// empty) it stops, and Defect() says why; a data item that runs past its
// bloc ends that interaction's items (the interaction is still delivered)
// and is a defect too. A block whose blocs all read but that has no
// end-of-transaction bloc is not a defect here.
#ifndef VEK_RECORD_BLOCKINTERACTIONS_H_
#define VEK_RECORD_BLOCKINTERACTIONS_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "record/TransactionReader.h"

namespace vek {

struct DataItem {
  std::uint8_t code = 0;
  std::string_view payload;
};

struct BlocInteraction {
  std::string_view ident, path, event;  // the items' bytes, NULs included
  std::vector<DataItem> data;
  std::string_view bloc;  // the whole bloc (memory form), as the block holds it
  bool whole = true;      // every data item lies in the bloc
};

// A field (ident, path or event) as the walk takes it: the next item, of at
// least one byte, wholly in the bloc; false when there is none. The view
// points into the bloc.
bool TakeInteractionField(BlocReader& bloc, std::string_view* field);

// One bloc read as an interaction, as Next reads each: kInteraction with
// *interaction filled (a cut data item noted in *defect, the interaction
// still given); kEnd for the end-of-transaction bloc (its ident in
// *interaction); kStop where the walk cannot go on (*defect says why).
enum class BlocRead { kInteraction, kEnd, kStop };
BlocRead ReadBlocInteraction(std::string_view bloc, BlocInteraction* interaction,
                             const char** defect);

class BlockInteractions {
 public:
  explicit BlockInteractions(std::string_view block);

  // The next interaction; views into the block. False at the end of the
  // transaction, or where the walk stops.
  bool Next(BlocInteraction* interaction);

  // After the end: why the walk stopped short or an item was cut, or null.
  const char* Defect() const { return defect_; }
  // After the end: the ident of the end-of-transaction bloc, or empty when
  // the walk did not reach one.
  std::string_view EndIdent() const { return end_ident_; }

 private:
  TransactionReader transaction_;
  bool done_ = false;
  const char* defect_ = nullptr;
  std::string_view end_ident_;
};

}  // namespace vek

#endif  // VEK_RECORD_BLOCKINTERACTIONS_H_
