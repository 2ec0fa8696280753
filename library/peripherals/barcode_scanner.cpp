#include "peripherals/barcode_scanner.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "transport/result_codes.h"

namespace morvane::peripherals {
namespace {

struct TypeName {
    int number;
    const char* name;
};

// Add-on variants are the base number plus 0x40 (two digits) or 0x80 (five).
constexpr TypeName kTypeNames[] = {
    {1, "Code 39"},
    {2, "Codabar"},
    {3, "Code 128"},
    {4, "D25"},
    {5, "IATA"},
    {6, "ITF"},
    {7, "Code 93"},
    {8, "UPCA"},
    {9, "UPCE"},
    {10, "EAN-8"},
    {11, "EAN-13"},
    {12, "Code 11"},
    {14, "MSI"},
    {15, "EAN-128"},
    {16, "UPCE1"},
    {17, "PDF-417"},
    {19, "Code 39 Full ASCII"},
    {21, "Trioptic Code 39"},
    {22, "Bookland"},
    {23, "Coupon"},
    {25, "ISBT-128"},
    {27, "Data Matrix"},
    {28, "QR code"},
    {29, "Composite"},
    {30, "Postnet (US)"},
    {32, "Code 32"},
    {33, "ISBT-128 concateneted"},
    {34, "Postal (Japan)"},
    {35, "Postal (Australia)"},
    {36, "Signature"},
    {38, "Postbar (Canada)"},
    {39, "Postal (UK)"},
    {40, "Macro PDF"},
    {48, "RSS-14"},
    {49, "RSS limited"},
    {50, "RSS Expanded"},
    {72, "UPCA+2"},
    {73, "UPCE+2"},
    {74, "EAN-8+2"},
    {75, "EAN-13+2"},
    {80, "UPCE1+2"},
    {136, "UPCA+5"},
    {137, "UPCE+5"},
    {138, "EAN-8+5"},
    {139, "EAN-13+5"},
    {144, "UPCE1+5"},
};

bool IsSpace(std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The decimal number at the start of the reply: leading white space and a
// sign allowed, stops at the first non-digit, 0 when there is none. Reads
// only inside the reply and saturates instead of overflowing.
std::int32_t LeadingNumber(const std::uint8_t* text, int length) {
    int i = 0;
    while (i < length && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

ScanReply SplitScanReply(const std::uint8_t* reply, int length) {
    const auto* end = reply + length;
    const auto* space = std::find(reply, end, static_cast<std::uint8_t>(' '));
    if (space == end) return {0, 0};
    return {LeadingNumber(reply, length), static_cast<int>(space - reply) + 1};
}

int ScanBarcodeText(PeripheralLink& link, std::int32_t* symbology, std::uint8_t* buffer, int capacity) {
    if (buffer == nullptr || symbology == nullptr || capacity < 0) return kInvalidArgument;
    std::vector<std::uint8_t> reply;
    try {
        // A caller's huge buffer does not make a huge reply buffer: no scan
        // comes near this.
        constexpr int kLongestScan = 0xFFFF;
        reply.resize(static_cast<std::size_t>(std::min(capacity, kLongestScan)) + kScanPrefixRoom);
    } catch (const std::bad_alloc&) {
        return kOverflow;
    }
    const int length = ExchangePeripheral(kScannerReplyLimitMs, reply.data(), link, command::kBarcodeScan, nullptr, 0,
                                          static_cast<int>(reply.size()));
    if (length <= 0) return length;
    const ScanReply split = SplitScanReply(reply.data(), length);
    *symbology = split.symbology;
    const int data = length - split.dataOffset;
    if (data > capacity) return kOverflow;
    std::memcpy(buffer, reply.data() + split.dataOffset, static_cast<std::size_t>(data));
    return data;
}

const char* BarcodeTypeName(int symbology) {
    for (const auto& entry : kTypeNames) {
        if (entry.number == symbology) return entry.name;
    }
    return "";
}

}  // namespace morvane::peripherals
