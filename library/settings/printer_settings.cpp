// The printer object's settings operations: the table is loaded from the
// printer once per connection on the first read, changed by name, and sent
// back by a commit, each with the model's own sequence.

#include <cstring>

#include "core/base_printer.h"
#include "core/model_table.h"
#include "settings/setting_command_bytes.h"
#include "settings/settings_runner.h"
#include "transport/stream_helpers.h"
#include "transport/clock.h"
#include "transport/result_codes.h"
#include "transport/trace.h"

namespace morvane::printer {
namespace {

settings::SettingsRunner RunnerFor(BasePrinter& printer, transport::Stream& stream, settings::SettingsTable& table,
                                   PrinterInfo& info) {
    return settings::SettingsRunner(stream, table, info, *printer.Traits().settings, printer);
}

}  // namespace

void BasePrinter::LoadSettings() { RunnerFor(*this, *stream_, settings_, info_).Load(); }

int BasePrinter::CommitSettings() { return RunnerFor(*this, *stream_, settings_, info_).Commit(); }

int BasePrinter::ReadParameter(int n) {
    const auto value = RunnerFor(*this, *stream_, settings_, info_).ReadParameter(n);
    return value ? *value : kTimeout;
}

bool BasePrinter::WriteParameter(int n, int v) {
    return RunnerFor(*this, *stream_, settings_, info_).WriteParameter(n, v);
}

int BasePrinter::GetPrinterSetting(const char* key, char* out, int length) {
    if (key == nullptr || length < 0 || (out == nullptr && length > 0)) return kInvalidArgument;
    auto runner = RunnerFor(*this, *stream_, settings_, info_);
    if (!settingsLoaded_) {
        const std::int64_t start = stream_->GetClock().NowMs();
        runner.Load();
        settingsLoaded_ = true;
        Trace("Time for get settings: %d\n", static_cast<int>(stream_->GetClock().NowMs() - start));
    }
    const int index = settings::SettingsTable::IndexOf(key);
    if (index < 0) return kNotSupported;
    const auto id = static_cast<settings::SettingId>(index);
    if (!settings_[id].available) return kNotSupported;
    // Live entries change by themselves: the clock, or the battery and head.
    if (settings::IsLive(id))
        runner.RunLoadStep(id == settings::kGeneralRTC ? settings::LoadStep::kReadClock
                                                       : settings::LoadStep::kReadBattery);
    if (length > 0) std::strncpy(out, settings_[id].value, static_cast<std::size_t>(length));
    return kOk;
}

int BasePrinter::SettingUnsent(const char* key) const {
    if (key == nullptr) return kInvalidArgument;
    const int index = settings::SettingsTable::IndexOf(key);
    if (index < 0) return kNotSupported;
    return settings_.Unsent(static_cast<settings::SettingId>(index)) ? 1 : 0;
}

}  // namespace morvane::printer

namespace morvane::settings {

void SendEscUnderscore(transport::Stream& line) {
    constexpr int kAfterMs = 1250;
    transport::SendCommand(line, command::kEscUnderscore, sizeof command::kEscUnderscore);
    line.Wait(kAfterMs);
}

}  // namespace morvane::settings

namespace morvane::printer {

int BasePrinter::SetPrinterSetting(const char* key, const char* value) {
    if (key == nullptr || value == nullptr) return kInvalidArgument;
    const int index = settings::SettingsTable::IndexOf(key);
    if (index < 0) return kNotSupported;
    const auto id = static_cast<settings::SettingId>(index);
    settings::SettingEntry& entry = settings_[id];
    if (!entry.available) return kNotSupported;
    settings::SettingsTable::StoreValue(entry, value);
    entry.changed = 1;
    const std::string_view shown = settings::TraceableValue(id, entry.value);
    Trace("Setting %s changed to %.*s%s\n", entry.key, static_cast<int>(shown.size()), shown.data(),
          settings::IsReadOnly(id) ? " (kept in the table only: never sent to the printer)" : "");
    return kOk;
}

}  // namespace morvane::printer
