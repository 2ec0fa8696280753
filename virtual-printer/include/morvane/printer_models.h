// The thirteen printer models the virtual printer can be: one row each,
// with everything that tells one model from another on the line, from the
// paper width to the form of its configuration replies.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace morvane::virtualprinter {

// How a model takes the logo download (GS *): rows of bytes with the
// leftmost dot in the most or the least significant bit, or columns of
// bytes with the topmost dot in the most significant bit.
enum class LogoFormat { kRowsMsbLeft, kRowsLsbLeft, kColumns };

// How a model builds its configuration command GS ): not at all, as an
// option-flag string of a fixed length, as four-byte numbered parameters
// (GS ) p v), or as text parameters ("n" or "n v", NUL-terminated) beside
// the option-flag string.
enum class ParenCommand { kNone, kOptionString, kBinaryParameters, kTextParameters };

// Where the print-configuration reply (ESC s 0) keeps its values: no such
// reply, the plain form, the option characters in field 1 or field 0, or a
// fixed head whose thirteenth byte says whether Bluetooth is hidden.
enum class FlagsLayout { kNone, kPlain, kOptionsField1, kDiscoverableByte13, kOptionsField0 };

// How many option flags the identity reply's configuration bytes carry
// (they mirror the first positions of the option-flag string).
enum class IdentityOptions { kNone, kTen, kFifteen };

// What the battery query (ESC `) is for: no such query, the head
// temperature only, or the battery level and the head temperature.
enum class Battery { kNone, kTemperature, kFull };

// The interfaces whose settings the model keeps and answers ESC s for.
struct Interfaces {
    bool wifi = false;
    bool lan = false;
    bool usb = false;
    bool bluetooth = false;
};

// The settings an option-flag string carries, by position; nullptr: a
// position the model ignores.
using OptionLayout = std::span<const char* const>;

struct ModelRow {
    const char* modelName;     // the name shown to people
    const char* identityName;  // what the printer itself reports to ESC Z
    int paperWidth;            // dots
    LogoFormat logoFormat;
    // A model without a knife only feeds the paper to a tear-off edge and is
    // never sent ESC i or GS V.
    bool tearOff = false;
    // The code page command whose table "Print:CodePage" is a position of:
    // 't' (ESC t) or 'u' (ESC u).
    char codePageCommand = 't';

    // ---- the configuration the model keeps and how it answers for it
    Interfaces interfaces{};
    FlagsLayout flagsLayout = FlagsLayout::kNone;
    IdentityOptions identityOptions = IdentityOptions::kNone;
    // Takes the sound settings as text parameter 0 of GS ).
    bool soundParameter = false;
    Battery battery = Battery::kNone;
    bool serialNumber = false;    // answers ESC N
    bool clock = false;           // answers GS C
    OptionLayout optionString{};  // empty: the model has no option-flag string
    ParenCommand paren = ParenCommand::kNone;
    // Print speeds (mm/s) by the speed code of ESC X and the
    // configuration reply; all 0: the model has no print speed.
    std::array<int, 4> speeds{};
};

// The thirteen models; the position in the list is the model index.
const std::vector<ModelRow>& Models();

// Model index for a model name or identity name ("HX-41", "zl13"), compared
// without regard to case; -1 when no model has that name.
int ModelIndexByName(std::string_view name);

// The 32-byte answer to ESC Z: name padded with spaces to 22 bytes (cut at
// 22), three firmware bytes (cut at 3, padded with '0'), two zero bytes,
// capability bytes, a zero byte, configuration bytes.
std::vector<uint8_t> IdentityReply(std::string_view name, std::string_view firmware, const uint8_t (&capability)[2],
                                   const uint8_t (&config)[2]);

}  // namespace morvane::virtualprinter
