// morvane settings get|set|backup|restore.

#include "commands.h"

namespace morvane::cli {

void AddSettingsCommands(CLI::App&, Context&) {}

}  // namespace morvane::cli
