#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace morvane::settings {
struct ModelSettings;
}

namespace morvane::printer {

inline constexpr int kModelCount = 13;

enum class Family { kHX, kZL };

// Which reply bits of the identity fill which flags of the identity record.
enum class FlagGroup { kA, kB, kC, kD };

// How the paper is cut: fed to the tear-off edge by cutFeed dots, ESC i,
// or GS V 66 n.
enum class CutStyle { kFeedToTearOff, kEscI, kGsV };

// How the logo is downloaded with GS *.
enum class LogoFormat { kRowsMsbLeft, kRowsLsbLeft, kColumns };

// Everything that tells one model from another as data. The printer classes
// override operations only where the bytes or the behaviour differ.
struct ModelTraits {
    std::string_view name;
    Family family;
    FlagGroup flagGroup;
    int paperWidth;
    // Width when moreConfigFlags[0] is set (a narrow-paper variant); 0: none.
    int narrowPaperWidth;
    int logoMaxHeight;
    int logoMemory;
    int cutFeed;
    bool euroCode;  // accepts ESC # (euro sign position)
    CutStyle cutStyle;
    bool twoDimensionalBarcodes;  // PDF417 and QR through GS Q
    LogoFormat logoFormat;
    // Mode command the older open sends to this model (ESC X n); empty: none.
    std::array<std::uint8_t, 3> legacyOpenCommand;
    int legacyOpenCommandLength;
    // How the model loads and commits its settings (library/settings).
    const settings::ModelSettings* settings;
};

const ModelTraits& Model(int index);

// Index of a model by its display name ("HX-41"); -1 when unknown.
int ModelIndexByName(std::string_view name);

}  // namespace morvane::printer
