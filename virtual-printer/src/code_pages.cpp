/*
 * Maps ESC t and ESC u table positions to code page numbers, and builds the Unicode character of
 * each of a code page's 256 bytes. CodePageAt picks one of two fixed position tables by the
 * command letter. With no letter, only position 0 gives anything, and it gives 437.
 * CodePageCharacters keeps one process-wide cache of tables behind a mutex. It builds a missing
 * table through iconv, converting every byte on its own.
 */
#include "code_pages.h"

#include <iconv.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace morvane::virtualprinter {
namespace {

// Marks a position that selects no code page; Lookup treats it the same as a position out of
// range.
constexpr int kEmpty = 0;

// ESC u n: positions 0-20.
constexpr std::array<int, 21> kUTable = {437, 850, 860,  kEmpty, 852,  kEmpty, 857,  775,  856,  866,   kEmpty,
                                         737, 862, 1252, 1250,   1254, 1257,   1251, 1253, 1255, kEmpty};
// ESC t n: positions 0-19.
constexpr std::array<int, 20> kTTable = {437, kEmpty, 850, 860, kEmpty, 856,  852,  866,  857,  1252,
                                         775, kEmpty, 737, 862, 1250,   1251, 1253, 1254, 1255, 1257};

template <std::size_t N>
std::optional<int> Lookup(const std::array<int, N>& table, int position) {
    // Negative, past-the-end and empty positions all give nullopt. For example, ESC u position 3
    // holds kEmpty and gives nothing, while position 13 gives 1252.
    if (position < 0 || position >= static_cast<int>(N) || table[static_cast<std::size_t>(position)] == kEmpty) {
        return std::nullopt;
    }
    return table[static_cast<std::size_t>(position)];
}

// Converts each byte on its own: in these single-byte code pages a byte is
// a character, and iconv refuses the bytes that have none.
CodePageTable BuildTable(int codePage) {
    CodePageTable table{};
    const std::string name = "CP" + std::to_string(codePage);
    iconv_t converter = iconv_open("UTF-32LE", name.c_str());
    // When iconv has no converter for the name, only bytes below 0x80 get characters, each
    // standing for itself, and the upper half stays empty.
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        for (int byte = 0; byte < 0x80; ++byte) table[static_cast<std::size_t>(byte)] = static_cast<char32_t>(byte);
        return table;
    }
    for (int byte = 0; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        unsigned char out[8] = {};
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        // Resets the shift state before each byte, so nothing left over from the previous byte
        // reaches this conversion.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        // Some converters (1255) hold a letter back in case a combining mark
        // follows; the second call flushes it out.
        if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
            iconv(converter, nullptr, nullptr, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && outLeft == 4) {
            // Reached only when both calls succeed and exactly one four-byte UTF-32 character came
            // out; its bytes are put together little-endian.
            table[static_cast<std::size_t>(byte)] =
                static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24);
        }
    }
    iconv_close(converter);
    return table;
}

}  // namespace

std::optional<int> CodePageAt(char command, int position) {
    if (command == 'u') return Lookup(kUTable, position);
    if (command == 't') return Lookup(kTTable, position);
    return position == 0 ? std::optional<int>(437) : std::nullopt;
}

const CodePageTable& CodePageCharacters(int codePage) {
    static std::mutex mutex;
    static std::map<int, CodePageTable> tables;
    const std::lock_guard lock(mutex);
    auto found = tables.find(codePage);
    // The table is built while the lock is held, so two threads asking for the same new code page
    // build it once. std::map never moves its entries, so references returned earlier stay valid
    // after later inserts.
    if (found == tables.end()) found = tables.emplace(codePage, BuildTable(codePage)).first;
    return found->second;
}

}  // namespace morvane::virtualprinter
