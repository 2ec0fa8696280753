#include <windows.h>

#include <array>

#include "print/picture/file_name.h"

namespace morvane::picture {

// Windows: 8-bit names are in the system's ANSI code page, as every "A"
// function of the system takes them.
std::optional<std::u16string> WidenFileName(const char* name) {
    if (name == nullptr) return std::nullopt;
    std::array<wchar_t, kWideFileNameBufferUnits> buffer{};
    // Counts the terminating null; 0 for an invalid sequence or a name that
    // does not fit the buffer.
    const int units =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, buffer.data(), static_cast<int>(buffer.size()));
    if (units <= 0) return std::nullopt;
    return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), static_cast<std::size_t>(units - 1));
}

std::optional<std::string> NarrowFileName(const char16_t* name) {
    if (name == nullptr) return std::nullopt;
    const auto* wide = reinterpret_cast<const wchar_t*>(name);
    BOOL lossy = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0, nullptr, &lossy);
    if (bytes <= 0 || lossy) return std::nullopt;
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, narrow.data(), bytes, nullptr, &lossy) != bytes ||
        lossy)
        return std::nullopt;
    narrow.pop_back();  // the terminating null
    return narrow;
}

}  // namespace morvane::picture
