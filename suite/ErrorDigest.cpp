/*
 * Reduces printed error text to a list of short messages. DigestErrors cuts the text into lines,
 * folds each framed error into one explanation and source, and takes a line outside a frame as an
 * explanation alone. Its add step drops empty messages and immediate repeats.
 */
#include "suite/ErrorDigest.h"

namespace vek::suite {
namespace {

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

bool IsFrameHead(std::string_view line) { return line.rfind("==VEKRecord Error", 0) == 0; }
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
  return source.empty() ? explanation : explanation + " (" + source + ")";
}

std::vector<ErrorMessage> DigestErrors(std::string_view text) {
  std::vector<std::string_view> lines;
  // A line end at the very end adds no empty line: "a\nb\n" gives two lines.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  std::vector<ErrorMessage> messages;
  auto add = [&messages](ErrorMessage m) {
    if (m.explanation.empty() && m.source.empty()) return;
    // Only the message just before is compared, so A, A, B, A comes out as A, B, A.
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
      // Without a "Source :" line, source_at and close_at both reach lines.size(): the rest of the
      // text joins the explanation and the source stays empty.
      std::size_t source_at = i + 3;
      while (source_at < lines.size() && Trim(lines[source_at]) != "Source :") ++source_at;
      std::size_t close_at = source_at;
      while (close_at < lines.size() && !IsClosingRow(lines[close_at])) ++close_at;
      add({Joined(lines, i + 3, source_at),
           source_at < lines.size() ? Joined(lines, source_at + 1, close_at) : std::string()});
      // This passes lines.size() by one when no closing row was found; the loop condition ends the
      // scan then.
      i = close_at + 1;
      continue;
    }
    add({std::string(Trim(lines[i])), {}});
    ++i;
  }
  return messages;
}

}  // namespace vek::suite
