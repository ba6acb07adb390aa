/*
 * Declares the input options that the suite commands share and turns what was given into the list
 * of records to work on. Define binds the options to the members; once the command line is parsed,
 * Gather checks them, adds the paths of --files-from to those given as arguments, has FindRecords
 * search them and keeps the share that --shard names. Gather changes no member, so what
 * PrependPath or AlsoPassOverSuffix adds has to be added before it.
 */
#include "suite/InputOptions.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/VEKWholeFile.h"
#include "api/Shard.h"

namespace vek::suite {
namespace {

// The most threads -j takes: more would only wait on each other.
constexpr unsigned kMaxJobs = 1024;

// As a CLI11 validator it returns an empty string to accept and a message to refuse. Digits only,
// and at most four, are let through to std::stoul, so it cannot throw: "0" and "1025" are refused
// by value, "99999" by length.
std::string JobsRule(const std::string& word) {
  if (word.empty() || word.size() > 4 || word.find_first_not_of("0123456789") != std::string::npos ||
      std::stoul(word) < 1 || std::stoul(word) > kMaxJobs)
    return "a whole number from 1 to " + std::to_string(kMaxJobs) + ": " + word;
  return {};
}

bool ReadAll(const std::string& name, std::string* text, std::string* error) {
  if (name == "-") {
    std::ostringstream all;
    all << std::cin.rdbuf();
    *text = all.str();
    if (std::cin.bad()) {
      *error = "standard input cannot be read";
      return false;
    }
    return true;
  }
  if (!VEKReadWholeFile(name.c_str(), text).ok()) {
    *error = name + ": cannot be read";
    return false;
  }
  return true;
}

// One path a line, or a NUL after each; empty entries are left out.
void SplitPaths(const std::string& text, char separator, std::vector<std::string>* paths) {
  // "a", two line ends and "b" give a and b: the empty entry between has end equal to start, and
  // the last needs no separator.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) paths->push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

unsigned DefaultJobs() {
  // hardware_concurrency may return 0 when the number is not known.
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : (n > kMaxJobs ? kMaxJobs : n);
}

void InputOptions::Define(CLI::App& app) {
  app.add_option("PATH", paths_, "record files and folders (searched for records)")
      ->type_name("");
  app.add_option("--files-from", files_from_,
                 "read more paths from FILE, one a line (- reads standard input)")
      ->type_name("FILE");
  app.add_flag("-0,--null", null_separated_,
               "the paths of --files-from end with a NUL, not a line end");
  app.add_option("--shard", shard_,
                 "only the records of share K of N (a stable hash of the path as printed)")
      ->type_name("K/N");
  app.add_option("-j,--jobs", jobs_, "threads to work in (default: the machine's cores)")
      ->type_name("N")
      ->check(CLI::Validator(JobsRule, "", "JOBS"));
  app.add_option("--exclude", excludes_,
                 "folder scans pass over the files and folders that match GLOB: its name,\n"
                 "or with a '/' its path below the folder given (repeatable)")
      ->type_name("GLOB")
      ->allow_extra_args(false);
}

// *status starts at 2, and only a list that cannot be read changes it to 1. It is still 2 on
// success, so the caller must go by the result.
bool InputOptions::Gather(Inputs* inputs, std::string* error, int* status) const {
  *status = 2;
  Shard shard;
  if (!shard_.empty() && !ParseShard(shard_, &shard, error)) return false;
  if (null_separated_ && files_from_.empty()) {
    *error = "-0 goes with --files-from";
    return false;
  }
  std::vector<std::string> paths = paths_;
  if (!files_from_.empty()) {
    std::string text;
    if (!ReadAll(files_from_, &text, error)) {
      *error = "--files-from " + *error;
      *status = 1;
      return false;
    }
    SplitPaths(text, null_separated_ ? '\0' : '\n', &paths);
  } else if (paths.empty()) {
    *error = "no PATH given: name the record files and folders to read";
    return false;
  }
  // 0 means that -j was not given; JobsRule does not let a 0 through.
  inputs->jobs = jobs_ != 0 ? jobs_ : DefaultJobs();
  inputs->paths.clear();
  ScanRules rules = DefaultScanRules();
  for (const std::string& s : extra_suffixes_) rules.backup_suffixes.push_back(s);
  rules.excludes = excludes_;
  for (FoundPath& f : FindRecords(paths, rules))
    if (shard.count == 1 || InShard(shard, f.path)) inputs->paths.push_back(std::move(f));
  return true;
}

}  // namespace vek::suite
