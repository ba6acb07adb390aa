// vekrec's edit lists: any bytes as an edit file (byte 0 odd: lines
// numbered in origins). Every edit accepted must name an editing tool, and
// its words written back as a line (Edit::Text, quoted as a shell needs)
// must read again as that one edit, word for word.
#include <cstdlib>
#include <memory>
#include <string_view>

#include "fuzz/FuzzTargets.h"
#include "suite/EditList.h"

namespace vekfuzz {

int EditList(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool numbered = (data[0] & 1) != 0;
  // A copy of exactly the text, so that any read past it is caught.
  const std::size_t n = size - 1;
  std::unique_ptr<char[]> text(new char[n > 0 ? n : 1]);
  for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(data[i + 1]);

  const vek::suite::EditListResult list =
      vek::suite::ParseEditList(std::string_view(text.get(), n), "fuzz", numbered);
  if (!list.error.empty()) return 0;
  for (const vek::suite::Edit& edit : list.edits) {
    if (edit.words.empty()) std::abort();
    const vek::suite::EditListResult again =
        vek::suite::ParseEditList(edit.Text(), "again", false);
    if (!again.error.empty() || again.edits.size() != 1) std::abort();
    if (again.edits[0].words != edit.words || again.edits[0].tool != edit.tool) std::abort();
  }
  return 0;
}

}  // namespace vekfuzz

#ifndef VEK_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vekfuzz::EditList(data, size);
}
#endif
