#include "suite/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

#include "platform/VEKNearestWord.h"
#include "suite/SuiteOutput.h"
#include "suite/TerminalChoices.h"

namespace vek::suite {
namespace {

constexpr char kDescription[] =
    "vekrec: the record tools for a whole suite of record files.";

constexpr char kFooter[] =
    "Run 'vekrec help COMMAND' for the options of a command; man vekrec for all.\n"
    "\n"
    "Exit status: 0 yes, clean, done; 1 failed (a record or file that cannot be\n"
    "read or written); 2 the command line was refused; 3 damage or defects found;\n"
    "4 the answer is no (nothing found, no edit matched).";

// Every name of every option of app: "-j", "--jobs", ...
std::vector<std::string> OptionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* o : app.get_options()) {
    for (const std::string& s : o->get_snames()) names.push_back("-" + s);
    for (const std::string& l : o->get_lnames()) names.push_back("--" + l);
  }
  return names;
}

// The first word that names nothing, or empty. CLI11 leaves "--" behind.
std::string Stray(const CLI::App& app) {
  for (const std::string& w : app.remaining())
    if (w != "--") return w;
  return {};
}

// Help as the options read on the command line: the option, its argument's
// name and what it does; the rules between options are said by the options'
// own texts, and CLI11's tags (Needs:, Excludes:, types) are left out.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option* opt) const override {
    if (!opt->get_option_text().empty()) return " " + opt->get_option_text();
    std::string out;
    if (opt->get_type_size() != 0) {
      if (!opt->get_type_name().empty()) out += " " + get_label(opt->get_type_name());
      if (opt->get_expected_max() == CLI::detail::expected_max_vector_size) out += " ...";
      if (opt->get_required()) out += " " + get_label("REQUIRED");
    }
    return out;
  }
};

// Our text for what CLI11 refused. Its texts name the option, and those of
// our rules (the checks of each option) stand as they are; its own phrases
// for the relations between options become ours.
std::string ParseErrorText(const CLI::ParseError& e) {
  std::string text = e.what();
  auto split = [&text](const std::string& between, std::string* a, std::string* b) {
    const std::size_t at = text.find(between);
    if (at == std::string::npos) return false;
    *a = text.substr(0, at);
    *b = text.substr(at + between.size());
    return true;
  };
  std::string a, b;
  if (dynamic_cast<const CLI::ExcludesError*>(&e) != nullptr && split(" excludes ", &a, &b))
    return a + " and " + b + " do not go together: give one of them";
  if (dynamic_cast<const CLI::RequiresError*>(&e) != nullptr && split(" requires ", &a, &b))
    return a + " goes with " + b + ": add " + b + ", or leave " + a + " out";
  if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr && split(" is required", &a, &b) &&
      a.find(' ') == std::string::npos)
    return a + " is missing: give it after the options";
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
    // "--limit: 1 required N missing" and the like.
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos && text.rfind("-", 0) == 0)
      return text.substr(0, colon) + ": its value is missing";
  }
  return text;
}

int Refuse(const std::string& who, const std::string& message, const std::string& help_for) {
  // One line: what is wrong, then where the usage is told.
  std::fprintf(stderr, "%s: %s (see 'vekrec help%s')\n", who.c_str(),
               message.c_str(), help_for.empty() ? "" : (" " + help_for).c_str());
  return 2;
}

}  // namespace

int RunCommandLine(std::span<const CommandRow> commands, const std::string& version, int argc,
                   char** argv) {
  CLI::App program(kDescription, "vekrec");
  program.formatter(std::make_shared<HelpFormatter>());
  program.set_version_flag("--version", "vekrec " + version);
  program.footer(kFooter);
  program.allow_extras();
  // One command a run: "vekrec help check" is help about check.
  program.require_subcommand(0, 1);
  program.get_formatter()->column_width(30);
  program.get_formatter()->label("SUBCOMMAND", "COMMAND");
  program.get_formatter()->label("SUBCOMMANDS", "COMMANDS");
  program.get_formatter()->label("Positionals", "Arguments");

  // The choices of how to speak to a terminal: given before or after the
  // command's name ("vekrec -q check DIR", "vekrec diff --color=always A B").
  TerminalChoices choices;
  std::string color = "auto";
  bool progress = false, no_progress = false;
  auto add_choices = [&](CLI::App& app) {
    const char* group = "Options of every command";
    app.add_flag("-q,--quiet", choices.quiet,
                 "No progress line and no summary lines; the records' own lines and the "
                 "messages stay")
        ->group(group);
    CLI::Option* on = app.add_flag("--progress", progress,
                                   "On a terminal, the progress line from the start (by "
                                   "default after half a second); never when standard error "
                                   "is no terminal")
                          ->group(group);
    app.add_flag("--no-progress", no_progress, "No progress line")->group(group)->excludes(on);
    app.add_option("--color", color,
                   "auto (the default: colour on a terminal, unless NO_COLOR is set), always "
                   "or never")
        ->option_text("WHEN")
        ->check(CLI::IsMember({"auto", "always", "never"}))
        ->group(group);
  };
  add_choices(program);

  std::vector<std::unique_ptr<Command>> handlers;
  std::vector<CLI::App*> subcommands;
  std::vector<std::string> names;
  for (const CommandRow& row : commands) {
    CLI::App* sub = program.add_subcommand(row.name, row.help);
    sub->allow_extras();
    sub->group(row.hidden ? "" : "Commands");
    sub->footer("");  // each command says its own
    handlers.push_back(row.make());
    handlers.back()->Define(*sub);
    if (!row.hidden) add_choices(*sub);
    subcommands.push_back(sub);
    if (!row.hidden) names.push_back(row.name);
  }

  try {
    program.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return program.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return program.exit(e);
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << '\n';
    return std::cout.flush() ? 0 : 1;
  } catch (const CLI::ParseError& e) {
    std::string who = "vekrec";
    std::string help_for;
    for (const CLI::App* sub : subcommands) {
      if (sub->parsed()) {
        who += " " + sub->get_name();
        help_for = sub->get_name();
      }
    }
    return Refuse(who, ParseErrorText(e), help_for);
  }

  if (const std::string stray = Stray(program); !stray.empty()) {
    if (stray[0] == '-')
      return Refuse("vekrec", "this word names no option: " + WithNearest(stray, OptionNames(program)), "");
    return Refuse("vekrec", "this word names no command: " + WithNearest(stray, names), "");
  }
  for (std::size_t k = 0; k < subcommands.size(); ++k) {
    CLI::App* sub = subcommands[k];
    if (!sub->parsed()) continue;
    if (const std::string stray = Stray(*sub); !stray.empty())
      return Refuse("vekrec " + sub->get_name(),
                    stray[0] == '-'
                        ? "this word names no option: " + WithNearest(stray, OptionNames(*sub))
                        : "a word too many: " + stray,
                    sub->get_name());
    SetMessageCommand(sub->get_name());
    if (color == "always") choices.color = ColorChoice::kAlways;
    if (color == "never") choices.color = ColorChoice::kNever;
    if (progress) choices.progress = ProgressChoice::kOn;
    if (no_progress || choices.quiet) choices.progress = ProgressChoice::kOff;
    SetChoices(choices);
    CommandContext context;
    context.program = &program;
    return handlers[k]->Run(context);
  }
  std::cerr << program.help();
  return 2;
}

}  // namespace vek::suite
