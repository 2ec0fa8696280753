// The virtual printer keeps its own model and settings tables, written from
// the printers rather than taken from the driver library, so that it can
// catch the library's mistakes. Where both tables speak of the same thing
// they must agree: a row that drifts on one side is a fault on that side.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/model_table.h"
#include "morvane/virtual_printer.h"
#include "printer_configuration.h"
#include "settings/model_settings.h"
#include "settings/settings_table.h"

namespace morvane::virtualprinter {
namespace {

std::string_view NameOf(LogoFormat format) {
    switch (format) {
        case LogoFormat::kRowsMsbLeft:
            return "rows, MSB left";
        case LogoFormat::kRowsLsbLeft:
            return "rows, LSB left";
        case LogoFormat::kColumns:
            return "columns";
    }
    return "?";
}

std::string_view NameOf(printer::LogoFormat format) {
    switch (format) {
        case printer::LogoFormat::kRowsMsbLeft:
            return "rows, MSB left";
        case printer::LogoFormat::kRowsLsbLeft:
            return "rows, LSB left";
        case printer::LogoFormat::kColumns:
            return "columns";
    }
    return "?";
}

std::string_view NameOf(FlagsLayout layout) {
    switch (layout) {
        case FlagsLayout::kNone:
            return "none";
        case FlagsLayout::kPlain:
            return "plain";
        case FlagsLayout::kOptionsField1:
            return "options in field 1";
        case FlagsLayout::kDiscoverableByte13:
            return "discoverable in byte 13";
        case FlagsLayout::kOptionsField0:
            return "options in field 0";
    }
    return "?";
}

std::string_view NameOf(settings::PrinterFlagsLayout layout) {
    switch (layout) {
        case settings::PrinterFlagsLayout::kNone:
            return "none";
        case settings::PrinterFlagsLayout::kPlain:
            return "plain";
        case settings::PrinterFlagsLayout::kOptionsField1:
            return "options in field 1";
        case settings::PrinterFlagsLayout::kDiscoverableByte13:
            return "discoverable in byte 13";
        case settings::PrinterFlagsLayout::kOptionsField0:
            return "options in field 0";
    }
    return "?";
}

// An option-flag string as the setting names of its positions; "" where
// the position carries nothing.
std::vector<std::string> Names(OptionLayout layout) {
    std::vector<std::string> names;
    for (const char* key : layout) names.emplace_back(key == nullptr ? "" : key);
    return names;
}

std::vector<std::string> Names(settings::OptionLayout layout) {
    std::vector<std::string> names;
    for (const int id : layout)
        names.emplace_back(id == settings::kUnused ? std::string_view() : settings::kSettingDefinitions[id].key);
    return names;
}

TEST(LibraryAgreement, EveryModelIsTheLibrarysModel) {
    ASSERT_EQ(Models().size(), static_cast<std::size_t>(printer::kModelCount));
    for (int i = 0; i < printer::kModelCount; ++i) {
        const ModelRow& ours = Models()[static_cast<std::size_t>(i)];
        const printer::ModelTraits& library = printer::Model(i);
        SCOPED_TRACE(ours.modelName);
        EXPECT_EQ(std::string_view(ours.modelName), library.name);
        EXPECT_EQ(ours.paperWidth, library.paperWidth);
        EXPECT_EQ(NameOf(ours.logoFormat), NameOf(library.logoFormat));
        // A model without a knife is one the library feeds to the tear-off edge.
        EXPECT_EQ(ours.tearOff, library.cutStyle == printer::CutStyle::kFeedToTearOff);
        // The code page command that "Print:CodePage" is a position for.
        EXPECT_EQ(static_cast<std::uint8_t>(ours.codePageCommand), printer::FamilyOf(library.family).codepageSelect);
    }
}

TEST(LibraryAgreement, EveryModelKeepsTheSettingsTheLibraryReads) {
    for (int i = 0; i < printer::kModelCount; ++i) {
        const ModelRow& ours = Models()[static_cast<std::size_t>(i)];
        const settings::ModelSettings& library = *settings::SettingsOfModel(i);
        SCOPED_TRACE(ours.modelName);
        EXPECT_EQ(NameOf(ours.flagsLayout), NameOf(library.printerFlags));
        EXPECT_EQ(Names(ours.optionString), Names(library.optionString));
        const std::array<int, 4> librarySpeeds =
            library.speeds != nullptr ? library.speeds->speeds : std::array<int, 4>{};
        EXPECT_EQ(ours.speeds, librarySpeeds);
    }
}

TEST(LibraryAgreement, SettingKeysInTheLibrarysOrder) {
    // The library's entries that the printer keeps no value for: its name,
    // firmware and capabilities a host takes from the identity reply; the
    // rest no model has.
    const std::set<std::string_view> notKept = {"Identification:Name",
                                                "Identification:FirmwareVersion",
                                                "Identification:BatteryLevelPercent",
                                                "Identification:Capabilities",
                                                "Identification:UniversalReader",
                                                "Identification:AvailablePrintSpeeds",
                                                "USBA:RawMode",
                                                "USBA:RemoteWakeup",
                                                "USBB:Enabled",
                                                "USBB:SlaveMode",
                                                "USBB:RawMode",
                                                "USBB:RemoteWakeup",
                                                "General:USBTimeout",
                                                "LAN:EnableDHCP"};
    std::vector<std::string_view> expected;
    std::size_t skipped = 0;
    for (const settings::SettingDefinition& definition : settings::kSettingDefinitions) {
        if (notKept.contains(definition.key))
            ++skipped;
        else
            expected.push_back(definition.key);
    }
    EXPECT_EQ(skipped, notKept.size()) << "a key above is not in the library's table";
    EXPECT_EQ(KeptSettingKeys(), expected);
}

TEST(LibraryAgreement, APrinterHoldsExactlyTheKeptSettings) {
    const std::vector<std::string_view> kept = KeptSettingKeys();
    const std::set<std::string> expected(kept.begin(), kept.end());
    for (int model = 0; model < printer::kModelCount; ++model) {
        Options options;
        options.model = model;
        const VirtualPrinter printer(options);
        std::set<std::string> held;
        for (const auto& [key, value] : printer.Inspect(&PrinterView::Configuration)) held.insert(key);
        EXPECT_EQ(held, expected) << Models()[static_cast<std::size_t>(model)].modelName;
    }
}

}  // namespace
}  // namespace morvane::virtualprinter
