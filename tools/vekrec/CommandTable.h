// The commands of vekrec, one row each: name, one line of help, handler.
#ifndef VEK_TOOLS_VEKREC_COMMANDTABLE_H_
#define VEK_TOOLS_VEKREC_COMMANDTABLE_H_

#include <span>

#include "suite/Command.h"

std::span<const vek::suite::CommandRow> VekrecCommands();

#endif  // VEK_TOOLS_VEKREC_COMMANDTABLE_H_
