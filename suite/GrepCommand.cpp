// vekrec grep [OPTIONS] TEXT PATH..., or vekrec grep SELECTOR... PATH...:
// the handler of suite/Grep.h. The selector is checked whole before any
// record is read.
#include <CLI/CLI.hpp>

#include "suite/Command.h"
#include "suite/SuiteOutput.h"
#include "suite/Grep.h"
#include "suite/InputOptions.h"
#include "api/KnownPaths.h"

namespace vek::suite {
namespace {

// The selector words that take the place of TEXT.
constexpr const char* kPathWords[] = {"--path",       "--path-prefix", "--path-contains",
                                      "--path-glob",  "--path-regex",  "--data",
                                      "--data-contains"};

// Turns the command line into a GrepOptions and a list of inputs, then leaves the search to
// RunGrep. Define binds each option to a member and keeps the option pointers that Run
// dereferences, so Define has to come first. Run rewrites TEXT, --ident, --event and -i as
// selector words, so that both forms of the command go through the one Selector parser.
class GrepCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    // TEXT is declared ahead of the PATH arguments that inputs_.Define adds, so the first bare
    // word lands in text_ even when a selector makes it a path; Run hands it back in that case.
    app.add_option("TEXT", text_,
                   "the text the paths contain (an empty text: every interaction); not given "
                   "with a --path or --data selector, or --stale")
        ->type_name("");
    app.add_flag("--exact", exact_, "paths equal to TEXT, as -FindPath");
    // One value for each --ident. Without allow_extra_args(false) an option bound to a vector
    // would go on to take the TEXT and PATH words after it. A second --ident adds a second value.
    app.add_option("--ident", ident_, "only the interactions with this ident")
        ->type_name("I")
        ->allow_extra_args(false);
    app.add_option("--event", event_, "only the interactions with this event")
        ->type_name("E")
        ->allow_extra_args(false);
    // help and types run parallel to kPathWords: entry k of each describes word k, so a word added
    // or moved there has to be added or moved in both arrays here.
    const char* help[] = {"the path is P",
                          "the path is P or lies below it (P/...)",
                          "the path contains T",
                          "the path matches the glob G (* ? **)",
                          "the whole path matches the regular expression R (PCRE2)",
                          "data item N's value is TEXT (N=TEXT)",
                          "some data item's value contains TEXT"};
    const char* types[] = {"P", "P", "T", "G", "R", "N=TEXT", "TEXT"};
    for (std::size_t k = 0; k < std::size(kPathWords); ++k)
      selector_options_[k] =
          app.add_option(kPathWords[k], selector_values_[k], help[k])
              ->type_name(types[k])
              ->allow_extra_args(false);
    app.add_flag("-i,--ignore-case", ignore_case_,
                 "every text comparison ignores the case of ASCII letters");
    app.add_flag("-v,--invert-match", options_.invert, "the interactions not selected");
    app.add_flag("-c,--count", options_.count, "one line a record: RECORD<TAB>N, N its matches");
    app.add_flag("-l,--files-with-matches", options_.list_records,
                 "list only the records with a match, once each");
    app.add_flag("--json", options_.json,
                 "JSON Lines: an object a line, the same fields as keys, then a summary");
    // The pointer is kept because its count() tells whether the option was given, which
    // stale_file_ alone cannot: an empty FILE looks like none.
    stale_option_ = app.add_option("--stale", stale_file_,
                                   "the interactions whose path FILE, a known-paths file, does "
                                   "not hold (- reads standard input); no TEXT is given")
                        ->type_name("FILE");
    text_option_ = app.get_option("TEXT");
    inputs_.Define(app);
    app.footer(
        "Selectors: with --path, --path-prefix, --path-contains, --path-glob, --path-regex,\n"
        "--data or --data-contains, no TEXT is given and every argument is a path; every\n"
        "selector given must select an interaction, and grep lists exactly what an edit\n"
        "with the same selector touches. With --stale FILE, only the interactions whose\n"
        "path the known-paths FILE does not hold (vekrec paths writes one); no TEXT is\n"
        "given either.\n"
        "Exit status: 0 found; 1 a path cannot be read, a file named is not a record, or\n"
        "a record is malformed beyond repair; 2 refused (a malformed selector); 3 damage\n"
        "or defects in a record; 4 nothing found.");
  }

  int Run(const CommandContext&) override {
    const bool stale = stale_option_->count() != 0;
    if (stale && stale_file_ == "-" && inputs_.TakesStandardInput())
      return Refuse("--stale - and a - among the inputs both read standard input");
    bool selectors = false;
    for (const CLI::Option* o : selector_options_) selectors = selectors || o->count() != 0;
    // --stale counts as a selector: it too takes the place of TEXT, so the first bare word is a
    // path then.
    selectors = selectors || stale;
    std::vector<std::string> words;
    if (selectors) {
      if (exact_)
        return Refuse("--exact goes with TEXT, not with a --path or --data selector or --stale");
      // In "grep --path /a x y" the parser has put x in text_ and y in the paths. Putting x in
      // front restores the order x, y. It must happen before Gather, which reads the paths.
      if (text_option_->count() != 0) inputs_.PrependPath(text_);
      // The words come out in the order of kPathWords, not in that of the command line; the values
      // of one repeated option keep their order.
      for (std::size_t k = 0; k < std::size(kPathWords); ++k)
        for (const std::string& v : selector_values_[k]) {
          words.push_back(kPathWords[k]);
          words.push_back(v);
        }
    } else {
      // The count is tested, not text_.empty(), because an empty TEXT is a valid one that selects
      // every interaction.
      if (text_option_->count() == 0)
        return Refuse("TEXT is required, or a --path or --data selector");
      // An empty TEXT with --exact adds no path word; the flag tells RunGrep that nothing can
      // match. Otherwise "foo" becomes --path-contains foo, or --path foo with --exact.
      if (exact_ && text_.empty())
        options_.nothing = true;
      else
        words.insert(words.end(), {exact_ ? "--path" : "--path-contains", text_});
    }
    for (const std::string& i : ident_) words.insert(words.end(), {"--ident", i});
    for (const std::string& e : event_) words.insert(words.end(), {"--event", e});
    if (ignore_case_) words.push_back("-i");
    if (options_.count && options_.list_records) return Refuse("give -c or -l, not both");
    std::size_t at = 0;
    std::string error;
    // Finish runs only when Take succeeded, so error holds the message of the step that failed.
    // Both come before Gather, so a malformed selector is refused before the inputs are looked
    // for.
    if (!options_.selector.Take(words, &at, &error) || !options_.selector.Finish(&error))
      return Refuse(error + "; no record was read");
    Inputs inputs;
    int status = 0;
    if (!inputs_.Gather(&inputs, &error, &status)) {
      // Gather chooses the status: 1 for a list of paths that cannot be read, 2 for options that
      // do not go together.
      SayError("", error);
      return status;
    }
    // options_.stale points at this local, so it is declared outside the if, to live until RunGrep
    // returns. The pointer must not be used after Run.
    PathTree known;
    if (stale) {
      if (!ReadKnownPaths(stale_file_, &known, &error)) {
        SayError("", "--stale " + error);
        return 1;
      }
      options_.stale = &known;
    }
    return RunGrep(options_, inputs);
  }

 private:
  // The status of a refused command line, 2 as the footer says; returned as a value so that Run
  // can end with it in one statement.
  static int Refuse(const std::string& message) {
    SayError("", message);
    return 2;
  }

  GrepOptions options_;
  std::string text_;
  std::vector<std::string> ident_, event_;
  bool exact_ = false;
  bool ignore_case_ = false;
  std::vector<std::string> selector_values_[std::size(kPathWords)];
  CLI::Option* selector_options_[std::size(kPathWords)] = {};
  CLI::Option* text_option_ = nullptr;
  std::string stale_file_;
  CLI::Option* stale_option_ = nullptr;
  InputOptions inputs_;
};

}  // namespace

std::unique_ptr<Command> MakeGrepCommand() { return std::make_unique<GrepCommand>(); }

}  // namespace vek::suite
