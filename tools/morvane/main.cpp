// morvane: the printers' tasks from the shell, one subcommand each.

#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "platform.h"
#include "tarvPPMorvane.h"

#ifndef MORVANE_VERSION
// Used only when the build defines no version of its own.
#define MORVANE_VERSION "0"
#endif

int main(int argc, char** argv) {
    using namespace morvane::cli;
    // Every command's callback holds this context by reference; it lives until main returns.
    Context context;
    CLI::App app{
        "Drive Morvane receipt printers from the shell: print, cut, read the configuration, "
        "back it up and restore it, read cards and barcodes.",
        "morvane"};
    app.set_help_all_flag("--help-all", "Print the help of every subcommand and exit");
    app.set_version_flag("--version", std::string("morvane ") + MORVANE_VERSION);
    app.require_subcommand(1);
    // Options of the main application are also accepted after a subcommand's name, so "--port" can
    // follow the command.
    app.fallthrough();
    app.footer(
        "Exit status: 0 success; 2 the command line is wrong; 3 a file, value or setting name is refused before "
        "anything is sent; 10 + N the library's result code -N (16: no answer from the printer, 13: the port "
        "cannot be opened, 17: not supported, 19: invalid argument).");

    CommonOptions& options = context.options;
    CLI::Option* port =
        app.add_option("--port", options.port, kPortHelp)->check(CLI::Range(0, 255))->capture_default_str();
    CLI::Option* address = app.add_option("--address", options.address, kAddressHelp);
    // --device writes into the same field as --address; together with the two lines before it, the
    // excludes calls allow at most one of port, address and device.
    CLI::Option* device = app.add_option("--device", options.address,
                                         "The printer's device instead of a port (/dev/ttyUSB0, /dev/usb/lp0); "
                                         "taken as --address takes it");
    address->excludes(port);
    device->excludes(port);
    device->excludes(address);
    app.add_option("--baud", options.baud, "Line speed in bit/s")->check(CLI::PositiveNumber)->capture_default_str();
    app.add_flag("--hardware-flow", options.hardwareFlow, "Ask for hardware flow control");
    app.add_flag("-q,--quiet", options.quiet, "Print nothing but data and errors");

    AddPortsCommand(app, context);
    AddInfoCommand(app, context);
    AddStatusCommand(app, context);
    AddPrintCommands(app, context);
    AddLogoCommands(app, context);
    AddPaperCommands(app, context);
    AddReaderCommands(app, context);
    AddSettingsCommands(app, context);

    // Subcommand callbacks run inside parse, so a Failure they throw arrives in the handlers
    // below.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // A word that names no subcommand is reported as such, not as a
        // subcommand missing.
        const CLI::App* level = &app;
        // The leftover words of the top level are taken first; if there are none, the first chosen
        // subcommand level that has some supplies them while the loop walks down to the deepest
        // subcommand chosen.
        std::vector<std::string> extras = app.remaining();
        while (!level->get_subcommands().empty()) {
            level = level->get_subcommands().front();
            if (extras.empty()) extras = level->remaining();
        }
        std::string path;
        // Builds the command path from the deepest level upward: with "settings get" chosen the
        // hint reads "(see morvane settings get --help)".
        for (const CLI::App* at = level; at != &app && at != nullptr; at = at->get_parent())
            path = at->get_name() + " " + path;
        const std::string hint = " (see morvane " + path + "--help)";
        // Leftover words at a level that needs a subcommand mean the first of them names none:
        // "morvane settings list" reports unknown subcommand 'list'.
        if (!extras.empty() && level->get_require_subcommand_min() > 0)
            std::cerr << "morvane: unknown subcommand '" << extras.front() << "'" << hint << '\n';
        else
            std::cerr << "morvane: " << e.what() << hint << '\n';
        return kExitUsage;
    } catch (const Failure& failure) {
        std::cerr << "morvane: " << failure.what() << '\n';
        // A Failure carries its own exit status, as described in the footer.
        return failure.status;
    } catch (const std::exception& e) {
        std::cerr << "morvane: " << e.what() << '\n';
        // Any other exception ends with status 1.
        return 1;
    }
    return kExitOk;
}
