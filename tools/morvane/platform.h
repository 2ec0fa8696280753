#pragma once

// What the tool does differently on each system, one file per system
// (platform_posix.cpp, platform_win32.cpp).

#include <string>

namespace morvane::cli {

// The help of --port and --address: how the system names its ports.
extern const char* const kPortHelp;
extern const char* const kAddressHelp;

// Whether standard error is a terminal (a console window on Windows), where
// a progress bar can redraw itself.
bool StandardErrorIsTerminal();

// Makes standard input carry bytes as they are: Windows would turn its
// line ends and stop at a Ctrl-Z.
void ReadStandardInputAsBytes();

// Writes content to path through a new file beside it that is renamed over
// it: nobody ever reads half a backup, and one with the passwords in it
// (secret) is for its owner's eyes only from its first byte (a reader that
// opened the old file keeps reading the old one). False with the reason on
// failure; the old file is then untouched.
bool ReplaceWholeFile(const std::string& path, const std::string& content, bool secret, std::string& error);

}  // namespace morvane::cli
