// UTF-8 text: the code page it prints in and its bytes there.

#include "print/utf8_text.h"

#include <cstdint>

#include "core/base_printer.h"
#include "core/model_table.h"
#include "print/code_page_characters.h"
#include "transport/result_codes.h"

namespace morvane::printer {
namespace {

// How many of the characters above ASCII the code page holds.
int Coverage(int codepage, std::u32string_view characters) {
    // Repeated characters count once per occurrence, the same way ChooseCodepage counts the
    // characters it wants, so the two totals can be compared for equality.
    int held = 0;
    for (char32_t c : characters)
        if (c >= 0x80 && ByteInCodepage(codepage, c)) ++held;
    return held;
}

}  // namespace

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
    std::u32string out;
    // Each character takes at least one byte, so this reserve is never outgrown.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t smallest = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, smallest = 0x10000;
        } else {
            return std::nullopt;  // a continuation byte, or a byte UTF-8 never uses
        }
        // The sequence is cut when fewer than extra bytes follow the lead byte.
        if (text.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        // An overlong form decodes below its smallest value: 0xC0 0x80 gives 0, which is less than
        // 0x80, so it is rejected.
        if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

int ChooseCodepage(std::span<const int> table, int current, std::u32string_view characters) {
    int wanted = 0;
    for (char32_t c : characters)
        if (c >= 0x80) ++wanted;
    if (wanted == 0) return 0;
    // Keeping the page already in force when it holds every character spares PrintTextUtf8 a
    // SetCodepage call.
    if (current != 0 && Coverage(current, characters) == wanted) return current;
    int best = 0;
    int bestHeld = 0;
    for (int codepage : table) {
        if (codepage == 0) continue;
        const int held = Coverage(codepage, characters);
        // The strict comparison keeps the earliest of equally good pages in table order, and a
        // page holding none never replaces 0.
        if (held > bestHeld) best = codepage, bestHeld = held;
    }
    return best;
}

std::string EncodeInCodepage(int codepage, std::u32string_view characters) {
    std::string out;
    out.reserve(characters.size());
    for (char32_t c : characters) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // With code page 0, every character above ASCII becomes '?'.
        const auto byte = codepage != 0 ? ByteInCodepage(codepage, c) : std::nullopt;
        out.push_back(byte ? static_cast<char>(*byte) : '?');
    }
    return out;
}

int BasePrinter::PrintTextUtf8(const char* text) {
    if (text == nullptr) return kInvalidArgument;
    const auto characters = DecodeUtf8(text);
    if (!characters) return kInvalidArgument;
    const int codepage = ChooseCodepage(FamilyOf(Traits().family).codepages, codepage_, *characters);
    if (codepage != 0 && codepage != codepage_) {
        // When switching fails, nothing is printed and the failure code is returned.
        if (const int result = SetCodepage(codepage); result != kOk) return result;
    }
    // The encoded bytes go through PrintText, so tags in the UTF-8 text still take effect.
    return PrintText(EncodeInCodepage(codepage, *characters).c_str());
}

}  // namespace morvane::printer
