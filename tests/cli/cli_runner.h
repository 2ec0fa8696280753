/*
 * Feeds `input` to the program through a file opened as its standard input, and sends standard
 * output and error to two more files that are read back once the child has exited. The files sit
 * in a temp folder named by process id, so successive calls share it, and the folder is removed at
 * the end of each call.
 */
#pragma once

// Runs the morvane program as a child process and collects what it wrote.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace morvane::test {

struct CliResult {
    // Left at -1 when the spawn fails or the child ends other than by exit, such as by a signal.
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The arguments after the program name; `input` becomes its standard input.
inline CliResult RunCli(const std::vector<std::string>& args, const std::string& input = {}) {
    const auto folder = std::filesystem::temp_directory_path() / ("morvane-cli-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string in = (folder / "in").string();
    const std::string out = (folder / "out").string();
    const std::string err = (folder / "err").string();
    // The temporary stream closes at the end of this statement, so the input is on disk before the
    // child opens it.
    std::ofstream(in, std::ios::binary) << input;

    std::vector<std::string> all{MORVANE_CLI_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into `all`, which must outlive the spawn.
    for (auto& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    // O_TRUNC keeps an earlier call's output out of this one.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    CliResult result;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadAll(out);
    result.err = ReadAll(err);
    std::filesystem::remove_all(folder);
    return result;
}

}  // namespace morvane::test
