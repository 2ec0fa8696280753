#pragma once

// Runs a model's load and commit sequences: the one place where the
// settings readers and writers meet the line, with the waits between.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "settings/model_settings.h"
#include "settings/setting_commands.h"
#include "settings/setting_replies.h"
#include "settings/settings_printer.h"
#include "settings/settings_table.h"
#include "transport/stream.h"

namespace morvane::settings {

// ESC _ on a ZL printer, then the 1250 ms the printer needs after it. No
// load or commit uses it.
void SendEscUnderscore(transport::Stream& line);

class SettingsRunner {
public:
    // The identity-flags step refreshes the printer's identity record; euro
    // position and density go through the printer's own operations.
    SettingsRunner(SettingsPrinter& printer, SettingsTable& table, const ModelSettings& model)
        : stream_(printer.Line()), table_(table), info_(printer.Identity()), model_(model), printer_(printer) {}

    // Every step of the load sequence; a step that gets no answer fills nothing.
    void Load();
    void RunLoadStep(LoadStep step);
    // The commit sequence: 0; -6 when a command could not be written (the
    // commit stops there and what was not sent stays changed); -9 when every
    // step ran but a changed entry could not be carried (the table marks it
    // unsent and it stays changed).
    int Commit();

    // GS ) n: the parameter's value, nothing on any failure.
    std::optional<int> ReadParameter(int n);
    bool WriteParameter(int n, int v);

private:
    // Discards pending input and writes the command: false when it did not go out.
    bool Write(std::span<const std::uint8_t> bytes);
    std::optional<std::string> QueryText(std::span<const std::uint8_t> query, int limit);
    bool QueryFixed(std::span<const std::uint8_t> query, std::uint8_t* reply, int n);
    void Apply(const Fills& fills);
    // Sends the plan's commands with their waits; clears its entries once all are out.
    bool Send(const WritePlan& plan);
    bool RunCommitStep(CommitStep step);

    transport::Stream& stream_;
    SettingsTable& table_;
    PrinterInfo& info_;
    const ModelSettings& model_;
    SettingsPrinter& printer_;
};

}  // namespace morvane::settings
