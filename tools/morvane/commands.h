#pragma once

// The tool's commands, one file each group. Each adds its subcommands to the
// application; a subcommand's callback does the work and throws Failure to
// end with an error.

#include <CLI/CLI.hpp>

#include "cli_context.h"

namespace morvane::cli {

void AddPortsCommand(CLI::App& app, Context& context);
void AddInfoCommand(CLI::App& app, Context& context);
void AddStatusCommand(CLI::App& app, Context& context);
void AddPrintCommands(CLI::App& app, Context& context);
void AddLogoCommands(CLI::App& app, Context& context);
void AddPaperCommands(CLI::App& app, Context& context);
void AddReaderCommands(CLI::App& app, Context& context);
void AddSettingsCommands(CLI::App& app, Context& context);

// Adds --json to a subcommand whose output is data.
inline void AddJsonFlag(CLI::App& command, Context& context) {
    command.add_flag("--json", context.options.json, "Write the data as JSON");
}

}  // namespace morvane::cli
