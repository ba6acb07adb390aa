#include "platform/VEKTrace.h"

#include <errno.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/VEKOutput.h"

namespace {

struct Channel {
  std::string name;
  int on = 0;
};

// Channels live for the process; their flags are handed out by address.
std::vector<Channel*>& Channels() {
  static auto* channels = new std::vector<Channel*>();
  return *channels;
}

// The names VEK_TRACE lists, trimmed, empty ones left out.
std::vector<std::string> TraceSetting() {
  std::vector<std::string> names;
  const char* setting = std::getenv("VEK_TRACE");
  if (setting == nullptr) return names;
  std::string_view rest(setting);
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (!item.empty()) names.emplace_back(item);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return names;
}

bool NamedInTraceSetting(std::string_view name) {
  for (const std::string& item : TraceSetting())
    if (item == "all" || item == name) return true;
  return false;
}

// Once a process, at the first channel opened: each name of VEK_TRACE that
// names no channel is said on standard error, with the names there are, so
// that a misspelt channel does not go unseen.
void WarnOfUnknownNames(const std::vector<Channel*>& channels) {
  static bool warned = false;
  if (warned) return;
  warned = true;
  std::string known;
  for (const Channel* c : channels) known += c->name + ", ";
  known += "or all";
  for (const std::string& item : TraceSetting()) {
    bool found = item == "all";
    for (const Channel* c : channels) found = found || c->name == item;
    if (found) continue;
    vek::OutputBuffer& err = vek::StandardError();
    err.text().append(program_invocation_short_name);
    err.text().append(": VEK_TRACE: no trace channel is named \"" + item + "\": it is ignored (a channel is " +
                      known + ")\n");
    err.Flush();
  }
}

}  // namespace

int traopen(const char* name, int /*level*/, int** flag, char* /*destination*/,
            int /*max_level*/, const char* /*description*/) {
  std::string n = name != nullptr ? name : "";
  auto& channels = Channels();
  int handle = 0;
  Channel* channel = nullptr;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (channels[i]->name == n) {
      channel = channels[i];
      handle = static_cast<int>(i) + 1;
    }
  }
  if (channel == nullptr) {
    channel = new Channel{n, 0};
    channels.push_back(channel);
    handle = static_cast<int>(channels.size());
  }
  channel->on = NamedInTraceSetting(n) ? 1 : 0;
  WarnOfUnknownNames(channels);
  if (flag != nullptr) *flag = &channel->on;
  return handle;
}

void traprint(int handle, int /*level*/, const char* format, ...) {
  auto& channels = Channels();
  if (handle < 1 || static_cast<std::size_t>(handle) > channels.size()) return;
  if (!channels[static_cast<std::size_t>(handle) - 1]->on) return;
  // Into the buffer of standard error, never among the data that the run
  // prints on standard output.
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  vek::TextBuffer& out = vek::StandardError().text();
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
    out.append(small, static_cast<std::size_t>(n));
  } else if (n > 0) {
    char* room = out.Room(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(room, static_cast<std::size_t>(n) + 1, format, again);
    out.Advance(static_cast<std::size_t>(n));
  }
  va_end(again);
  vek::StandardError().Commit();
}
