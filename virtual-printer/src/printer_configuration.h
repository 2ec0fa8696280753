// What the printer keeps in its own memory: its serial number, clock,
// battery, print and option settings and the WiFi, LAN, USB and Bluetooth
// interface settings. Values are kept by their setting names ("Print:Density",
// "WiFi:IPAddress") in the form a host reads them; each model answers the
// configuration queries in its own reply format and takes the writes of its
// own commands. Not thread safe; free of I/O except the configuration file.
// The model rows (printer_models.h) say what each model keeps and how it
// answers; the wire forms of the values are in setting_codecs.h, the
// commands in configuration_commands.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "escpos_commands.h"
#include "morvane/printer_models.h"
#include "morvane/printer_options.h"

namespace morvane::virtualprinter {

using SettingValues = std::map<std::string, std::string>;

// How the model builds GS ) (see escpos_commands.h).
ParenForm ParenFormOf(int model);

// The names of every setting the printer keeps, in the order of the
// settings table hosts know.
std::vector<std::string_view> KeptSettingKeys();

class PrinterConfiguration {
public:
    // The model's defaults, then the values of the options (identity bits,
    // initial settings).
    PrinterConfiguration(const Options& options);

    // A configuration command: the reply to queue for the host (may be
    // empty). False when the command is not a configuration command or a
    // print command that also changes a setting (the caller goes on with it).
    bool Handle(std::span<const uint8_t> command, std::vector<uint8_t>& reply);
    // Print commands that are also settings (code page, euro sign, density,
    // line spacing, print speed) update the configuration here.
    void Observe(std::span<const uint8_t> command);

    // The answer to ESC Z, with the option and Bluetooth bits of the settings.
    std::vector<uint8_t> IdentityReply(std::string_view name) const;

    const SettingValues& Values() const { return values_; }
    // What a host that loads the settings reads back from this model.
    SettingValues Reported() const;
    // Writes that could not be applied, by command name (never their values).
    const std::vector<std::string>& Rejected() const { return rejected_; }
    int Stores() const { return stores_; }
    // True once after a store command that could not keep the configuration
    // (its file could not be written); the old file is then left as it was.
    bool TakeStoreFailed() { return std::exchange(storeFailed_, false); }
    void ClearLog() {
        rejected_.clear();
        stores_ = 0;
    }

private:
    std::vector<uint8_t> FlagsReply() const;
    std::vector<uint8_t> InterfaceReply(uint8_t which) const;
    bool ApplyOptionString(std::span<const uint8_t> options);
    bool ApplyInterface(std::span<const uint8_t> text);
    bool ApplyClock(std::span<const uint8_t> text);
    bool ApplyTextParameter(std::span<const uint8_t> text, std::vector<uint8_t>& reply);
    void ApplyBinaryParameter(uint8_t parameter, uint8_t value);
    bool Store();
    void Reject(std::string what) { rejected_.push_back(std::move(what)); }
    std::string Get(const std::string& key) const;
    int Number(const std::string& key) const;

    const int model_;
    const ModelRow& row_;
    const int firmware_;
    uint8_t capability_[2];
    uint8_t config_[2];
    std::string configFile_;
    SettingValues values_;
    int zl31SpeedBits_ = 0;
    std::vector<std::string> rejected_;
    int stores_ = 0;
    bool storeFailed_ = false;
};

}  // namespace morvane::virtualprinter
