#pragma once

#include <memory>

#include "core/base_printer.h"
#include "settings/printer_settings.h"
#include "settings/settings_printer.h"

namespace morvane {

// Lets the settings reach a printer object: its line, its identity, and
// the operations the settings go through.
class PrinterSettingsLink final : public settings::SettingsPrinter {
public:
    explicit PrinterSettingsLink(printer::BasePrinter& printer) : printer_(printer) {}

    transport::Stream& Line() override { return *printer_.Stream(); }
    PrinterInfo& Identity() override { return printer_.Identity(); }
    bool RefreshIdentity() override;
    int AwaitIdentity() override;
    int SetDensity(int percent) override { return printer_.SetDensity(percent); }
    int SetEuroCode(int code) override { return printer_.SetEuroCode(code); }
    std::uint8_t CodepageSelect() const override;

private:
    printer::BasePrinter& printer_;
};

// A printer object with the settings of its connection.
class ConfigurablePrinter {
public:
    // The settings start as for a printer just connected at lineSpeed. The
    // printer must outlive this.
    ConfigurablePrinter(printer::BasePrinter& printer, int lineSpeed);

    printer::BasePrinter& Printer() { return printer_; }
    settings::PrinterSettings& Settings() { return settings_; }

private:
    printer::BasePrinter& printer_;
    PrinterSettingsLink link_;
    settings::PrinterSettings settings_;
};

}  // namespace morvane
