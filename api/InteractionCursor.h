// The interactions of one transaction block as the walk reads them (ident,
// path and event, as views into the block), up to its end-of-transaction
// bloc. Meant for a block that a TransactionEditor has walked without
// ending the run: where the walk would have stopped, the cursor stops too.
#ifndef VEK_SUITE_INTERACTIONCURSOR_H_
#define VEK_SUITE_INTERACTIONCURSOR_H_

#include <string_view>

#include "engine/TransactionReader.h"

namespace vek::suite {

struct InteractionFields {
  std::string_view ident, path, event;  // the items' bytes, NULs included
  std::string_view bloc;                // the interaction's whole bloc
};

class InteractionCursor {
 public:
  explicit InteractionCursor(std::string_view block) : transaction_(block) {}
  // The next interaction; false at the end of the transaction.
  bool Next(InteractionFields* fields);

 private:
  TransactionReader transaction_;
  bool done_ = false;
};

}  // namespace vek::suite

#endif  // VEK_SUITE_INTERACTIONCURSOR_H_
