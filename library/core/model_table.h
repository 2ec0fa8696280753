#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "tarvPPMorvane.h"

namespace morvane::transport {
class Stream;
}

namespace morvane::printer {

class BasePrinter;

inline constexpr int kModelCount = MORVANE_MODEL_HX44 + 1;

// The family decides how a code page is selected: the command and the
// family's own numbering of its code page table.
enum class Family { kHX, kZL };

struct FamilyTraits {
    std::uint8_t codepageSelect;  // ESC u (HX) or ESC t (ZL)
    // Code page number at each position of the printer's table; 0: none.
    std::span<const int> codepages;
};

const FamilyTraits& FamilyOf(Family family);

// Which reply bits of the identity fill which flags of the identity record.
enum class FlagGroup { kA, kB, kC, kD };

// How the paper is cut: fed to the tear-off edge by cutFeed dots, ESC i,
// or GS V 66 n.
enum class CutStyle { kFeedToTearOff, kEscI, kGsV };

// How the logo is downloaded with GS *.
enum class LogoFormat { kRowsMsbLeft, kRowsLsbLeft, kColumns };

// Everything that tells one model from another, as data: the printer object
// reads its model's row wherever the bytes or the behaviour differ.
struct ModelTraits {
    MorvaneModel model;  // the row's own index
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
};

const ModelTraits& Model(int index);
inline const ModelTraits& Model(MorvaneModel model) { return Model(static_cast<int>(model)); }

// Index of a model by its display name ("HX-41"); -1 when unknown.
int ModelIndexByName(std::string_view name);

}  // namespace morvane::printer
