#pragma once

#include <string>

namespace morvane::cli {

// The whole of a file, or of standard input for "-"; an unreadable file
// ends the command with a bad-input failure naming it.
std::string ReadInput(const std::string& path);

// Ends the command unless the path names a readable regular file.
void RequireReadableFile(const std::string& path);

}  // namespace morvane::cli
