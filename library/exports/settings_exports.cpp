// Settings exports: get, set and commit by name.

#include "exports/export_support.h"
#include "tarvPPMorvane.h"
#include "transport/stream_helpers.h"

using morvane::ExportFamily;
using namespace morvane::exports;

namespace {

constexpr Summary kUnknownSetting{.notSupported = true};
constexpr int kIdentityReplySize = 32;
constexpr int kIdentityLimitMs = 1000;

// After a commit the printer is asked who it is: an answer shows it took
// the commands (and finished storing them).
int AwaitIdentity(morvane::transport::Stream& stream) {
    const std::uint8_t query[] = {0x1B, 0x5A};  // ESC Z, without discarding input first
    int written = 0;
    while (written < static_cast<int>(sizeof query)) {
        const int result = stream.Write(query + written, static_cast<int>(sizeof query) - written);
        if (result <= 0) break;
        written += result;
    }
    std::uint8_t reply[kIdentityReplySize];
    return morvane::transport::ReadFully(stream, reply, kIdentityReplySize, kIdentityLimitMs);
}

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
    return WithPrinter(ExportFamily::kNew, [](auto& printer) {
        const int committed = printer.CommitSettings();
        if (committed != morvane::kOk && committed != morvane::kInvalidArgument) return committed;
        // Entries left unsent do not stop the others being stored: the
        // printer still has to answer for those.
        const int answered = AwaitIdentity(*printer.Stream());
        return answered != morvane::kOk ? answered : committed;
    });
}

MORVANE_API int32_t quil_IsSettingUnsent(const char* key) {
    return WithPrinter(ExportFamily::kNew, [&](auto& printer) { return printer.SettingUnsent(key); });
}

}  // extern "C"
