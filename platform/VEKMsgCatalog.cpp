/*
 * Finds a catalog's message file, parses it into keys and texts, and answers lookups from them.
 * LoadMsgCatalog walks the folders that SearchDirectories lists, reads the first file it can and
 * passes the text to ParseMessageFile. The result is kept twice: in the object's own map, which
 * Find reads, and in a process-wide map behind Loaded, which the static BuildMessage reads.
 * BuildMessage loads a catalog that is not there yet, so callers need no load beforehand.
 */
#include "platform/VEKMsgCatalog.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "platform/VEKSystem.h"

#ifndef VEK_PROGRAM_TO_DATADIR
#define VEK_PROGRAM_TO_DATADIR "../share/VEKRecordTools"
#endif
#ifndef VEK_LIBRARY_TO_DATADIR
#define VEK_LIBRARY_TO_DATADIR "../share/VEKRecordTools"
#endif

namespace {

constexpr char kSuffix[] = ".VEKNls";
constexpr char kPathVariable[] = "VEK_MSG_PATH";

// The messages of every catalog loaded so far, by catalog name: what the
// static BuildMessage answers from.
std::map<std::string, std::map<std::string, std::string>>& Loaded() {
  // Built on the first call, so code that runs during static initialization can already use it.
  static std::map<std::string, std::map<std::string, std::string>> loaded;
  return loaded;
}

bool IsKeyChar(char c) {
  // The cast is needed because isalnum is undefined for negative values, which a plain char may
  // hold for bytes above 127.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' ||
         c == '-';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The text inside "...", escapes resolved. False when the quotes are not
// closed at the end or an escape is unknown.
bool Unquote(std::string_view quoted, std::string* out) {
  // A lone quote mark is both front and back, so the length is tested first; otherwise size() - 2
  // would wrap around.
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
    return false;
  std::string_view inner = quoted.substr(1, quoted.size() - 2);
  out->clear();
  for (std::size_t i = 0; i < inner.size(); ++i) {
    char c = inner[i];
    if (c == '"') return false;  // an unescaped quote inside
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (++i == inner.size()) return false;
    switch (inner[i]) {
      case 'n': out->push_back('\n'); break;
      case 't': out->push_back('\t'); break;
      case '\\': out->push_back('\\'); break;
      case '"': out->push_back('"'); break;
      default: return false;
    }
  }
  return true;
}

// Splits "KEY rest" into its key and what follows; empty key when the line
// does not start with one.
std::string_view TakeKey(std::string_view line, std::string_view* rest) {
  std::size_t n = 0;
  while (n < line.size() && IsKeyChar(line[n])) ++n;
  *rest = Trim(line.substr(n));
  return line.substr(0, n);
}

bool ReadWholeFile(const std::string& path, std::string* text) {
  VEKFileInfo info;
  // The type is checked before opening, since opening a named pipe would wait for a writer and a
  // directory is no message file.
  if (VEKGetFileInfo(path.c_str(), &info) != 0 ||
      (info.mode & VEK_MODE_REGULAR) == 0)
    return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  // Copying an empty file sets the fail bit of ss and leaves in without an error, so an empty file
  // counts as read.
  if (in.bad()) return false;
  *text = ss.str();
  return true;
}

std::string ProgramDirectory() {
  char buf[VEK_MAX_PATH];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  // readlink adds no terminating null, so the length has to come from n.
  std::string exe(buf, static_cast<std::size_t>(n));
  std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return std::string();
  // A program directly under the root keeps its slash: "/tool" gives "/", while "/opt/bin/tool"
  // gives "/opt/bin".
  return exe.substr(0, slash == 0 ? 1 : slash);
}

// The folder of the file that holds this code: the shared library once
// installed (the program itself when the library is linked in).
std::string LibraryDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LibraryDirectory), &info) == 0 ||
      info.dli_fname == nullptr)
    return std::string();
  char resolved[VEK_MAX_PATH];
  // The loader may report a relative name or a symbolic link; the resolved path gives the folder
  // where the file really lies.
  if (realpath(info.dli_fname, resolved) == nullptr) return std::string();
  std::string file(resolved);
  std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return std::string();
  return file.substr(0, slash == 0 ? 1 : slash);
}

std::vector<std::string> SearchDirectories() {
  std::vector<std::string> dirs;
  if (const char* setting = VEKGetEnv(kPathVariable)) {
    std::string_view rest(setting);
    while (true) {
      std::size_t colon = rest.find(':');
      // Without a colon, substr takes all that is left. "/a::/b" yields "/a", an empty item that
      // is dropped, and "/b".
      std::string_view item = rest.substr(0, colon);
      if (!item.empty()) dirs.emplace_back(item);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
#ifdef VEK_DATADIR
  dirs.emplace_back(VEK_DATADIR);
#endif
  // An installation moved to another prefix, as package builds do: the data
  // folder as seen from the library's own folder.
  std::string library_dir = LibraryDirectory();
  // An empty string means the folder is unknown; joined anyway, it would turn into a path from the
  // root.
  if (!library_dir.empty())
    dirs.push_back(library_dir + "/" + VEK_LIBRARY_TO_DATADIR);
  std::string program_dir = ProgramDirectory();
  if (!program_dir.empty()) {
    dirs.push_back(program_dir);
    dirs.push_back(program_dir + "/" + VEK_PROGRAM_TO_DATADIR);
  }
  return dirs;
}

}  // namespace

namespace vek {

void ParseMessageFile(const std::string& text,
                      std::map<std::string, std::string>* messages,
                      std::vector<int>* bad_lines) {
  // Splitting first lets a block look ahead for its end. The views point into text, and a final
  // line feed adds no extra line.
  std::vector<std::string_view> lines;
  std::string_view rest(text);
  while (!rest.empty()) {
    std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int line_number = static_cast<int>(i) + 1;
    std::string_view line = Trim(lines[i]);
    if (line.empty() || line.front() == '#') continue;

    std::string_view after;
    std::string_view key = TakeKey(line, &after);
    if (key.empty()) {
      bad_lines->push_back(line_number);
      continue;
    }
    if (after == "<<") {
      // A block: the lines up to ">>", verbatim, joined by line feeds.
      std::size_t end = i + 1;
      while (end < lines.size() && Trim(lines[end]) != ">>") ++end;
      // Only the opening line is reported; the lines swallowed after it are neither parsed nor
      // listed as bad.
      if (end == lines.size()) {
        bad_lines->push_back(line_number);
        break;  // the rest of the file belongs to the unclosed block
      }
      std::string block;
      for (std::size_t k = i + 1; k < end; ++k) {
        // The line feed goes between lines only: "a" and "b" give "a\nb" without one at the end,
        // and a block without lines gives an empty text.
        if (k > i + 1) block.push_back('\n');
        block.append(lines[k]);
      }
      (*messages)[std::string(key)] = std::move(block);
      // Now at the ">>" line; the loop's own increment moves past it.
      i = end;
      continue;
    }
    if (after.empty() || after.front() != '=') {
      bad_lines->push_back(line_number);
      continue;
    }
    // Unquoted values lose their outer blanks and keep backslashes as they are, so a text that
    // starts with a space or holds a line feed needs quotes or a block. Nothing after '=' is a
    // valid, empty message.
    std::string_view value = Trim(after.substr(1));
    std::string message;
    if (!value.empty() && value.front() == '"') {
      // A rejected value leaves an earlier definition of the same key in place.
      if (!Unquote(value, &message)) {
        bad_lines->push_back(line_number);
        continue;
      }
    } else {
      message.assign(value);
    }
    (*messages)[std::string(key)] = std::move(message);
  }
}

}  // namespace vek

VEKMsgCatalog::VEKMsgCatalog() = default;
VEKMsgCatalog::~VEKMsgCatalog() = default;

int VEKMsgCatalog::LoadMsgCatalog(const char* name, const char* /*language*/,
                                  const char* /*directory*/) {
  // Cleared before any check, so a failed load leaves the object empty rather than holding the
  // previous catalog.
  path_.clear();
  messages_.clear();
  bad_lines_.clear();
  // A catalog name is a file name, never a path.
  if (name == nullptr || *name == '\0' || std::strchr(name, '/') != nullptr ||
      std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
    return 0;

  const std::string file_name = std::string(name) + kSuffix;
  for (const std::string& dir : SearchDirectories()) {
    std::string path = dir + "/" + file_name;
    std::string text;
    // Only a failed read moves on to the next folder. A file with bad lines, or an empty one,
    // still ends the search.
    if (!ReadWholeFile(path, &text)) continue;
    path_ = path;
    vek::ParseMessageFile(text, &messages_, &bad_lines_);
    // A copy, so BuildMessage can go on answering after this object is gone.
    Loaded()[name] = messages_;
    return 1;
  }
  // A failed search also drops what an earlier load stored under this name; a refused name returns
  // before this point and changes nothing.
  Loaded().erase(name);
  return 0;
}

const std::string* VEKMsgCatalog::Find(const std::string& key) const {
  auto it = messages_.find(key);
  return it == messages_.end() ? nullptr : &it->second;
}

VEKUnicodeString VEKMsgCatalog::BuildMessage(
    const char* name, const char* key, const char** /*parameters*/,
    int /*count*/, const VEKUnicodeString& default_message, int* found) {
  // Set first, so that every early return below reports 0.
  if (found != nullptr) *found = 0;
  if (name == nullptr || key == nullptr) return default_message;
  auto catalog = Loaded().find(name);
  if (catalog == Loaded().end()) {
    // The temporary object serves only to fill the shared map, which is then searched again. A
    // failed load is not remembered, so the next call searches the folders anew.
    VEKMsgCatalog fresh;
    if (!fresh.LoadMsgCatalog(name, nullptr, nullptr)) return default_message;
    catalog = Loaded().find(name);
    if (catalog == Loaded().end()) return default_message;
  }
  auto message = catalog->second.find(key);
  if (message == catalog->second.end()) return default_message;
  if (found != nullptr) *found = 1;
  return VEKUnicodeString(message->second);
}
