#include "platform/VEKTrace.h"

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

bool NamedInTraceSetting(std::string_view name) {
  const char* setting = std::getenv("VEK_TRACE");
  if (setting == nullptr) return false;
  std::string_view rest(setting);
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item == "all" || item == name) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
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
  if (flag != nullptr) *flag = &channel->on;
  return handle;
}

void traprint(int handle, int /*level*/, const char* format, ...) {
  auto& channels = Channels();
  if (handle < 1 || static_cast<std::size_t>(handle) > channels.size()) return;
  if (!channels[static_cast<std::size_t>(handle) - 1]->on) return;
  // Into the buffer of standard output, so that a trace keeps its place
  // among the lines the run prints there.
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  vek::TextBuffer& out = vek::StandardOutput().text();
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
    out.append(small, static_cast<std::size_t>(n));
  } else if (n > 0) {
    char* room = out.Room(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(room, static_cast<std::size_t>(n) + 1, format, again);
    out.Advance(static_cast<std::size_t>(n));
  }
  va_end(again);
  vek::StandardOutput().Commit();
}
