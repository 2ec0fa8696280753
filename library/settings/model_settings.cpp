/*
 * Defines each model's settings behaviour as constant rows, and SettingsOfModel picks a row by
 * model index. Each row holds a load and a commit step sequence, battery and speed tables, option
 * layouts, identity defaults, and the store and port-speed command variants. Several rows share
 * sequences and tables, so editing one array changes every model that points at it. Fields across
 * a row go in pairs: a battery table goes with a kReadBattery step, a speed table with
 * kWritePrintSpeed, a printer-flags layout other than kNone with kReadPrinterFlags, and identity
 * flags with kReadIdentityFlags. Rows lacking the one also lack the other.
 */
#include "settings/model_settings.h"

#include <iterator>

#include "tarvPPMorvane.h"

namespace morvane::settings {
namespace {

using L = LoadStep;
using C = CommitStep;

// -- load sequences
constexpr LoadStep kLoadRQ8[] = {L::kReadSerialNumber, L::kReadCapabilities, L::kReadBattery, L::kReadIdentity};
// Shared by HX-41, MQ-23 and HX-44, the only rows with identity flags; this is the only sequence
// with kReadIdentityFlags.
constexpr LoadStep kLoadHX41[] = {L::kReadWifi,          L::kReadUsb,     L::kReadBluetooth,    L::kReadPrinterFlags,
                                  L::kReadIdentityFlags, L::kReadClock,   L::kReadSerialNumber, L::kReadCapabilities,
                                  L::kReadBattery,       L::kReadIdentity};
// The HX-41 steps without kReadIdentityFlags, matching the HX-43 row's empty identity flags.
constexpr LoadStep kLoadHX43[] = {L::kReadWifi,         L::kReadUsb,     L::kReadBluetooth,
                                  L::kReadPrinterFlags, L::kReadClock,   L::kReadSerialNumber,
                                  L::kReadCapabilities, L::kReadBattery, L::kReadIdentity};
// The only load sequence with kReadLan. It reads the battery before the serial number and
// capabilities, unlike the HX sequences.
constexpr LoadStep kLoadZL72[] = {L::kReadWifi,         L::kReadLan,     L::kReadUsb,     L::kReadBluetooth,
                                  L::kReadPrinterFlags, L::kReadClock,   L::kReadBattery, L::kReadSerialNumber,
                                  L::kReadCapabilities, L::kReadIdentity};
// Withdraws the port speed before any read, and has no serial number step.
constexpr LoadStep kLoadZL71[] = {L::kWithdrawPortSpeed, L::kReadClock, L::kReadBattery, L::kReadCapabilities,
                                  L::kReadIdentity};
// Also used by MQ-21.
constexpr LoadStep kLoadZL31[] = {L::kReadClock, L::kReadSerialNumber, L::kReadCapabilities, L::kReadBattery,
                                  L::kReadIdentity};
// ZL-11 and ZL-13 take the line speed back: they cannot change it.
constexpr LoadStep kLoadZL11[] = {L::kReadClock,   L::kReadSerialNumber,  L::kReadCapabilities,
                                  L::kReadBattery, L::kWithdrawPortSpeed, L::kReadIdentity};
// No battery step, matching the ZL-12 row's null battery table.
constexpr LoadStep kLoadZL12[] = {L::kReadClock, L::kReadSerialNumber, L::kReadCapabilities, L::kReadIdentity};
// No battery step, matching the ZL-13 row's null battery table.
constexpr LoadStep kLoadZL13[] = {L::kReadClock, L::kReadSerialNumber, L::kReadCapabilities, L::kWithdrawPortSpeed,
                                  L::kReadIdentity};
// Only MQ-22 reads the sound parameter, and kCommitMQ22 writes it back.
constexpr LoadStep kLoadMQ22[] = {L::kReadSoundParameter, L::kReadClock,   L::kReadSerialNumber,
                                  L::kReadCapabilities,   L::kReadBattery, L::kReadIdentity};

// -- commit sequences
constexpr CommitStep kCommitRQ8[] = {C::kWritePortSpeed, C::kWriteDensity, C::kWriteCountry, C::kWriteCrAsLf,
                                     C::kWriteLineSpace, C::kWriteTimeout, C::kWriteFont};
// Shared by HX-41, MQ-23 and HX-44. The timeout is written before the general settings, clock and
// port speed; HX-43 and ZL-72 write it after the port speed.
constexpr CommitStep kCommitHX41[] = {C::kWriteWifi,       C::kWriteUsb,      C::kWriteBluetooth,    C::kWriteTimeout,
                                      C::kWriteGeneral,    C::kWriteClock,    C::kWritePortSpeed,    C::kWriteDensity,
                                      C::kWriteCountry,    C::kWriteCodePage, C::kWriteEuroPosition, C::kWriteLineSpace,
                                      C::kWritePrintSpeed, C::kStore};
// The HX-41 steps with kWriteTimeout moved after kWritePortSpeed.
constexpr CommitStep kCommitHX43[] = {
    C::kWriteWifi,         C::kWriteUsb,       C::kWriteBluetooth,  C::kWriteGeneral, C::kWriteClock,
    C::kWritePortSpeed,    C::kWriteTimeout,   C::kWriteDensity,    C::kWriteCountry, C::kWriteCodePage,
    C::kWriteEuroPosition, C::kWriteLineSpace, C::kWritePrintSpeed, C::kStore};
// The HX-43 steps with kWriteLan after the Wi-Fi step.
constexpr CommitStep kCommitZL72[] = {
    C::kWriteWifi,     C::kWriteLan,          C::kWriteUsb,       C::kWriteBluetooth,  C::kWriteGeneral,
    C::kWriteClock,    C::kWritePortSpeed,    C::kWriteTimeout,   C::kWriteDensity,    C::kWriteCountry,
    C::kWriteCodePage, C::kWriteEuroPosition, C::kWriteLineSpace, C::kWritePrintSpeed, C::kStore};
// Starts with a printer reset and writes neither port speed nor line spacing.
constexpr CommitStep kCommitZL71[] = {C::kResetPrinter,  C::kWriteClock,        C::kWriteDensity, C::kWriteCountry,
                                      C::kWriteCodePage, C::kWriteEuroPosition, C::kStore};
// The only commit with kWriteXonXoff, kWriteExtendedCommands, kWriteDisableEscT,
// kWriteDisableCutter and kWriteSmallRoll. The ZL-31 defaults give each of these settings a value.
constexpr CommitStep kCommitZL31[] = {C::kWriteClock,        C::kWritePortSpeed,
                                      C::kWriteXonXoff,      C::kWriteExtendedCommands,
                                      C::kWriteDisableEscT,  C::kWriteDisableCutter,
                                      C::kWriteSmallRoll,    C::kWriteDensity,
                                      C::kWriteCountry,      C::kWriteCodePage,
                                      C::kWriteEuroPosition, C::kWriteLineSpace,
                                      C::kWritePrintSpeed,   C::kStore};
// Also used by ZL-13. It writes no port speed, which both models' load sequences withdraw.
constexpr CommitStep kCommitZL11[] = {C::kWriteClock,        C::kWriteDensity,   C::kWriteCountry,    C::kWriteCodePage,
                                      C::kWriteEuroPosition, C::kWriteLineSpace, C::kWritePrintSpeed, C::kStore};
// Also used by MQ-21: a reset, then only the general, clock and port speed writes before the
// store.
constexpr CommitStep kCommitZL12[] = {C::kResetPrinter, C::kWriteGeneral, C::kWriteClock, C::kWritePortSpeed,
                                      C::kStore};
// The ZL-12 steps with the sound parameter written right after the reset.
constexpr CommitStep kCommitMQ22[] = {C::kResetPrinter, C::kWriteSoundParameter, C::kWriteGeneral,
                                      C::kWriteClock,   C::kWritePortSpeed,      C::kStore};

// -- battery tables
constexpr BatteryTable kTemperatureOnly{BatteryReading::kTemperatureOnly, {}};
// Shared by MQ-22, MQ-23, RQ-8, HX-41 and HX-43.
constexpr BatteryTable kBatteryA{BatteryReading::kSigned, {65, 70, 73, 74, 74, 75, 75, 79, 82, 84}};
// Only HX-44 uses this table, and it is the only unsigned one.
constexpr BatteryTable kBatteryB{BatteryReading::kUnsigned, {142, 144, 146, 148, 150, 152, 154, 156, 158, 160}};
// Only MQ-21 uses this table.
constexpr BatteryTable kBatteryC{BatteryReading::kSigned, {57, 59, 62, 62, 63, 64, 64, 64, 66, 68}};

// -- print speeds by code
constexpr SpeedTable kSpeedsHX41{{60, 50, 37, 25}, "25,37,50,60"};
// HX-44 only. Unlike the other tables, its text keeps the code order, highest value first.
constexpr SpeedTable kSpeedsHX44{{154, 120, 80, 50}, "154,120,80,50"};
// For ZL-72, code 0 is 220 and code 3 is 50, the reverse of the text's order.
constexpr SpeedTable kSpeedsZL72{{220, 150, 100, 50}, "50,100,150,220"};
// Its text is repeated in the ZL-31 row's identity defaults, so the two must change together.
constexpr SpeedTable kSpeedsZL31{{100, 83, 66, 50}, "50,66,83,100"};
// Its text is repeated in the ZL-11 row's identity defaults, so the two must change together.
constexpr SpeedTable kSpeedsZL11{{50, 42, 33, 25}, "25,33,42,50"};
// Its text is repeated in the ZL-13 row's identity defaults, so the two must change together.
constexpr SpeedTable kSpeedsZL13{{130, 118, 106, 94}, "94,106,118,130"};

// -- option characters and flags
constexpr int kOptionsTen[] = {kSoundPowerOn,   kPrintCRasLF,
                               kPrintDisableLF, kPrintDisableLFAfterCR,
                               kPrintFont,      kGeneralDisableCoverOpen,
                               kUnused,         kBluetoothDiscoverable,
                               kUSBAEnabled,    kUSBASlaveMode};
// ZL-72 uses this layout both for the print-configuration option characters and for the
// option-flag string. Position 9 is skipped.
constexpr int kOptionsZL72[] = {
    kSoundPowerOn,        kPrintCRasLF,          kPrintDisableLF,       kPrintDisableLFAfterCR, kPrintFont,
    kGeneralSmallRoll,    kGeneralBlackMarkMode, kGeneralXonXoff,       kUSBAEnabled,           kUnused,
    kGeneralProtocolMode, kGeneralDisableCutter, kGeneralDefaultDisplay};
// The HX-44's flag 11 is left out: its identity record never decodes that
// bit (flag group B), so reading it would always switch "Bluetooth:Enabled"
// off after the Bluetooth reader found it on.
constexpr int kIdentityFlagsHX44[] = {kSoundPowerOn,          kPrintCRasLF,         kPrintDisableLF,
                                      kPrintDisableLFAfterCR, kPrintFont,           kGeneralDisableCoverOpen,
                                      kGeneralBlackMarkMode,  kGeneralXonXoff,      kUSBAEnabled,
                                      kUSBASlaveMode,         kGeneralProtocolMode, kUnused};
// Positions 0 to 10 match kIdentityFlagsHX44. Position 11 carries kBluetoothEnabled where the
// identity flags skip it, and position 13 carries discoverability. Positions 12 and 14 go out as
// ".".
constexpr int kOptionStringHX44[] = {kSoundPowerOn,
                                     kPrintCRasLF,
                                     kPrintDisableLF,
                                     kPrintDisableLFAfterCR,
                                     kPrintFont,
                                     kGeneralDisableCoverOpen,
                                     kGeneralBlackMarkMode,
                                     kGeneralXonXoff,
                                     kUSBAEnabled,
                                     kUSBASlaveMode,
                                     kGeneralProtocolMode,
                                     kBluetoothEnabled,
                                     kUnused,
                                     kBluetoothDiscoverable,
                                     kUnused};

// -- defaults of the identity reader
constexpr Default kDefaultsCommon[] = {{kPrintDensity, "100"}, {kPrintLineSpace, "34"}};
// Adds kPrintCountry, kPrintFont, kGeneralTimeout and kPrintCRasLF to the common pair; each
// matches a write step of kCommitRQ8.
constexpr Default kDefaultsRQ8[] = {{kPrintDensity, "100"}, {kPrintLineSpace, "34"}, {kPrintCountry, "0"},
                                    {kPrintFont, "0"},      {kGeneralTimeout, "10"}, {kPrintCRasLF, "10"}};
// Adds country, code page and Euro position to the common pair, all of which kCommitZL71 writes.
constexpr Default kDefaultsZL71[] = {{kPrintDensity, "100"},
                                     {kPrintLineSpace, "34"},
                                     {kPrintCountry, "0"},
                                     {kPrintCodePage, "0"},
                                     {kPrintEuroPosition, "0"}};
// Its kPrintSpeed value is the highest entry of kSpeedsZL31.
constexpr Default kDefaultsZL31[] = {{kPrintDensity, "100"},     {kPrintLineSpace, "34"},
                                     {kPrintEuroPosition, "0"},  {kPrintSpeed, "100"},
                                     {kPrintCountry, "0"},       {kPrintCodePage, "0"},
                                     {kGeneralXonXoff, "0"},     {kGeneralExtendedCommands, "1"},
                                     {kGeneralDisableESCt, "0"}, {kGeneralDisableCutter, "0"},
                                     {kGeneralSmallRoll, "0"}};
// Its kPrintSpeed value is the highest entry of kSpeedsZL11.
constexpr Default kDefaultsZL11[] = {{kPrintDensity, "100"}, {kPrintLineSpace, "34"}, {kPrintEuroPosition, "0"},
                                     {kPrintSpeed, "50"},    {kPrintCountry, "0"},    {kPrintCodePage, "0"}};
// Its kPrintSpeed value is the highest entry of kSpeedsZL13.
constexpr Default kDefaultsZL13[] = {{kPrintDensity, "100"}, {kPrintLineSpace, "34"}, {kPrintEuroPosition, "0"},
                                     {kPrintSpeed, "130"},   {kPrintCountry, "0"},    {kPrintCodePage, "0"}};

// Used by the rows whose defaults are only density and line spacing, with no available-speeds
// text.
constexpr IdentityDefaults kCommon{kDefaultsCommon, {}};

using P = PrinterFlagsLayout;
// Short names so each row below fits one line of the table.
constexpr auto kCaret = StoreCommand::kEscCaret;
constexpr auto kGreater = StoreCommand::kEscGreater;
constexpr auto kEscS = PortSpeedCommand::kEscS;

}  // namespace

// clang-format off
//                                   load       commit       battery            speeds        flags layout            flag options  identity flags      option string      always
const ModelSettings kSettingsMQ21{kLoadZL31, kCommitZL12, &kBatteryC,        nullptr,      P::kNone,               {},           {},                 kOptionsTen,       false, kCommon,                               kGreater, kEscS};
// Shares the HX battery table but has no speeds, printer flags or identity flags.
const ModelSettings kSettingsMQ22{kLoadMQ22, kCommitMQ22, &kBatteryA,        nullptr,      P::kNone,               {},           {},                 kOptionsTen,       false, kCommon,                               kGreater, kEscS};
// The same values as the HX-41 row.
const ModelSettings kSettingsMQ23{kLoadHX41, kCommitHX41, &kBatteryA,        &kSpeedsHX41, P::kPlain,              {},           kOptionsTen,        kOptionsTen,       false, kCommon,                               kCaret,   kEscS};
// Keeps its own defaults, and commits kWriteFont and kWriteCrAsLf, which no other sequence has.
const ModelSettings kSettingsRQ8 {kLoadRQ8,  kCommitRQ8,  &kBatteryA,        nullptr,      P::kNone,               {},           {},                 {},                false, {kDefaultsRQ8, {}},                    kCaret,   kEscS};
const ModelSettings kSettingsHX41{kLoadHX41, kCommitHX41, &kBatteryA,        &kSpeedsHX41, P::kPlain,              {},           kOptionsTen,        kOptionsTen,       false, kCommon,                               kCaret,   kEscS};
// With layout kOptionsField1, it reads option characters from the print-configuration reply
// instead of identity flags.
const ModelSettings kSettingsHX43{kLoadHX43, kCommitHX43, &kBatteryA,        &kSpeedsHX41, P::kOptionsField1,      kOptionsTen,  {},                 kOptionsTen,       false, kCommon,                               kCaret,   kEscS};
const ModelSettings kSettingsZL11{kLoadZL11, kCommitZL11, &kTemperatureOnly, &kSpeedsZL11, P::kNone,               {},           {},                 {},                false, {kDefaultsZL11, "25,33,42,50"},        kGreater, kEscS};
const ModelSettings kSettingsZL12{kLoadZL12, kCommitZL12, nullptr,           nullptr,      P::kNone,               {},           {},                 kOptionsTen,       false, kCommon,                               kGreater, kEscS};
const ModelSettings kSettingsZL13{kLoadZL13, kCommitZL11, nullptr,           &kSpeedsZL13, P::kNone,               {},           {},                 {},                false, {kDefaultsZL13, "94,106,118,130"},     kGreater, kEscS};
// The only row using PortSpeedCommand::kThreeParameters; every other row uses kEscS.
const ModelSettings kSettingsZL31{kLoadZL31, kCommitZL31, &kTemperatureOnly, &kSpeedsZL31, P::kNone,               {},           {},                 {},                false, {kDefaultsZL31, "50,66,83,100"},       kGreater, PortSpeedCommand::kThreeParameters};
const ModelSettings kSettingsZL71{kLoadZL71, kCommitZL71, &kTemperatureOnly, nullptr,      P::kNone,               {},           {},                 {},                false, {kDefaultsZL71, {}},                   kGreater, kEscS};
// One layout serves both the reply's option characters and the option-flag string.
const ModelSettings kSettingsZL72{kLoadZL72, kCommitZL72, &kTemperatureOnly, &kSpeedsZL72, P::kOptionsField0,      kOptionsZL72, {},                 kOptionsZL72,      false, kCommon,                               kCaret,   kEscS};
// The only row with optionStringAlwaysSent set and the only one with kDiscoverableByte13.
const ModelSettings kSettingsHX44{kLoadHX41, kCommitHX41, &kBatteryB,        &kSpeedsHX44, P::kDiscoverableByte13, {},           kIdentityFlagsHX44, kOptionStringHX44, true,  kCommon,                               kCaret,   kEscS};
// clang-format on

namespace {

// In the order of the models' indexes.
constexpr const ModelSettings* kByModel[] = {
    &kSettingsMQ21, &kSettingsMQ22, &kSettingsMQ23, &kSettingsRQ8,  &kSettingsHX41, &kSettingsHX43, &kSettingsZL11,
    &kSettingsZL12, &kSettingsZL13, &kSettingsZL31, &kSettingsZL71, &kSettingsZL72, &kSettingsHX44};
// Adding a model index without a row here breaks the build, but the order must still be matched to
// the indexes by hand.
static_assert(std::size(kByModel) == MORVANE_MODEL_HX44 + 1);

}  // namespace

// With thirteen rows, index 12 returns the HX-44 row, and -1 or 13 returns null.
const ModelSettings* SettingsOfModel(int model) {
    // std::size is unsigned, so it is cast before comparing with a possibly negative index.
    if (model < 0 || model >= static_cast<int>(std::size(kByModel))) return nullptr;
    return kByModel[model];
}

}  // namespace morvane::settings
