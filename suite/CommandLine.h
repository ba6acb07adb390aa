// vekrec's command line, from its command table: one CLI11 subcommand a
// row, each declared by its handler, so that parsing, help and usage come
// from one description. An unknown word is named with the nearest command
// or option. Exit statuses: what the command returns; 0 for --help and
// --version; 2 for a command line that is refused.
#ifndef VEK_SUITE_COMMANDLINE_H_
#define VEK_SUITE_COMMANDLINE_H_

#include <span>
#include <string>

#include "suite/Command.h"

namespace vek::suite {

int RunCommandLine(std::span<const CommandRow> commands, const std::string& version, int argc,
                   char** argv);

}  // namespace vek::suite

#endif  // VEK_SUITE_COMMANDLINE_H_
