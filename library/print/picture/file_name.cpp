/*
 * Converts file names between the locale's multibyte encoding and UTF-16 using mbrtowc and
 * wcrtomb, joining and splitting surrogate pairs by hand. Both directions reject a null name and
 * any surrogate that is not part of a pair, and return nullopt rather than a partial name.
 */
#include "print/picture/file_name.h"

#include <array>
#include <climits>
#include <cstring>
#include <cwchar>

namespace morvane::picture {
namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::optional<std::u16string> WidenFileName(const char* name) {
    if (name == nullptr) return std::nullopt;
    std::array<char16_t, kWideFileNameBufferUnits> buffer{};
    std::size_t used = 0;
    std::mbstate_t state{};
    const char* next = name;
    std::size_t left = std::strlen(name);
    while (left > 0) {
        wchar_t wide = 0;
        const std::size_t consumed = std::mbrtowc(&wide, next, left, &state);
        // -2 means the name ends partway through a multibyte sequence.
        if (consumed == static_cast<std::size_t>(-1) || consumed == static_cast<std::size_t>(-2) || consumed == 0) {
            return std::nullopt;  // invalid or incomplete sequence
        }
        next += consumed;
        left -= consumed;
        const auto code = static_cast<char32_t>(wide);
        if (code > kMaxCodePoint || IsHighSurrogate(code) || IsLowSurrogate(code)) return std::nullopt;
        // Example: U+1F600 needs two units, so with 257 already used, 257 + 2 + 1 = 260 still
        // fits.
        const std::size_t units = code > 0xFFFF ? 2 : 1;
        // Keep room for the terminating null, as the fixed buffer must.
        if (used + units + 1 > buffer.size()) return std::nullopt;
        if (units == 2) {
            // Example: U+1F600 gives offset 0xF600, high unit 0xD800 + 0x3D = 0xD83D and low unit
            // 0xDC00 + 0x200 = 0xDE00.
            const char32_t offset = code - 0x10000;
            buffer[used++] = static_cast<char16_t>(0xD800 + (offset >> 10));
            buffer[used++] = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
        } else {
            buffer[used++] = static_cast<char16_t>(code);
        }
    }
    return std::u16string(buffer.data(), used);
}

std::optional<std::string> NarrowFileName(const char16_t* name) {
    if (name == nullptr) return std::nullopt;
    std::string narrow;
    std::mbstate_t state{};
    for (const char16_t* unit = name; *unit != 0; ++unit) {
        char32_t code = *unit;
        if (IsLowSurrogate(code)) return std::nullopt;
        if (IsHighSurrogate(code)) {
            // The current unit is nonzero, so unit[1] is at most the terminator, which fails the
            // low-surrogate test.
            const char32_t low = unit[1];
            if (!IsLowSurrogate(low)) return std::nullopt;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            ++unit;
        }
        char bytes[MB_LEN_MAX];
        // state carries shift state between calls, so the name is encoded as one sequence.
        const std::size_t count = std::wcrtomb(bytes, static_cast<wchar_t>(code), &state);
        if (count == static_cast<std::size_t>(-1)) return std::nullopt;
        narrow.append(bytes, count);
    }
    return narrow;
}

}  // namespace morvane::picture
