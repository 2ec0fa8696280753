/*
 * A test fixture for the command-line tool. Each test starts a virtual printer, and MORVANE_COM7
 * is set to that printer's device path, so Run's "--port 7" reaches it. Input files go into a
 * folder for this process. A test must call Start before Run, because the port resolves only once
 * the variable is set. TearDown removes the variable, the printer and the folder.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "morvane/virtual_printer.h"

namespace morvane::test {

namespace vp = morvane::virtualprinter;

// A virtual ZL-72 (a knife, so a receipt stays in progress until a cut) as
// port 7, and a folder for files.
class MorvaneCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run in parallel from sharing one folder.
        folder_ = std::filesystem::temp_directory_path() / ("morvane-cli-files-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        unsetenv("MORVANE_COM7");
        printer_.reset();
        std::filesystem::remove_all(folder_);
    }
    vp::VirtualPrinter& Start(const char* model = "ZL-72", bool framed = true) {
        vp::Options options;
        options.model = vp::ModelIndexByName(model);
        options.framed = framed;
        return Start(options);
    }
    vp::VirtualPrinter& Start(const vp::Options& options) {
        printer_ = std::make_unique<vp::VirtualPrinter>(options);
        // A failed start is recorded as a test failure, but the variable is still set and the
        // printer is still returned.
        EXPECT_TRUE(printer_->Start());
        setenv("MORVANE_COM7", printer_->DevicePath().c_str(), 1);
        return *printer_;
    }
    static CliResult Run(std::vector<std::string> args, const std::string& input = {}) {
        // The port options go first, ahead of the test's own arguments.
        args.insert(args.begin(), {"--port", "7"});
        return RunCli(args, input);
    }
    std::filesystem::path File(const std::string& name, const std::string& content) const {
        const std::filesystem::path path = folder_ / name;
        // Binary mode writes the content byte for byte, with no newline translation.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::filesystem::path folder_;
    std::unique_ptr<vp::VirtualPrinter> printer_;
};

}  // namespace morvane::test
