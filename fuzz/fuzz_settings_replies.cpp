// Feeds arbitrary printer replies to the settings readers: every reply
// parser, and a whole load of a model whose every answer comes from the
// input, must fill entries only within their 199 characters, never crash,
// hang or read outside the reply.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/model_table.h"
#include "core/printer_factory.h"
#include "core/printer_identity.h"
#include "session/printer_settings_link.h"
#include "settings/model_settings.h"
#include "settings/setting_replies.h"
#include "settings/settings_codec.h"
#include "support/fake_clock.h"
#include "support/scripted_stream.h"

namespace {

using namespace morvane::settings;

using morvane::test::FakeClock;
using morvane::test::ScriptedStream;

void CheckFills(const Fills& fills) {
    for (const Fill& fill : fills)
        if (fill.id < 0 || fill.id >= kSettingCount) __builtin_trap();
}

void ParseAll(std::string_view reply, const std::uint8_t* data, std::size_t size) {
    for (int model = 0; model < morvane::printer::kModelCount; ++model) {
        const ModelSettings& settings = *SettingsOfModel(model);
        CheckFills(ParsePrinterFlagsReply(reply, settings.printerFlags, settings.printerFlagOptions, settings.speeds));
        if (settings.battery != nullptr && size >= kBatteryReplySize)
            CheckFills(ParseBatteryReply(std::span<const std::uint8_t, kBatteryReplySize>(data, kBatteryReplySize),
                                         *settings.battery));
    }
    CheckFills(ParseWifiReply(reply));
    CheckFills(ParseLanReply(reply));
    CheckFills(ParseUsbReply(reply));
    CheckFills(ParseBluetoothReply(reply));
    CheckFills(ParseSerialNumberReply(reply));
    (void)ParseParameterReply(reply, 0);
    (void)IpToHex(reply);
    (void)HexToBytes(reply);
    if (size >= kClockReplySize)
        CheckFills(ParseClockReply(std::span<const std::uint8_t, kClockReplySize>(data, kClockReplySize)));
    if (size >= static_cast<std::size_t>(morvane::printer::kIdentityReplySize)) {
        PrinterInfo info{};
        if (morvane::printer::ParsePrinterInfo(data, info)) {
            for (int model = 0; model < morvane::printer::kModelCount; ++model)
                CheckFills(IdentityFlagFills(info, SettingsOfModel(model)->identityFlags));
            (void)CapabilitiesText(info, reply, reply);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FakeClock clock;
    if (size == 0) return 0;

    // The first byte picks: a model whose whole load reads the rest, or the
    // reply parsers on their own.
    const int selector = data[0];
    ++data;
    --size;
    if (selector < morvane::printer::kModelCount) {
        // Every answer the printer gives is in the input, there from the start.
        ScriptedStream line{clock};
        line.set_keep_input_on_purge(true);
        line.Feed(morvane::test::Bytes(data, data + size));
        PrinterInfo info{};
        std::strncpy(info.name, std::string(morvane::printer::Model(selector).name).c_str(), sizeof info.name - 1);
        info.model = selector;
        info.firmwareVersion = 170;
        auto printer = morvane::printer::CreatePrinter(selector, &line, info);
        if (!printer) return 0;
        printer->BeginConnection();
        morvane::ConfigurablePrinter configured(*printer, 115200);
        char value[256];
        configured.Settings().Get("General:RTC", value, sizeof value);
        for (int i = 0; i < kSettingCount; ++i) {
            const auto& entry = configured.Settings().Table().At(i);
            if (std::memchr(entry.value, 0, sizeof entry.value) == nullptr) __builtin_trap();
        }
        configured.Settings().Commit();
        return 0;
    }
    ParseAll(std::string_view(reinterpret_cast<const char*>(data), size), data, size);
    return 0;
}
