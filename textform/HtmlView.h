// A record as one HTML page to read in a browser: its header, then its
// transactions as the groups of rows of one table, an interaction a row
// (ident, path, event, its data items with number, type and value), each
// row with its anchor "tN-iK" (interaction K of transaction N) and the first
// row of each ident with "id-IDENT" (its letters and digits, every other
// byte as _XX). Above the table, a filter box keeps the rows that hold what
// is typed. The page is self-contained (its style inline, one inline script
// of ours, the filter's, which holds no data; no outside file, links only
// within the page; its content security policy allows that script alone,
// by its hash, and no load) and every text
// of the record is escaped: markup, quotes and ampersands show as
// themselves; control characters, bytes that are not UTF-8 and the
// invisible characters that reorder or hide text (bidirectional controls,
// zero-width ones) show as marked escapes such as \x01 or U+202E. Texts
// longer than a few thousand bytes are cut, with the number of bytes left
// out.
//
// Only the first limit transactions (blocks after the header) are shown,
// and of them only the first page_size interactions; the rest are counted
// and said in a note, so that the page of a large record stays small
// however its interactions fall into transactions. It is written as it is made, one block at a time.
#ifndef VEK_TEXTFORM_HTMLVIEW_H_
#define VEK_TEXTFORM_HTMLVIEW_H_

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "textform/RecordBlocks.h"

namespace vek::textform {

// The transactions and the interactions a page shows unless told
// otherwise.
constexpr std::uint64_t kDefaultHtmlLimit = 1000;
constexpr std::uint64_t kDefaultHtmlPageSize = 10000;

// Prints the page of the record file at path on out; name is the record's
// name as the page shows it. limit 0 shows every transaction, page_size 0
// every interaction of those shown. Damage: the
// page shows the blocks before it and says where it is. Write errors on out
// are left to the caller (ferror).
DumpResult ViewRecordHtml(const char* path, std::string_view name, std::FILE* out,
                          std::uint64_t limit, std::uint64_t page_size);

}  // namespace vek::textform

#endif  // VEK_TEXTFORM_HTMLVIEW_H_
