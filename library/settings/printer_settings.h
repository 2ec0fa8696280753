#pragma once

#include "settings/model_settings.h"
#include "settings/settings_printer.h"
#include "settings/settings_runner.h"
#include "settings/settings_table.h"

namespace morvane::settings {

// The settings of one connected printer: the table is loaded from the
// printer once per connection on the first read, changed by name, and
// sent back by a commit, each with the model's own sequence.
class PrinterSettings {
public:
    // A table for a printer just connected at lineSpeed: the three
    // interface switches read "0" and nothing is available but the speed.
    // The printer must outlive the settings.
    PrinterSettings(SettingsPrinter& printer, const ModelSettings& model, int lineSpeed);

    // Runs the model's load sequence; readers that get no answer fill nothing.
    void Load();
    // Runs the model's commit sequence: 0; -6 when the printer stopped
    // taking commands (what was not sent stays changed); -9 when a changed
    // entry's value could not be carried by its command (it stays changed,
    // and Unsent names it until the next commit).
    int Commit();
    // Commit, then (unless the line stopped it) asks the printer who it is:
    // an answer shows that it took the commands and finished storing them.
    // The commit's result, or -6 or the line's code when no answer came.
    int CommitAndAwaitIdentity();
    // GS ) n: the parameter's value, or -6.
    int ReadParameter(int n);
    // GS ) n v: true when the command went out whole.
    bool WriteParameter(int n, int v);
    // Loads the table once per connection, then copies the value into out
    // as a bounded copy of length bytes (no terminator when it fills them).
    // The live entries (clock, battery) are read again on every call. 0;
    // -7 unknown key or not available; -9 null key, null out or negative
    // length.
    int Get(const char* key, char* out, int length);
    // Changes an available entry (at most 199 characters). 0; -7 unknown
    // key or not available; -9 null key or value.
    int Set(const char* key, const char* value);
    // 1 when the last commit left the entry unsent, else 0; -7 unknown
    // key; -9 null key.
    int Unsent(const char* key) const;

    SettingsTable& Table() { return table_; }
    bool Loaded() const { return loaded_; }

private:
    SettingsRunner Runner();

    SettingsPrinter& printer_;
    const ModelSettings& model_;
    SettingsTable table_;
    bool loaded_ = false;
};

}  // namespace morvane::settings
