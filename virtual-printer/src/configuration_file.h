// The printer's configuration file: a JSON object of setting names and
// text values, read at start and written whole on every store command.
#pragma once

#include <map>
#include <string>

namespace morvane::virtualprinter {

// Reads a configuration file, adding its values to values. False with a
// reason when it cannot be read or is not such an object.
bool ReadConfigurationFile(const std::string& path, std::map<std::string, std::string>& values, std::string& error);

// Replaces the configuration file with values. False with the reason when
// it cannot; the old file is then left as it was.
bool WriteConfigurationFile(const std::string& path, const std::map<std::string, std::string>& values,
                            std::string& error);

// Replaces the file at path with content, all or nothing: a temporary file
// of mode 0600 beside it, synced and renamed over it. False with the reason
// when it cannot; the file at path is then untouched.
bool ReplaceFile(const std::string& path, const std::string& content, std::string& error);

}  // namespace morvane::virtualprinter
