// The printer's command set as far as the byte stream is concerned: where
// each ESC and GS command ends, including the variable-length ones whose
// size follows from their arguments or their data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "morvane/printer_models.h"

namespace morvane::virtualprinter {

inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kGs = 0x1D;

// Raster band head ESC * 12 bpr rL rH: the one bit-image mode the printer takes.
inline constexpr uint8_t kRasterMode = 0x12;
inline constexpr std::size_t kRasterHeadBytes = 6;

struct CommandExtent {
    enum class Kind {
        kComplete,    // length: the whole command, prefix, arguments and data
        kIncomplete,  // the bytes end inside the command
        kUnknown,     // not a command the printer knows; length: the two bytes to skip
    };
    Kind kind;
    std::size_t length = 0;
};

// How a model builds GS ) (ParenCommand in printer_models.h), with the
// length of its option-flag string.
struct ParenForm {
    ParenCommand command = ParenCommand::kNone;
    std::size_t optionStringLength = 0;
};

// Measures the command at the start of bytes, which starts with ESC or GS.
// The logo download's size depends on the model's logo format, GS )'s on
// the model's form of it.
CommandExtent MeasureCommand(std::span<const uint8_t> bytes, LogoFormat logoFormat, ParenForm paren = {});

// The note kept for an unknown sequence, such as "ESC 70" or "GS 28".
std::string UnknownCommandNote(uint8_t prefix, uint8_t code);

// The logo download head: 4 bytes, or 6 when a row-format height needs 16 bits.
std::size_t LogoHeadBytes(std::span<const uint8_t> command, LogoFormat logoFormat);

}  // namespace morvane::virtualprinter
