// morvane logo set FILE | clear | print.

#include <memory>
#include <string>

#include "commands.h"
#include "input_files.h"
#include "tarvPPMorvane.h"

namespace morvane::cli {

// The three subcommands are alternatives, and require_subcommand(1) makes the group demand exactly
// one of them.
void AddLogoCommands(CLI::App& app, Context& context) {
    CLI::App* logo = app.add_subcommand("logo", "Store, clear or print the logo kept in the printer");
    logo->require_subcommand(1);

    // Held by a shared pointer so the string outlives this function: CLI11 writes the argument
    // into it at parse time, and the callback holds its own copy of the pointer.
    auto file = std::make_shared<std::string>();
    CLI::App* set = logo->add_subcommand("set", "Store a picture file as the logo (cropped to the model's logo size)");
    set->add_option("FILE", *file, "Picture file")->required();
    set->callback([&context, file] {
        // Checked before the printer is opened, so a missing or unreadable file fails without
        // touching the device.
        RequireReadableFile(*file);
        context.OpenPrinter();
        context.ShowProgress();
        const int32_t result = quil_SetLogo(file->c_str());
        // The argument error is reported as a problem with the file; every other result goes
        // through Check.
        if (result == MORVANE_ERR_ARGUMENT)
            FailCode(*file + ": not a picture that fits the printer's logo memory", result);
        Check("storing the logo", result);
        context.Say("Stored " + *file + " as the logo.");
    });

    logo->add_subcommand("clear", "Clear the stored logo")->callback([&context] {
        context.OpenPrinter();
        // A null path asks the library to clear the stored logo rather than load one.
        Check("clearing the logo", quil_SetLogo(nullptr));
        context.Say("Cleared the logo.");
    });

    logo->add_subcommand("print", "Print the stored logo")->callback([&context] {
        context.OpenPrinter();
        Check("printing the logo", quil_PrintLogo());
        context.Say("Printed the logo.");
    });
}

}  // namespace morvane::cli
