/*
 * Reads and writes the configuration as a flat JSON object of text values, and replaces files all
 * at once. WriteConfigurationFile serializes the map with two-space indentation and passes it to
 * ReplaceFile. ReplaceFile writes a mkostemp file beside the target, syncs it, renames it over the
 * target and then syncs the folder.
 */
#include "configuration_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace morvane::virtualprinter {

bool ReplaceFile(const std::string& path, const std::string& content, std::string& error) {
    // The file holds the WiFi password and the pairing key: it is made for
    // its owner only, and written beside the old one so that a full disk or
    // a crash leaves the old file whole rather than an empty one.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool written = true;
    // write may take fewer bytes than asked, so it loops until all are written. EINTR retries, and
    // a zero-byte write counts as a failure so the loop cannot spin.
    for (std::size_t done = 0; written && done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written = false;
            error = n < 0 ? std::strerror(errno) : "nothing written";
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    if (written && ::fsync(fd) != 0) {
        written = false;
        error = std::strerror(errno);
    }
    // close is always called, but its error is kept only when nothing failed before, so the first
    // reason is the one reported.
    if (::close(fd) != 0 && written) {
        written = false;
        error = std::strerror(errno);
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        error = std::strerror(errno);
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure to open or sync the folder is not reported, because the file is already in place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool ReadConfigurationFile(const std::string& path, std::map<std::string, std::string>& values, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    // Parsing without exceptions turns bad JSON into a discarded value instead of throwing.
    const nlohmann::json json = nlohmann::json::parse(file, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        error = path + " is not a JSON object of settings";
        return false;
    }
    // Keys read before a non-text value stay in values when false is returned.
    for (const auto& [key, value] : json.items()) {
        if (!value.is_string()) {
            error = path + ": the value of " + key + " is not a text";
            return false;
        }
        values[key] = value.get<std::string>();
    }
    return true;
}

bool WriteConfigurationFile(const std::string& path, const std::map<std::string, std::string>& values,
                            std::string& error) {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : values) json[key] = value;
    return ReplaceFile(path, json.dump(2) + '\n', error);
}

}  // namespace morvane::virtualprinter
