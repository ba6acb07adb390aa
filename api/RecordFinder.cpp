/*
 * Turns the paths of a command line into a flat list of findings: records, files that should be
 * records but lack the file header, and paths that cannot be read. FindRecords takes each path in
 * turn and sends folders to the recursive ScanFolder. Both let the first bytes of a file decide
 * through IsRecordFile, and only when those do not match is the rest searched for blocks that
 * still hold. Failures become entries in the list, so one bad path does not end the search. The
 * message functions later word a finding for the user, NotRecordText by reading the start of the
 * file again.
 */
#include "api/RecordFinder.h"

#include <algorithm>
#include <cstring>

#include "platform/RecordFormat.h"
#include "platform/VEKFolder.h"
#include "platform/VEKGlob.h"
#include "platform/VEKInputFile.h"
#include "platform/VEKStandardInput.h"
#include "platform/VEKSystem.h"
#include "api/BackupNames.h"
#include "record/FileWindow.h"
#include "api/Resync.h"

namespace vek::suite {
namespace {

namespace fmt = vek::format;

// A folder given with its slash gets no second one: "runs/" and "a.rec" give "runs/a.rec", as
// "runs" does.
std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  // The size test must come first: with a tail longer than s the subtraction would wrap around and
  // compare would throw.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A name that is a record's whatever its bytes.
bool IsRecordName(const std::string& name) { return EndsWith(name, ".rec"); }

bool Excluded(const ScanRules& rules, const std::string& name, const std::string& relative) {
  for (const std::string& pattern : rules.excludes) {
    // One flag picks both the text to match and the glob's path mode: "old*" is tried on the bare
    // name at any depth, "x/old*" on the path below the folder given.
    const bool path = pattern.find('/') != std::string::npos;
    if (VEKMatchGlob(pattern.c_str(), path ? relative.c_str() : name.c_str(), path)) return true;
  }
  return false;
}

FoundPath NotRecord(const std::string& path) {
  FoundPath f{FoundPath::kNotRecord, path, {}};
  f.blocks_follow = HasBlocksAfterDestroyedStart(path);
  return f;
}

// Every record file and every path that cannot be read under folder, in
// the order the system lists them; relative is the folder's path below the
// folder given ("" for that one).
void ScanFolder(const std::string& folder, const std::string& relative, const ScanRules& rules,
                std::vector<FoundPath>* found) {
  std::vector<VEKFolderEntry> entries;
  std::string error;
  if (const vek::Status s = VEKListFolder(folder.c_str(), &entries); !s.ok()) {
    found->push_back({FoundPath::kError, folder, "the folder cannot be read: " + s.message()});
    return;
  }
  for (const VEKFolderEntry& e : entries) {
    const std::string path = Join(folder, e.name);
    const std::string below = relative.empty() ? e.name : relative + "/" + e.name;
    // Tested before the kind is looked at, so that an excluded folder is not entered and an
    // excluded file is not opened.
    if (Excluded(rules, e.name, below)) continue;
    switch (e.kind) {
      case VEKPathKind::kFolder:
        ScanFolder(path, below, rules, found);
        break;
      case VEKPathKind::kFile:
        if (IsBackupOrTemporaryName(e.name, rules.backup_suffixes)) break;
        // IsRecordFile clears error first, so the one string serves the whole loop; after false, a
        // text in it means a failed read and an empty one means other bytes.
        if (IsRecordFile(path, &error))
          found->push_back({FoundPath::kRecord, path, {}});
        else if (!error.empty())
          found->push_back({FoundPath::kError, path, "cannot be read: " + error});
        else if (IsRecordName(e.name))
          found->push_back(NotRecord(path));
        break;
      case VEKPathKind::kError:
        found->push_back({FoundPath::kError, path, "cannot be read"});
        break;
      default:  // links, FIFOs, devices: passed over
        break;
    }
  }
}

}  // namespace

bool IsRecordFile(const std::string& path, std::string* error) {
  error->clear();
  std::string start;
  if (const vek::Status s = VEKReadFileStart(path.c_str(), fmt::kFileHeaderSize, &start);
      !s.ok()) {
    *error = s.message();
    return false;
  }
  // The size is compared first because memcmp reads the full header length, which a shorter file
  // does not fill.
  return start.size() == fmt::kFileHeaderSize &&
         std::memcmp(start.data(), fmt::kFileMagic, fmt::kFileHeaderSize) == 0;
}

namespace {

// "68 69 0A (hi.)": the bytes in hexadecimal, then as text, a dot for
// each byte that is not printable ASCII.
void AppendShown(std::string* out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    // Where char is signed, a byte from 0x80 up would be negative and index outside kHex; as
    // unsigned, 0x68 gives 6 and 8.
    const auto b = static_cast<unsigned char>(c);
    out->push_back(kHex[b >> 4]);
    out->push_back(kHex[b & 15]);
    out->push_back(' ');
    text.push_back(b >= 0x20 && b < 0x7F ? c : '.');
  }
  out->append("(" + text + ")");
}

}  // namespace

std::string NotRecordText(const std::string& path) {
  std::string start;
  std::string text = "is not a record file (";
  if (!VEKReadFileStart(path.c_str(), fmt::kFileHeaderSize, &start).ok() || start.empty()) {
    text += "it is empty";
  } else {
    text += "it begins with ";
    AppendShown(&text, start);
  }
  text += "; a record begins with ";
  AppendShown(&text, std::string_view(fmt::kFileMagic, fmt::kFileHeaderSize));
  return text + ")";
}

ScanRules DefaultScanRules() {
  ScanRules rules;
  const char* suffix = VEKGetEnv("SIMPLE_BACKUP_SUFFIX");
  if (suffix != nullptr && *suffix != '\0') rules.backup_suffixes.push_back(suffix);
  return rules;
}

std::string NotRecordMessage(const FoundPath& found) {
  if (!found.blocks_follow) return NotRecordText(found.path);
  return std::string("damaged: ") + kDestroyedStart +
         ", but blocks that hold follow it: vekrec salvage recovers them";
}

bool HasBlocksAfterDestroyedStart(const std::string& path) {
  // "-" stands for a stream, not for a file of that name to open and search.
  if (VEKIsStandardInputName(path.c_str())) return false;
  VEKInputFile input;
  if (!input.Open(path).ok()) return false;
  std::string error;
  FileWindow file(input);
  FoundBlock block;
  return FindNextBlock(file, 0, &block, &error);
}

std::vector<FoundPath> FindRecords(const std::vector<std::string>& paths,
                                   const ScanRules& rules) {
  std::vector<FoundPath> found;
  for (const std::string& path : paths) {
    std::string error;
    // "-": standard input, a record like a file named itself.
    VEKPathKind kind = VEKPathKind::kFile;
    if (!VEKIsStandardInputName(path.c_str())) {
      if (const vek::Status s = VEKGetPathKind(path.c_str(), /*follow=*/true, &kind); !s.ok())
        error = s.message();
    }
    switch (kind) {
      case VEKPathKind::kFolder: {
        // Collected apart so that the sort orders this folder's finds alone and leaves those of
        // earlier paths in place.
        std::vector<FoundPath> below;
        ScanFolder(path, "", rules, &below);
        // Whole paths are compared, so "d/a-b.rec" comes before "d/a/x.rec": '-' is a lower byte
        // than '/'.
        std::sort(below.begin(), below.end(),
                  [](const FoundPath& a, const FoundPath& b) { return a.path < b.path; });
        for (FoundPath& f : below) found.push_back(std::move(f));
        break;
      }
      // The scan rules are not consulted here: excludes and backup suffixes hold only below a
      // folder.
      case VEKPathKind::kFile:
        if (IsRecordFile(path, &error))
          found.push_back({FoundPath::kRecord, path, {}});
        else if (error.empty())
          found.push_back(NotRecord(path));
        else
          found.push_back({FoundPath::kError, path, "cannot be read: " + error});
        break;
      case VEKPathKind::kMissing:
        found.push_back({FoundPath::kError, path, "no such file or folder"});
        break;
      case VEKPathKind::kError:
        found.push_back({FoundPath::kError, path, "cannot be read: " + error});
        break;
      default:
        found.push_back({FoundPath::kError, path, "not a file or a folder"});
        break;
    }
  }
  return found;
}

}  // namespace vek::suite
