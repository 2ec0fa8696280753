#include "session/printer_settings_link.h"

#include <algorithm>

#include "core/model_table.h"
#include "core/printer_commands.h"
#include "core/printer_identity.h"
#include "settings/model_settings.h"
#include "settings/setting_command_bytes.h"
#include "transport/result_codes.h"
#include "transport/stream_helpers.h"

namespace morvane {
namespace {

constexpr int kIdentityLimitMs = 1000;

// The settings commands share their introducers and the reset with the
// printing commands; each layer names its own.
static_assert(settings::command::kEsc == printer::command::kEsc && settings::command::kGs == printer::command::kGs);
static_assert(std::ranges::equal(settings::command::kReset, printer::command::kReset));

}  // namespace

bool PrinterSettingsLink::RefreshIdentity() {
    transport::Stream& line = Line();
    std::uint8_t reply[printer::kIdentityReplySize];
    if (transport::SendCommand(line, printer::command::kIdentityQuery, sizeof printer::command::kIdentityQuery) != kOk)
        return false;
    if (transport::ReadFully(line, reply, sizeof reply, kIdentityLimitMs) != kOk) return false;
    return printer::ParsePrinterInfo(reply, printer_.Identity());
}

int PrinterSettingsLink::AwaitIdentity() {
    // Asked without discarding pending input first. A query the line does
    // not take goes unanswered, which the read then reports.
    transport::Stream& line = Line();
    transport::WriteFully(line, printer::command::kIdentityQuery, sizeof printer::command::kIdentityQuery);
    std::uint8_t reply[printer::kIdentityReplySize];
    return transport::ReadFully(line, reply, sizeof reply, kIdentityLimitMs);
}

std::uint8_t PrinterSettingsLink::CodepageSelect() const {
    return printer::FamilyOf(printer_.Traits().family).codepageSelect;
}

ConfigurablePrinter::ConfigurablePrinter(printer::BasePrinter& printer, int lineSpeed)
    : printer_(printer),
      link_(printer),
      settings_(link_, *settings::SettingsOfModel(printer.GetPrinterModel()), lineSpeed) {}

}  // namespace morvane
