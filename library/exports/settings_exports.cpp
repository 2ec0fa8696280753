// Settings exports: get, set and commit by name.

#include "exports/export_support.h"
#include "settings/settings_runner.h"
#include "tarvPPMorvane.h"

using morvane::ExportFamily;
using namespace morvane::exports;

namespace {

constexpr Summary kUnknownSetting{.notSupported = true};

}  // namespace

extern "C" {

MORVANE_API int32_t PrnGetSetting(const char* key, char* value, int32_t length) {
    return WithPrinter(ExportFamily::kOld, [&](auto& printer) {
        return FoldSummary(printer.GetPrinterSetting(key, value, length), kUnknownSetting);
    });
}

MORVANE_API int32_t quil_GetPrinterSetting(const char* key, char* value, int32_t length) {
    return WithPrinter(ExportFamily::kNew,
                       [&](auto& printer) { return printer.GetPrinterSetting(key, value, length); });
}

MORVANE_API int32_t PrnSetSetting(const char* key, const char* value) {
    return WithPrinter(ExportFamily::kOld, [&](auto& printer) {
        return FoldSummary(printer.SetPrinterSetting(key, value), kUnknownSetting);
    });
}

MORVANE_API int32_t quil_SetPrinterSetting(const char* key, const char* value) {
    return WithPrinter(ExportFamily::kNew, [&](auto& printer) { return printer.SetPrinterSetting(key, value); });
}

MORVANE_API int32_t PrnCommitSettings(void) {
    return WithPrinter(ExportFamily::kOld, [](auto& printer) {
        return printer.CommitSettings() == morvane::kOk ? morvane::kOk : morvane::kFailed;
    });
}

MORVANE_API int32_t quil_CommitPrinterSettings(void) {
    return WithPrinter(ExportFamily::kNew,
                       [](auto& printer) { return morvane::settings::CommitAndAwaitIdentity(printer); });
}

MORVANE_API int32_t quil_IsSettingUnsent(const char* key) {
    return WithPrinter(ExportFamily::kNew, [&](auto& printer) { return printer.SettingUnsent(key); });
}

}  // extern "C"
