// The data changes of -ChangeData and -ChangeDataString: offered every data
// item of the record by the data-item loop, they decide whether the item is
// concerned and, if it is, print the change report and append the
// replacement item to the interaction's output archive.
#ifndef VEK_ENGINE_DATACHANGES_H_
#define VEK_ENGINE_DATACHANGES_H_

#include <string>
#include <string_view>

#include "platform/VEKMarshal.h"

namespace vek {

enum ChangeResult {
  kChangeRefused = -1,  // concerned, but the new value is not one of the
                        // item's type: error printed, nothing appended
  kNotConcerned = 0,    // nothing printed, nothing appended
  kChanged = 1,         // report printed, replacement appended
};

}  // namespace vek

// -ChangeData: the item number item_number of the interaction whose ident
// equals _PIdent gets the value _PNewData, converted to the item's type.
int ChangeDataItem(const std::string& ident, int item_number, int type_code,
                   VEKMarshal& archive);

// -ChangeDataString: replaces the first occurrence of _POldString by
// _PNewString in the text of a CHAR or UCHAR item (its bytes up to the first
// NUL). item is the item's whole payload; the bytes from its first NUL on
// are kept behind the changed text, and an item without a NUL gets one.
int ChangeDataItemString(const std::string& ident, int item_number,
                         int type_code, std::string_view item,
                         VEKMarshal& archive);

#endif  // VEK_ENGINE_DATACHANGES_H_
