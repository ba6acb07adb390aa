// Source and target record file names.
//
// A record is a plain record file, or a record folder "NAME.rec" holding the
// record file "capture.rec". A source word that names no file is looked up
// as such a folder by its file part, in the current directory and then in
// "../InputData/".
#include <string>
#include <vector>

#include "adapter/UsageMessages.h"
#include "adapter/VEKRecordToolsAdapter.h"
#include "platform/VEKSystem.h"

namespace {

constexpr char kRecordFile[] = "capture.rec";
constexpr char kRecordFile2[] = "capture2.rec";
constexpr char kFolderSuffix[] = ".rec";
constexpr int kFolderSuffixSize = 4;
constexpr char kFolderTail[] = ".rec/capture.rec";
constexpr char kInputData[] = "../InputData/";

bool IsDirectory(const char* path) {
  VEKFileInfo info;
  return VEKGetFileInfo(path, &info) == 0 &&
         (info.mode & VEK_MODE_DIRECTORY) != 0;
}

// The word without the slashes that end it ("Foo.rec/" as a shell completes
// a folder name), unless it is made of slashes only.
VEKString WithoutTrailingSlashes(const char* name) {
  std::string s(name);
  std::size_t end = s.find_last_not_of('/');
  if (end != std::string::npos) s.erase(end + 1);
  return VEKString(s.c_str());
}

// Drops the folder suffix ".rec" from the end of base, at most twice
// ("NAME.rec.rec" is NAME).
void DropFolderSuffix(VEKString& base) {
  for (int i = 0; i < 2; ++i) {
    int at = base.length() - kFolderSuffixSize;
    if (at < 0 || base.view().substr(static_cast<std::size_t>(at)) !=
                      kFolderSuffix)
      return;
    base.ReplaceSubString(at, kFolderSuffixSize, "");
  }
}

}  // namespace

int VEKRecordToolsAdapter::FileExists(const VEKString& path) {
  VEKFileInfo info;
  if (VEKGetFileInfo(path.CastToCharPtr(), &info) != 0) return 0;
  return (info.mode & VEK_MODE_REGULAR) != 0 ? 1 : 0;
}

VEKString VEKRecordToolsAdapter::getSourceFileName(const char* name) {
  if (name == nullptr) name = "";
  VEKString word(name);
  if (FileExists(word)) return word;

  if (word.FindPosition(kRecordFile, 0) >= 0 ||
      word.FindPosition(kRecordFile2, 0) >= 0) {
    PrintError(vek::kErrorCaptureName, nullptr);
    return VEKString();
  }

  // The folder is looked up by the file part only, relative to the
  // current directory.
  VEKString trimmed = WithoutTrailingSlashes(name);
  std::vector<char> directory(VEK_MAX_PATH), file(VEK_MAX_PATH);
  if (VEKSplitPath(trimmed.CastToCharPtr(), directory.data(), file.data()) !=
      0) {
    PrintError(vek::kErrorNoSuchRecord, name);  // longer than any path: nothing can be found
    return VEKString();
  }
  VEKString base(file.data());
  DropFolderSuffix(base);

  VEKString candidate = base + kFolderTail;
  if (FileExists(candidate)) return candidate;
  candidate = VEKString(kInputData) + base + kFolderTail;
  if (FileExists(candidate)) return candidate;

  PrintError(vek::kErrorNoSuchRecord, base.CastToCharPtr());
  return VEKString();
}

VEKString VEKRecordToolsAdapter::getDestFileName(const char* name) {
  if (name == nullptr) name = "";
  std::vector<char> directory(VEK_MAX_PATH), file(VEK_MAX_PATH);
  if (VEKSplitPath(name, directory.data(), file.data()) != 0) {
    PrintError(vek::kErrorNameTooLong, nullptr);  // longer than any path
    return VEKString();
  }
  if (directory[0] != '\0' && !IsDirectory(directory.data())) {
    PrintError(vek::kErrorNoTargetFolder, directory.data());
    return VEKString();
  }
  // Anything of that name is refused, not only a record: a folder, a FIFO,
  // a device or a link is never written through either.
  if (VEKPathExists(name) == 0) {
    PrintError(vek::kErrorTargetExists, name);
    return VEKString();
  }
  if (VEKNameTooLong(name)) {
    PrintError(vek::kErrorNameTooLong, nullptr);
    return VEKString();
  }
  return VEKString(name);
}
