// Settings exports: get, set and commit by name.

#include "exports/export_support.h"
#include "tarvPPMorvane.h"

using morvane::ExportFamily;
using namespace morvane::exports;

namespace {

// Folding used by the older-family get and set; only notSupported is set, and the other fields
// keep their defaults.
constexpr Summary kUnknownSetting{.notSupported = true};

}  // namespace

extern "C" {

// The older family folds Get's result through kUnknownSetting; quil_GetPrinterSetting returns the
// same call's result unchanged.
MORVANE_API int32_t PrnGetSetting(const char* key, char* value, int32_t length) {
    return WithSettings(ExportFamily::kOld,
                        [&](auto& settings) { return FoldSummary(settings.Get(key, value, length), kUnknownSetting); });
}

MORVANE_API int32_t quil_GetPrinterSetting(const char* key, char* value, int32_t length) {
    return WithSettings(ExportFamily::kNew, [&](auto& settings) { return settings.Get(key, value, length); });
}

// Set pairs with quil_SetPrinterSetting the same way Get does.
MORVANE_API int32_t PrnSetSetting(const char* key, const char* value) {
    return WithSettings(ExportFamily::kOld,
                        [&](auto& settings) { return FoldSummary(settings.Set(key, value), kUnknownSetting); });
}

MORVANE_API int32_t quil_SetPrinterSetting(const char* key, const char* value) {
    return WithSettings(ExportFamily::kNew, [&](auto& settings) { return settings.Set(key, value); });
}

// Any commit result other than kOk collapses to kFailed, so older callers never see the specific
// failure code.
MORVANE_API int32_t PrnCommitSettings(void) {
    return WithSettings(ExportFamily::kOld, [](auto& settings) {
        return settings.Commit() == morvane::kOk ? morvane::kOk : morvane::kFailed;
    });
}

// The newer commit calls CommitAndAwaitIdentity and hands back its code unchanged.
MORVANE_API int32_t quil_CommitPrinterSettings(void) {
    return WithSettings(ExportFamily::kNew, [](auto& settings) { return settings.CommitAndAwaitIdentity(); });
}

// Exists only in the newer family; Unsent's result is returned as it comes.
MORVANE_API int32_t quil_IsSettingUnsent(const char* key) {
    return WithSettings(ExportFamily::kNew, [&](auto& settings) { return settings.Unsent(key); });
}

}  // extern "C"
