// morvane cut | feed DOTS | selftest | density PERCENT.

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "commands.h"
#include "tarvPPMorvane.h"

namespace morvane::cli {

void AddPaperCommands(CLI::App& app, Context& context) {
    // Each command opens the printer only inside its callback, so parsing and help never touch the
    // device.
    app.add_subcommand("cut", "Cut the paper (or feed it to the tear-off edge on models without a cutter)")
        ->callback([&context] {
            context.OpenPrinter();
            Check("cutting the paper", quil_CutPaper());
            context.Say("Cut the paper.");
        });

    // Shared so the parsed value outlives this function and the callback sees what CLI11 wrote.
    auto dots = std::make_shared<int>(0);
    CLI::App* feed = app.add_subcommand("feed", "Feed the paper by a number of dots");
    // At the help text's 8 dots per mm, the upper bound of 100000 dots is 12.5 m.
    feed->add_option("DOTS", *dots, "Distance in dots (8 dots are 1 mm)")->required()->check(CLI::Range(0, 100000));
    feed->callback([&context, dots] {
        context.OpenPrinter();
        Check("feeding the paper", quil_FeedPaper(*dots));
        context.Say("Fed " + std::to_string(*dots) + " dots.");
    });

    app.add_subcommand("selftest", "Print the printer's self-test page")->callback([&context] {
        context.OpenPrinter();
        Check("printing the self-test", quil_PrintSelfTest());
        context.Say("Printed the self-test page.");
    });

    // The 100 is never used: the option is required, so a value is always parsed.
    auto percent = std::make_shared<int>(100);
    CLI::App* density = app.add_subcommand("density", "Set the print density in per cent (70, 80, 90, 100, 120, 150)");
    // The range check only rejects absurd values; the exact steps are checked in the callback.
    density->add_option("PERCENT", *percent, "Density in per cent: 70, 80, 90, 100, 120 or 150")
        ->required()
        ->check(CLI::Range(1, 1000));
    density->callback([&context, percent] {
        // The printer has six steps; any other percentage would quietly
        // print at the nearest one.
        constexpr int kSteps[] = {70, 80, 90, 100, 120, 150};
        // For example, 85 is not in kSteps, so the command fails as bad input before the printer
        // is opened.
        if (std::ranges::find(kSteps, *percent) == std::end(kSteps))
            FailInput("density " + std::to_string(*percent) +
                      " % is not one of the printer's steps: 70, 80, 90, 100, 120, 150");
        context.OpenPrinter();
        Check("setting the density", quil_SetDensity(*percent));
        context.Say("Density set to " + std::to_string(*percent) + " %.");
    });
}

}  // namespace morvane::cli
