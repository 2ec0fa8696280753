// The settings of one connected printer: loaded once per connection on
// the first read, changed by name, sent back by a commit, each with the
// model's own sequence.

#include "settings/printer_settings.h"

#include <cstring>

#include "settings/setting_command_bytes.h"
#include "transport/clock.h"
#include "transport/result_codes.h"
#include "transport/stream_helpers.h"
#include "transport/trace.h"

namespace morvane::settings {

// Defaults go in before the connection's line speed, so the defaults do not overwrite the speed
// that BeginConnection sets.
PrinterSettings::PrinterSettings(SettingsPrinter& printer, const ModelSettings& model, int lineSpeed)
    : printer_(printer), model_(model) {
    table_.ApplyInitializeDefaults();
    table_.BeginConnection(lineSpeed);
}

// Each call builds a new runner over this object's printer, table and model, so every load and
// commit acts on the one table held here.
SettingsRunner PrinterSettings::Runner() { return SettingsRunner(printer_, table_, model_); }

void PrinterSettings::Load() { Runner().Load(); }

int PrinterSettings::Commit() { return Runner().Commit(); }

int PrinterSettings::CommitAndAwaitIdentity() {
    const int committed = Commit();
    // Only a clean commit, or one that left entries unsent (kInvalidArgument), goes on to the
    // identity query; any other code, such as a stopped line, is returned at once.
    if (committed != kOk && committed != kInvalidArgument) return committed;
    // Entries left unsent do not stop the others being stored: the
    // printer still has to answer for those.
    const int answered = printer_.AwaitIdentity();
    // A failed identity answer takes precedence over the commit's result; otherwise
    // kInvalidArgument from the commit still reaches the caller, who can then ask Unsent.
    return answered != kOk ? answered : committed;
}

int PrinterSettings::ReadParameter(int n) {
    const auto value = Runner().ReadParameter(n);
    // When the runner returns no value, the result is kTimeout.
    return value ? *value : kTimeout;
}

bool PrinterSettings::WriteParameter(int n, int v) { return Runner().WriteParameter(n, v); }

int PrinterSettings::Get(const char* key, char* out, int length) {
    if (key == nullptr || length < 0 || (out == nullptr && length > 0)) return kInvalidArgument;
    auto runner = Runner();
    if (!loaded_) {
        transport::Clock& clock = printer_.Line().GetClock();
        const std::int64_t start = clock.NowMs();
        runner.Load();
        // The flag is set even when the readers got no answer, so later calls do not run a load
        // that filled nothing again.
        loaded_ = true;
        Trace("Time for get settings: %d\n", static_cast<int>(clock.NowMs() - start));
    }
    const int index = SettingsTable::IndexOf(key);
    if (index < 0) return kNotSupported;
    const auto id = static_cast<SettingId>(index);
    if (!table_[id].available) return kNotSupported;
    // Live entries change by themselves: the clock, or the battery and head.
    if (IsLive(id)) runner.RunLoadStep(id == kGeneralRTC ? LoadStep::kReadClock : LoadStep::kReadBattery);
    // strncpy pads with zeros when the value is shorter than length; a length of 0 only checks the
    // key and refreshes the live entries.
    if (length > 0) std::strncpy(out, table_[id].value, static_cast<std::size_t>(length));
    return kOk;
}

int PrinterSettings::Unsent(const char* key) const {
    if (key == nullptr) return kInvalidArgument;
    const int index = SettingsTable::IndexOf(key);
    if (index < 0) return kNotSupported;
    // Availability is not checked here, so a known key that is not available gives 0.
    return table_.Unsent(static_cast<SettingId>(index)) ? 1 : 0;
}

int PrinterSettings::Set(const char* key, const char* value) {
    if (key == nullptr || value == nullptr) return kInvalidArgument;
    const int index = SettingsTable::IndexOf(key);
    if (index < 0) return kNotSupported;
    const auto id = static_cast<SettingId>(index);
    SettingEntry& entry = table_[id];
    if (!entry.available) return kNotSupported;
    SettingsTable::StoreValue(entry, value);
    // Nothing goes to the printer here: the flag waits for Commit, whose plans clear it once the
    // entry is sent.
    entry.changed = 1;
    const std::string_view shown = TraceableValue(id, entry.value);
    Trace("Setting %s changed to %.*s%s\n", entry.key, static_cast<int>(shown.size()), shown.data(),
          IsReadOnly(id) ? " (kept in the table only: never sent to the printer)" : "");
    return kOk;
}

void SendEscUnderscore(transport::Stream& line) {
    // The call returns only after the 1250 ms wait on the line.
    constexpr int kAfterMs = 1250;
    transport::SendCommand(line, command::kEscUnderscore, sizeof command::kEscUnderscore);
    line.Wait(kAfterMs);
}

}  // namespace morvane::settings
