/*
 * Reads a command's input whole, either a named file or standard input for "-", which is switched
 * to binary first. A named file is checked for existence, for being a regular file and for opening
 * before it is read, and each problem ends the command with a bad-input failure naming the path.
 */
#include "input_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <filesystem>

#include "cli_context.h"
#include "platform.h"

namespace morvane::cli {

void RequireReadableFile(const std::string& path) {
    std::error_code error;
    // The error_code overloads keep filesystem errors from throwing; such an error reads as false
    // and is reported as a missing file.
    if (!std::filesystem::exists(path, error)) FailInput(path + ": no such file");
    if (!std::filesystem::is_regular_file(path, error)) FailInput(path + ": not a regular file");
    std::ifstream file(path, std::ios::binary);
    if (!file) FailInput(path + ": cannot be read: " + std::strerror(errno));
}

std::string ReadInput(const std::string& path) {
    if (path == "-") {
        ReadStandardInputAsBytes();
        std::ostringstream all;
        all << std::cin.rdbuf();
        return all.str();
    }
    RequireReadableFile(path);
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace morvane::cli
