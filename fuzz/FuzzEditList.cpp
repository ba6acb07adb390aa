// vekrec's edit lists: any bytes as an edit file (byte 0 odd: lines
// numbered in origins). Every edit accepted must name an edit, and its
// words written back as a line (Edit::Text, quoted as a shell needs) must
// read again as that one edit, word for word. The FILE of an insert edit is
// read as its own name's bytes, so that the name is the interaction lines;
// the selector of every edit accepted runs over a few interactions, the
// edit's own words among their paths.
#include <cstdlib>
#include <memory>
#include <string_view>

#include "fuzz/FuzzTargets.h"
#include "api/EditList.h"
#include "api/Selector.h"

namespace vekfuzz {
namespace {

bool NameIsText(const std::string& name, std::string* bytes, std::string*) {
  *bytes = name;
  return true;
}

void RunSelector(const vek::suite::Edit& edit) {
  vek::suite::SelectorMatch match(edit.selector);
  const std::vector<vek::DataItem> data = {
      {1, "Doe"}, {3, std::string_view("\x2a\0\0\0", 4)}, {7, "12345678"}, {8, "\xff"}};
  std::vector<std::string_view> paths = {"Main/Dialog/OK", "a", "///", ""};
  for (const std::string& w : edit.words) paths.push_back(w);
  for (const std::string_view path : paths) {
    vek::suite::SelectorFields f;
    f.ident = "I1";
    f.path = path;
    f.event = "Click";
    f.data = &data;
    std::string why;
    if (match.Selects(f, &why) == vek::suite::SelectorMatch::Result::kYes)
      for (int n = 0; n <= 9; ++n) (void)match.Group(n);
  }
}

}  // namespace

int EditList(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool numbered = (data[0] & 1) != 0;
  // A copy of exactly the text, so that any read past it is caught.
  const std::size_t n = size - 1;
  std::unique_ptr<char[]> text(new char[n > 0 ? n : 1]);
  for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(data[i + 1]);

  const vek::suite::EditListResult list = vek::suite::ParseEditList(
      std::string_view(text.get(), n), "fuzz", numbered, NameIsText);
  if (!list.error.empty()) return 0;
  for (const vek::suite::Edit& edit : list.edits) {
    if (edit.words.empty()) std::abort();
    const vek::suite::EditListResult again =
        vek::suite::ParseEditList(edit.Text(), "again", false, NameIsText);
    if (!again.error.empty() || again.edits.size() != 1) std::abort();
    if (again.edits[0].words != edit.words || again.edits[0].tool != edit.tool ||
        again.edits[0].kind != edit.kind)
      std::abort();
    if ((edit.kind == vek::suite::EditKind::kInsertBefore ||
         edit.kind == vek::suite::EditKind::kInsertAfter) &&
        (edit.blocs == nullptr || edit.blocs->empty()))
      std::abort();
    RunSelector(edit);
  }
  return 0;
}

}  // namespace vekfuzz

#ifndef VEK_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vekfuzz::EditList(data, size);
}
#endif
