/*
 * Turns the error output of a run into short messages. The text is cut into lines, a framed error
 * is folded into an explanation and a source, and another line stands alone. Wording comes later:
 * Text() rewrites damage reports and a table of fixed texts, and passes the rest through. Those
 * texts are compared after trimming and joining, so a change of wording where they are printed
 * makes a message fall back to its plain form.
 */
#include "api/ErrorDigest.h"

namespace vek::suite {
namespace {

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

bool IsFrameHead(std::string_view line) { return line.rfind("==VEKRecord Error", 0) == 0; }
// The empty line is refused first, because find_first_not_of finds nothing in it either. A frame's
// head also begins with '=' but holds letters, so it is not taken for a closing row.
bool IsClosingRow(std::string_view line) {
  return !line.empty() && line.find_first_not_of('=') == std::string_view::npos;
}

// Lines joined by blanks, each trimmed.
std::string Joined(const std::vector<std::string_view>& lines, std::size_t from,
                   std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) {
    const std::string_view t = Trim(lines[i]);
    if (t.empty()) continue;
    if (!text.empty()) text += ' ';
    text += t;
  }
  return text;
}

}  // namespace

std::string ErrorMessage::Text() const {
  // "Replay file damaged: NAME: block B at byte offset O: KIND": the name is
  // the message's path already.
  constexpr std::string_view kDamaged = "Replay file damaged: ";
  if (explanation.rfind(kDamaged, 0) == 0) {
    auto digits = [this](std::size_t from) {
      std::size_t end = from;
      while (end < explanation.size() && explanation[end] >= '0' && explanation[end] <= '9') ++end;
      return end;
    };
    // The name may itself hold ": block ", so a hit counts only when digits, " at byte offset ",
    // digits and ": " follow; otherwise the search goes on one byte later. In "Replay file
    // damaged: a: block x: block 3 at byte offset 233: cut" the first hit has no digits, and the
    // second gives "damaged at block 3, byte offset 233: cut" and the salvage hint.
    for (std::size_t block = explanation.find(": block ", kDamaged.size());
         block != std::string::npos; block = explanation.find(": block ", block + 1)) {
      const std::size_t block_end = digits(block + 8);
      constexpr std::string_view kAt = " at byte offset ";
      if (block_end == block + 8 || explanation.compare(block_end, kAt.size(), kAt) != 0) continue;
      const std::size_t offset = block_end + kAt.size();
      const std::size_t offset_end = digits(offset);
      if (offset_end == offset || explanation.compare(offset_end, 2, ": ") != 0) continue;
      return "damaged at block " + explanation.substr(block + 8, block_end - block - 8) +
             ", byte offset " + explanation.substr(offset, offset_end - offset) + ": " +
             explanation.substr(offset_end + 2) +
             "; what follows is not read (vekrec salvage keeps every block after it that holds)";
    }
  }
  struct Known {
    std::string_view text;  // as the tools say it, trimmed
    bool with_number;       // followed by " = N"
    const char* what;
  };
  static constexpr Known kKnown[] = {
      {"Invalid ident length or end of transaction buffer", false,
       "a transaction ends without its end-of-transaction bloc; vekrec salvage writes a record "
       "with it closed"},
      {"End of Transaction buffer", false,
       "a transaction holds the end-marker bloc; vekrec salvage writes a record without it"},
      {"Invalid ident length or end of file", false,
       "an interaction's ident is empty or runs past its bloc: the record is malformed beyond "
       "repair from there; vekrec salvage keeps the interactions that read whole"},
      {"## Invalid path length or end of file", false,
       "an interaction's path is empty or runs past its bloc: the record is malformed beyond "
       "repair from there; vekrec salvage keeps the interactions that read whole"},
      {"Invalid notification length or end of file =", true,
       "an interaction's event is empty or runs past its bloc: the record is malformed beyond "
       "repair from there; vekrec salvage keeps the interactions that read whole"},
  };
  for (const Known& k : kKnown) {
    // A text followed by a number is matched by its beginning, since the number varies; the others
    // must be equal in full.
    if (k.with_number ? explanation.rfind(k.text, 0) == 0 : explanation == k.text) return k.what;
  }
  return source.empty() ? explanation : explanation + " (" + source + ")";
}

std::vector<ErrorMessage> DigestErrors(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a line end, substr takes all that is left. A line end that closes the text adds no
    // empty line after it.
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  std::vector<ErrorMessage> messages;
  // Only the last message kept is compared, so A A B A gives A B A. Blank lines are dropped before
  // that and do not separate two equal messages.
  auto add = [&messages](ErrorMessage m) {
    if (m.explanation.empty() && m.source.empty()) return;
    if (!messages.empty() && messages.back().explanation == m.explanation &&
        messages.back().source == m.source)
      return;
    messages.push_back(std::move(m));
  };
  for (std::size_t i = 0; i < lines.size();) {
    // head, tag, "Explanation : ", explanation..., "Source : ", source...,
    // closing row. Record texts in a frame may hold line ends of their own.
    if (IsFrameHead(lines[i]) && i + 2 < lines.size() &&
        Trim(lines[i + 2]) == "Explanation :") {
      // The closing row is looked for only from the source row on, so a row of '=' inside the
      // explanation does not end the frame. When a row is missing, the index stops at lines.size()
      // and the part before it runs to the end of the text.
      std::size_t source_at = i + 3;
      while (source_at < lines.size() && Trim(lines[source_at]) != "Source :") ++source_at;
      std::size_t close_at = source_at;
      while (close_at < lines.size() && !IsClosingRow(lines[close_at])) ++close_at;
      add({Joined(lines, i + 3, source_at),
           source_at < lines.size() ? Joined(lines, source_at + 1, close_at) : std::string()});
      i = close_at + 1;
      continue;
    }
    add({std::string(Trim(lines[i])), {}});
    ++i;
  }
  return messages;
}

}  // namespace vek::suite
