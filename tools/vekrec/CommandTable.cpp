/*
 * Holds the commands of vekrec as one constant table and hands it out as a span. main passes that
 * span to RunCommandLine, so a command is offered under the name and help line its row gives.
 */
#include "tools/vekrec/CommandTable.h"

namespace {

using vek::suite::CommandRow;

// A row that leaves out the last field, as all but completion do, gets that field's default.
constexpr CommandRow kCommands[] = {
    {"check", "read records to their end and say which are sound", vek::suite::MakeCheckCommand},
    {"grep", "list the interactions whose path holds a text", vek::suite::MakeGrepCommand},
    {"apply", "apply a list of edits to every record", vek::suite::MakeApplyCommand},
    {"build", "compile a text form into a new record", vek::suite::MakeBuildCommand},
    {"dump", "print the exact text form of a record", vek::suite::MakeDumpCommand},
    {"diff", "the difference of two records, interaction by interaction",
     vek::suite::MakeDiffCommand},
    {"salvage", "write a valid record of what a damaged one still holds",
     vek::suite::MakeSalvageCommand},
    {"stats", "count what records hold: interactions, data, events, paths",
     vek::suite::MakeStatsCommand},
    {"paths", "list the command paths records use, with their counts",
     vek::suite::MakePathsCommand},
    {"migrate", "propose the edits that bring records to a new set of paths",
     vek::suite::MakeMigrateCommand},
    {"help", "print the help of vekrec or of one command", vek::suite::MakeHelpCommand},
    {"completion", "print a shell's completion script", vek::suite::MakeCompletionCommand,
     true},
};

}  // namespace

// The length comes from the array itself, and its static storage keeps the span valid for the
// whole run.
std::span<const CommandRow> VekrecCommands() { return kCommands; }
