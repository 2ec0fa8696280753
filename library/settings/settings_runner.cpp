/*
 * Carries out a model's load and commit sequences over the printer's line. A load step sends a
 * query, hands the reply to a parser from setting_replies, and fills the shared table through
 * Apply. A commit step builds a WritePlan and sends it through Send, or calls one of the printer's
 * own operations. The steps share stream_, table_ and the printer's identity record info_. Some
 * steps depend on earlier ones, so the model's step order matters: the capability list reads the
 * interface switch values, and the identity defaults look at what the table already holds.
 */
#include "settings/settings_runner.h"

#include <algorithm>

#include "settings/setting_command_bytes.h"
#include "transport/clock.h"
#include "transport/result_codes.h"
#include "transport/stream_helpers.h"
#include "transport/trace.h"

namespace morvane::settings {
namespace {

// Each fixed-size reply waits up to this long for all of its bytes.
constexpr int kReplyLimitMs = 1000;
// Buffer sizes for text replies, counted in bytes including the terminator.
constexpr int kInterfaceReplyLimit = 300;
constexpr int kTextReplyLimit = 100;
constexpr int kParameterReplyLimit = 10;

}  // namespace

bool SettingsRunner::Write(std::span<const std::uint8_t> bytes) {
    // True only when the transport reports kOk.
    return transport::SendCommand(stream_, bytes.data(), static_cast<int>(bytes.size())) == kOk;
}

std::optional<std::string> SettingsRunner::QueryText(std::span<const std::uint8_t> query, int limit) {
    if (!Write(query)) return std::nullopt;
    std::string reply(static_cast<std::size_t>(limit), '\0');
    const int count = transport::ReadString(stream_, reply.data(), limit);
    if (count < 1) return std::nullopt;
    // The count is taken to include the terminator, so a count of 4 keeps three characters. A
    // count below 1 means no reply.
    reply.resize(static_cast<std::size_t>(count - 1));
    return reply;
}

bool SettingsRunner::QueryFixed(std::span<const std::uint8_t> query, std::uint8_t* reply, int n) {
    // When the write fails, nothing is read.
    return Write(query) && transport::ReadFully(stream_, reply, n, kReplyLimitMs) == kOk;
}

void SettingsRunner::Apply(const Fills& fills) {
    // Each fill marks its entry available. A later fill for the same id overwrites an earlier one.
    for (const Fill& fill : fills) table_.Fill(fill.id, fill.value);
}

void SettingsRunner::Load() {
    // A step that fails does not stop the load, so the steps after it still run.
    for (const LoadStep step : model_.load) RunLoadStep(step);
}

void SettingsRunner::RunLoadStep(LoadStep step) {
    // This is read at the start of each step from the live identity record. After a
    // kReadIdentityFlags refresh, later steps therefore gate on the refreshed firmware version.
    const int firmware = info_.firmwareVersion;
    switch (step) {
        case LoadStep::kReadWifi:
            if (firmware < kWifiFirmware) return;
            if (const auto reply = QueryText(command::kWifiQuery, kInterfaceReplyLimit)) Apply(ParseWifiReply(*reply));
            return;
        case LoadStep::kReadLan:
            if (firmware < kLanFirmware) return;
            if (const auto reply = QueryText(command::kLanQuery, kInterfaceReplyLimit)) Apply(ParseLanReply(*reply));
            return;
        case LoadStep::kReadUsb:
            if (firmware < kUsbFirmware) return;
            if (const auto reply = QueryText(command::kUsbQuery, kInterfaceReplyLimit)) Apply(ParseUsbReply(*reply));
            return;
        case LoadStep::kReadBluetooth:
            // This is filled before the firmware check, so even older firmware gets the enabled
            // switch from the identity.
            Apply({BluetoothEnabledFill(info_)});
            if (firmware < kBluetoothFirmware) return;
            if (const auto reply = QueryText(command::kBluetoothQuery, kInterfaceReplyLimit))
                Apply(ParseBluetoothReply(*reply));
            return;
        case LoadStep::kReadPrinterFlags:
            if (firmware < kPrinterFlagsFirmware || model_.printerFlags == PrinterFlagsLayout::kNone) return;
            if (const auto reply = QueryText(command::kPrinterFlagsQuery, kTextReplyLimit))
                Apply(ParsePrinterFlagsReply(*reply, model_.printerFlags, model_.printerFlagOptions, model_.speeds));
            return;
        case LoadStep::kReadIdentityFlags: {
            // If the refresh fails, the flag entries keep their previous state.
            if (!printer_.RefreshIdentity()) return;
            Apply(IdentityFlagFills(info_, model_.identityFlags));
            return;
        }
        case LoadStep::kReadClock: {
            std::uint8_t reply[kClockReplySize];
            if (!QueryFixed(command::kClockQuery, reply, sizeof reply)) return;
            // The trace leaves out the reply's final byte, which the expected format makes a NUL.
            Trace("%.*s\n", kClockReplySize - 1, reinterpret_cast<const char*>(reply));
            // The fixed-size array converts to the parser's fixed-extent span.
            Apply(ParseClockReply(reply));
            return;
        }
        case LoadStep::kReadSerialNumber:
            if (const auto reply = QueryText(command::kSerialNumberQuery, kTextReplyLimit))
                Apply(ParseSerialNumberReply(*reply));
            return;
        case LoadStep::kReadCapabilities:
            // The switch values are read as the table holds them, whether or not they are
            // available. This step sees the interface readers' results only when it runs after
            // them.
            table_.Fill(kIdentificationCapabilities,
                        CapabilitiesText(info_, table_[kWiFiEnabled].value, table_[kLANEnabled].value));
            return;
        case LoadStep::kReadBattery: {
            // Models without a battery table skip the query entirely.
            if (model_.battery == nullptr) return;
            std::uint8_t reply[kBatteryReplySize];
            if (QueryFixed(command::kBatteryQuery, reply, sizeof reply))
                Apply(ParseBatteryReply(reply, *model_.battery));
            return;
        }
        case LoadStep::kReadIdentity:
            Apply(IdentityFills(info_, model_.defaults, table_));
            return;
        case LoadStep::kReadSoundParameter:
            if (const auto value = ReadParameter(command::kSoundParameter)) Apply(SoundParameterFills(*value));
            return;
        case LoadStep::kWithdrawPortSpeed:
            // Only availability is withdrawn; the value that BeginConnection stored stays in the
            // entry.
            table_[kGeneralPortSpeed].available = 0;
            return;
    }
}

bool SettingsRunner::Send(const WritePlan& plan) {
    // Unsent entries are marked and traced before any command goes out, so they count even if a
    // later write fails.
    for (const SettingId id : plan.unsent) {
        table_.MarkUnsent(id);
        Trace("Setting %s not sent: the printer's command cannot carry its value\n", table_[id].key);
    }
    for (const Command& command : plan.commands) {
        if (!Write(command.bytes)) return false;
        // A command's wait follows it immediately, before the next command is written.
        if (command.waitMs > 0) stream_.Wait(command.waitMs);
    }
    // Changed flags are cleared only after every command has gone out. A failure midway leaves all
    // of the plan's entries changed.
    for (const SettingId id : plan.done) table_[id].changed = 0;
    return true;
}

// Returns false only when a write or operation did not go through. A step with nothing to send
// returns true.
bool SettingsRunner::RunCommitStep(CommitStep step) {
    const int firmware = info_.firmwareVersion;
    switch (step) {
        case CommitStep::kResetPrinter:
            return Send(ResetPlan());
        case CommitStep::kWriteWifi:
            return Send(InterfacePlan(table_, Interface::kWifi, firmware));
        case CommitStep::kWriteLan:
            return Send(InterfacePlan(table_, Interface::kLan, firmware));
        case CommitStep::kWriteUsb:
            return Send(InterfacePlan(table_, Interface::kUsb, firmware));
        case CommitStep::kWriteBluetooth:
            return Send(InterfacePlan(table_, Interface::kBluetooth, firmware));
        case CommitStep::kWriteTimeout:
            return Send(TimeoutPlan(table_));
        case CommitStep::kWriteGeneral:
            return Send(OptionStringPlan(table_, model_.optionString, model_.optionStringAlwaysSent));
        case CommitStep::kWriteClock:
            return Send(ClockPlan(table_));
        case CommitStep::kWritePortSpeed:
            return Send(PortSpeedPlan(table_, model_.portSpeed));
        case CommitStep::kWriteDensity: {
            // An unchanged density sends nothing.
            if (!table_[kPrintDensity].changed) return true;
            if (printer_.SetDensity(LeadingNumber(table_[kPrintDensity].value)) != kOk) return false;
            // The printer is given the long wait after the density operation succeeds.
            stream_.Wait(kLongWaitMs);
            return true;
        }
        case CommitStep::kWriteCountry:
            return Send(CountryPlan(table_));
        case CommitStep::kWriteCodePage:
            return Send(CodePagePlan(table_, printer_.CodepageSelect()));
        case CommitStep::kWriteEuroPosition: {
            if (!table_[kPrintEuroPosition].changed) return true;
            // A model without the command, or a position outside 0-255, sends nothing.
            const int result = printer_.SetEuroCode(LeadingNumber(table_[kPrintEuroPosition].value));
            // A timeout is treated as the printer taking no more commands, and the commit stops.
            if (result == kTimeout) return false;
            if (result != kOk) return Send(WritePlan{{}, {}, {kPrintEuroPosition}});
            return true;
        }
        case CommitStep::kWriteLineSpace:
            return Send(LineSpacePlan(table_));
        case CommitStep::kWritePrintSpeed:
            return Send(PrintSpeedPlan(table_, model_.speeds));
        case CommitStep::kWriteCrAsLf:
            return Send(SingleParameterPlan(table_, kPrintCRasLF, command::kCrAsLfParameter));
        case CommitStep::kWriteFont:
            return Send(SingleParameterPlan(table_, kPrintFont, command::kFontParameter));
        case CommitStep::kWriteXonXoff:
            return Send(SingleParameterPlan(table_, kGeneralXonXoff, command::kXonXoffParameter));
        case CommitStep::kWriteExtendedCommands:
            return Send(SingleParameterPlan(table_, kGeneralExtendedCommands, command::kExtendedCommandsParameter));
        case CommitStep::kWriteDisableEscT:
            return Send(SingleParameterPlan(table_, kGeneralDisableESCt, command::kDisableEscTParameter));
        case CommitStep::kWriteDisableCutter:
            return Send(SingleParameterPlan(table_, kGeneralDisableCutter, command::kDisableCutterParameter));
        case CommitStep::kWriteSmallRoll:
            return Send(SingleParameterPlan(table_, kGeneralSmallRoll, command::kSmallRollParameter));
        case CommitStep::kWriteSoundParameter:
            return Send(SoundParameterPlan(table_));
        case CommitStep::kStore:
            return Send(StorePlan(model_.store));
    }
    // Reached only for a step value outside the enumeration; such a step is skipped.
    return true;
}

int SettingsRunner::Commit() {
    // The unsent marks are cleared first, so a result of kInvalidArgument reflects only this
    // commit.
    table_.ClearUnsent();
    for (const CommitStep step : model_.commit) {
        // The first failing step ends the commit, and the steps after it do not run.
        if (!RunCommitStep(step)) {
            Trace("Settings commit stopped: the printer took no more commands\n");
            return kTimeout;
        }
    }
    return table_.AnyUnsent() ? kInvalidArgument : kOk;
}

std::optional<int> SettingsRunner::ReadParameter(int n) {
    if (!Write(ParameterQuery(n))) return std::nullopt;
    // Ten bytes hold at most nine characters plus the terminator, for example "12 345".
    char reply[kParameterReplyLimit];
    const int count = transport::ReadString(stream_, reply, sizeof reply);
    // Fewer than 2 means the reply had no character before its terminator.
    if (count < 2) return std::nullopt;
    return ParseParameterReply(std::string_view(reply, static_cast<std::size_t>(count - 1)), n);
}

bool SettingsRunner::WriteParameter(int n, int v) {
    const auto command = ParameterWrite(n, v);
    // False both when the command would be too long and when it did not go out.
    return command && Write(*command);
}

}  // namespace morvane::settings
