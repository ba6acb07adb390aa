// VEKMsgCatalog: the texts of a program, kept in a message file beside the
// code so that they can be read and reworded without a rebuild.
//
// A catalog NAME lives in the file "NAME.VEKNls" (format: docs/message-file.md).
// The file is looked for, the first readable regular file winning, in:
//   1. each directory of the environment variable VEK_MSG_PATH
//      (separated by ':'; empty entries are skipped),
//   2. the installed data folder of the library,
//   3. the data folder of the installation that holds the library itself
//      (as seen from the library's folder, normally
//      "../share/VEKRecordTools"), so that a host program finds the texts of
//      an installation moved to another prefix without any setting,
//   4. the directory of the running program (the build tree keeps the
//      message file beside its programs),
//   5. the data folder of the installation that holds the running program
//      (the data folder as seen from the program folder).
#ifndef VEK_PLATFORM_VEKMSGCATALOG_H_
#define VEK_PLATFORM_VEKMSGCATALOG_H_

#include <map>
#include <string>
#include <vector>

#include "platform/VEKUnicodeString.h"

class VEKMsgCatalog {
 public:
  VEKMsgCatalog();
  ~VEKMsgCatalog();

  VEKMsgCatalog(const VEKMsgCatalog&) = delete;
  VEKMsgCatalog& operator=(const VEKMsgCatalog&) = delete;

  // Finds and reads the message file of the catalog name. language and
  // directory are accepted for callers and not used (pass null). Returns
  // 1 when the file was found and read, 0 otherwise (no such file, or the
  // name is not a plain file name). A loaded catalog also becomes the one
  // that BuildMessage answers from, until the next load of that name.
  int LoadMsgCatalog(const char* name, const char* language,
                     const char* directory);

  // The text of key in catalog name, as written in the file. parameters
  // and count are accepted for callers and not used: texts are returned
  // without substitution. When the catalog cannot be loaded or lacks the
  // key, the result is default_message. found, when not null, receives 1
  // when the key was found and 0 otherwise.
  static VEKUnicodeString BuildMessage(const char* name, const char* key,
                                       const char** parameters, int count,
                                       const VEKUnicodeString& default_message,
                                       int* found);

  // After a load: the file that was read, and the lines of it that were
  // neither comments, blanks nor messages (1-based line numbers). Such
  // lines are skipped.
  const std::string& Path() const { return path_; }
  const std::vector<int>& BadLines() const { return bad_lines_; }
  // After a load: the text of key, or null when the file lacks it.
  const std::string* Find(const std::string& key) const;

 private:
  std::string path_;
  std::map<std::string, std::string> messages_;
  std::vector<int> bad_lines_;
};

namespace vek {

// Reads the text of a message file into messages; the line numbers of the
// lines that are not understood go to bad_lines. Later definitions of a key
// replace earlier ones.
void ParseMessageFile(const std::string& text,
                      std::map<std::string, std::string>* messages,
                      std::vector<int>* bad_lines);

}  // namespace vek

#endif  // VEK_PLATFORM_VEKMSGCATALOG_H_
