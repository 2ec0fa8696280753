/*
 * Checks barcode data against the rules of its symbology and returns one reason sentence, or an
 * empty string when the data passes. BarcodeDataProblem first checks the type, that data is
 * present and that its length fits the type's length field. It then hands the bytes as a
 * string_view to one checker per symbology, and each checker stops at the first problem it finds.
 * Shown, At and NotDigits build the wording of reasons, with positions counted from 1, and
 * CheckDigit serves the UPC and EAN checkers.
 */
#include "print/barcode_check.h"

#include <cstdio>
#include <string_view>

namespace morvane::printer {
namespace {

// The longest data a one-byte length field can carry; PDF417 alone gets the two-byte limit.
constexpr int kOneByteLength = 0xFF;
constexpr int kTwoByteLength = 0xFFFF;
// Type numbers, matching the positions of the names in kNames.
constexpr int kCode128 = 8;
constexpr int kPdf417 = 9;

// Indexed by type 0-9, so the order must follow the type numbering.
constexpr const char* kNames[] = {"UPC-A", "UPC-E",   "EAN-13",  "EAN-8",    "Code 39",
                                  "ITF",   "Codabar", "Code 93", "Code 128", "PDF417"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A byte as a reason shows it: the character itself when printable.
std::string Shown(char c) {
    // Printable ASCII (0x20-0x7E) is quoted, anything else is shown in hex, so a tab reads "byte
    // 0x09"; 16 bytes hold the longest form.
    const auto byte = static_cast<unsigned char>(c);
    char text[16];
    if (byte >= 0x20 && byte < 0x7F)
        std::snprintf(text, sizeof text, "'%c'", c);
    else
        std::snprintf(text, sizeof text, "byte 0x%02X", byte);
    return text;
}

// Positions are reported from 1: offset 0 reads " at position 1".
std::string At(std::size_t position) { return " at position " + std::to_string(position + 1); }

// The first character that is not a digit, as a reason; empty when all are.
std::string NotDigits(std::string_view name, std::string_view data) {
    // Only the first offending character is reported, so "12a4b" names 'a' at position 3.
    for (std::size_t i = 0; i < data.size(); ++i)
        if (!IsDigit(data[i])) return std::string(name) + " takes digits only, not " + Shown(data[i]) + At(i) + ".";
    return {};
}

// The check digit of a UPC/EAN number (digits without their check digit):
// weights 3 and 1 from the right.
int CheckDigit(std::string_view digits) {
    // Example, EAN-8 digits 1234567: from the right 7*3 + 6 + 5*3 + 4 + 3*3 + 2 + 1*3 = 60, so the
    // check digit is 0.
    int sum = 0;
    int weight = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = 4 - weight;
    }
    // The outer % 10 turns a sum that is already a multiple of 10 into 0 rather than 10.
    return (10 - sum % 10) % 10;
}

std::string WrongCheckDigit(std::string_view name, char given, int expected) {
    return std::string(name) + " check digit is " + given + ", but the digits before it give " +
           std::to_string(expected) + ".";
}

// UPC-A, EAN-13 and EAN-8: the number alone, or with its check digit.
std::string Numbered(std::string_view name, std::string_view data, std::size_t digits) {
    // For UPC-A, digits is 11, so 11 or 12 characters pass and any other count is refused before
    // the digits are looked at.
    if (data.size() != digits && data.size() != digits + 1)
        return std::string(name) + " takes " + std::to_string(digits) + " digits, or " + std::to_string(digits + 1) +
               " with the check digit (not " + std::to_string(data.size()) + ").";
    if (auto problem = NotDigits(name, data); !problem.empty()) return problem;
    // The check digit is compared only when the caller gave one; without it the printer is left to
    // add it.
    if (data.size() == digits + 1) {
        const int expected = CheckDigit(data.substr(0, digits));
        if (data.back() - '0' != expected) return WrongCheckDigit(name, data.back(), expected);
    }
    return {};
}

// The UPC-A number a zero-suppressed UPC-E number stands for, without its
// check digit.
std::string ExpandUpcE(char numberSystem, std::string_view six) {
    // Example: number system '0' and six digits 123452 end in '2', giving "0" + "12" + "2" +
    // "0000" + "345" = 01220000345.
    const std::string d(six);
    std::string a(1, numberSystem);
    // The last of the six digits says where the zeros were suppressed; every branch yields ten
    // digits, eleven with the number system in front.
    switch (d[5]) {
        case '0':
        case '1':
        case '2':
            a += d.substr(0, 2) + d[5] + "0000" + d.substr(2, 3);
            break;
        case '3':
            a += d.substr(0, 3) + "00000" + d.substr(3, 2);
            break;
        case '4':
            a += d.substr(0, 4) + "00000" + d[4];
            break;
        default:
            a += d.substr(0, 5) + "0000" + d[5];
            break;
    }
    return a;
}

std::string UpcE(std::string_view data) {
    constexpr std::string_view kName = "UPC-E";
    if (data.size() < 6 || data.size() > 8)
        return "UPC-E takes 6 digits, 7 with the number system (0 or 1) in front, or 8 with the check digit too "
               "(not " +
               std::to_string(data.size()) + ").";
    if (auto problem = NotDigits(kName, data); !problem.empty()) return problem;
    // Six digits carry neither a number system nor a check digit, so nothing more can be checked.
    if (data.size() == 6) return {};
    if (data[0] != '0' && data[0] != '1') return "UPC-E number system is " + Shown(data[0]) + "; only 0 and 1 exist.";
    if (data.size() == 8) {
        // The check digit of a UPC-E number is that of the UPC-A number it expands to, hence the
        // expansion before CheckDigit.
        const int expected = CheckDigit(ExpandUpcE(data[0], data.substr(1, 6)));
        if (data[7] - '0' != expected) return WrongCheckDigit(kName, data[7], expected);
    }
    return {};
}

std::string Code39(std::string_view data) {
    constexpr std::string_view kSet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ -.$/+%";
    // The printer adds the start and stop stars; the caller may give them too.
    std::string_view inner = data;
    std::size_t offset = 0;
    // Stars are stripped only as a pair at both ends; a lone leading star stays in inner and is
    // refused by the '*' rule below.
    if (inner.size() >= 2 && inner.front() == '*' && inner.back() == '*') {
        inner = inner.substr(1, inner.size() - 2);
        offset = 1;
    }
    // Reached for "**" as well as for data with nothing between two stars.
    if (inner.empty()) return "Code 39 needs at least one character between its start and stop.";
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (kSet.find(inner[i]) != std::string_view::npos) continue;
        // offset keeps reported positions relative to the caller's data: in "*AB#*" the '#' is
        // index 2 of inner but position 4.
        if (inner[i] == '*') return "Code 39 takes '*' only as start and stop, at both ends" + At(i + offset) + ".";
        return "Code 39 has no " + Shown(inner[i]) + At(i + offset) +
               " (digits, upper-case letters, space and - . $ / + % only).";
    }
    return {};
}

std::string Itf(std::string_view data) {
    if (auto problem = NotDigits("ITF", data); !problem.empty()) return problem;
    if (data.size() % 2 != 0)
        return "ITF takes an even number of digits (not " + std::to_string(data.size()) + "); add a leading 0.";
    // Shorter symbols are too easily read from part of another one: scanners
    // do not take them.
    if (data.size() < 6) return "ITF takes at least 6 digits (not " + std::to_string(data.size()) + ").";
    return {};
}

std::string Codabar(std::string_view data) {
    constexpr std::string_view kGuards = "ABCDabcd";
    constexpr std::string_view kSet = "0123456789-$:/.+";
    // Four characters is the minimum: a guard, two data characters and a guard; guards may be
    // upper or lower case.
    if (data.size() < 4 || kGuards.find(data.front()) == std::string_view::npos ||
        kGuards.find(data.back()) == std::string_view::npos)
        return "Codabar starts and ends with one of A, B, C or D around at least two characters (such as A40156B).";
    // Only the characters between the guards are checked; At(i) counts the leading guard, so the
    // first inner character is position 2.
    for (std::size_t i = 1; i + 1 < data.size(); ++i)
        if (kSet.find(data[i]) == std::string_view::npos)
            return "Codabar has no " + Shown(data[i]) + At(i) +
                   " between its start and stop (digits and - $ : / . + only).";
    return {};
}

std::string Code93(std::string_view data) {
    // Every byte up to 0x7F passes, control characters included.
    for (std::size_t i = 0; i < data.size(); ++i)
        if (static_cast<unsigned char>(data[i]) > 0x7F)
            return "Code 93 has no " + Shown(data[i]) + At(i) + " (ASCII only).";
    return {};
}

// Code 128 as the printer command writes it: "{" and a letter select code
// set A, B or C, "{S" shifts one character to the other of A and B, "{1" to
// "{4" are function characters and "{{" is a brace. Code set C takes the
// values 0-99 as single bytes. Without a selector of its own the symbol
// starts in code set B.
std::string Code128(std::string_view data) {
    char set = 'B';
    std::size_t i = 0;
    // front() is safe here only because BarcodeDataProblem refuses empty data before calling.
    if (data.front() == '{') {
        if (data.size() < 2 || (data[1] != 'A' && data[1] != 'B' && data[1] != 'C'))
            return "Code 128 data that begins with '{' must begin with a code set: {A, {B or {C.";
        set = data[1];
        i = 2;
    }
    int symbols = 0;
    bool shifted = false;
    while (i < data.size()) {
        const char c = data[i];
        // The set the next character is read in: after "{S" A and B swap for one character, while
        // set C is never shifted.
        const char in = shifted ? (set == 'A' ? 'B' : 'A') : set;
        if (c == '{') {
            if (i + 1 >= data.size()) return "Code 128 data ends in a lone '{' (write a brace as '{{').";
            const char code = data[i + 1];
            const std::size_t at = i;
            i += 2;
            // A selector changes the set without adding a symbol.
            if (code == 'A' || code == 'B' || code == 'C') {
                set = code;
                continue;
            }
            // "{1" is allowed in every set; "{2" to "{4" only in A and B.
            if (code == '1' || (set != 'C' && code >= '2' && code <= '4')) {
                ++symbols;
                continue;
            }
            if (set != 'C' && code == 'S') {
                shifted = true;
                continue;
            }
            // "{{" stands for a brace, which exists only in set B, so it is refused while set A is
            // in force; it counts as one symbol and ends a shift.
            if (set != 'C' && code == '{' && in == 'B') {
                shifted = false;
                ++symbols;
                continue;
            }
            return std::string("Code 128 code set ") + in + " takes no '{" + code + "'" + At(at) + ".";
        }
        const auto byte = static_cast<unsigned char>(c);
        // In set C each byte is one value, so "{C" followed by bytes 12 and 34 passes as two
        // symbols.
        if (set == 'C') {
            if (byte > 99) return "Code 128 code set C takes the values 0-99, not " + Shown(c) + At(i) + ".";
        } else if (in == 'A' ? byte > 0x5F : (byte < 0x20 || byte > 0x7F)) {
            return std::string("Code 128 code set ") + in + " has no " + Shown(c) + At(i) + ".";
        }
        shifted = false;
        ++symbols;
        ++i;
    }
    // Data made only of selectors, such as "{A{C", has no symbol and is refused.
    if (symbols == 0) return "Code 128 needs at least one character.";
    return {};
}

}  // namespace

std::string BarcodeDataProblem(int type, const std::uint8_t* data, int length) {
    // The unsigned cast also sends negative types to this message.
    if (static_cast<unsigned>(type) > kPdf417) return "Unknown barcode type " + std::to_string(type) + " (0-9).";
    const std::string name = kNames[type];
    if (data == nullptr || length <= 0) return name + " needs data.";
    const std::string_view text(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    int limit = kOneByteLength;
    if (type == kPdf417) limit = kTwoByteLength;
    // Without its own selector two bytes are added, so 253 bytes is the most that still fits the
    // one-byte length.
    if (type == kCode128 && text.front() != '{') limit = kOneByteLength - 2;  // the library adds "{B"
    if (length > limit)
        return name + " carries at most " + std::to_string(limit) + " bytes (not " + std::to_string(length) + ").";
    // The digit counts given to Numbered exclude the check digit: 11 for UPC-A, 12 for EAN-13, 7
    // for EAN-8.
    switch (type) {
        case 0:
            return Numbered(name, text, 11);
        case 1:
            return UpcE(text);
        case 2:
            return Numbered(name, text, 12);
        case 3:
            return Numbered(name, text, 7);
        case 4:
            return Code39(text);
        case 5:
            return Itf(text);
        case 6:
            return Codabar(text);
        case 7:
            return Code93(text);
        case kCode128:
            return Code128(text);
        default:
            return {};  // PDF417 encodes any bytes
    }
}

}  // namespace morvane::printer
