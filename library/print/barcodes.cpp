// Barcodes: linear symbols and one PDF417 form through GS k, PDF417 and QR
// through GS Q on the models that have it. The data goes to the printer as
// given; the printer checks and encodes it.

#include <initializer_list>

#include "core/base_printer.h"
#include "core/model_table.h"
#include "core/printer_commands.h"
#include "transport/result_codes.h"

namespace morvane::printer {
namespace {

constexpr int kCode128 = 8;     // types 0-8: GS k m = 65 + type, one length byte
constexpr int kPdf417Type = 9;  // GS k 74: two length bytes
constexpr std::uint8_t kGsKFirstFunction = 0x41;
constexpr std::uint8_t kCodeSetSelector = 0x7B;  // "{" opens a Code 128 code set selector
constexpr std::uint8_t kCodeSetB = 0x42;
constexpr int kOneByteLength = 0xFF;
constexpr int kTwoByteLength = 0xFFFF;

constexpr std::uint8_t Low(int value) { return static_cast<std::uint8_t>(value & 0xFF); }
constexpr std::uint8_t High(int value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }

// A symbol needs data: an empty symbol command only leaves the printer
// waiting for bytes or printing nothing. A length that does not fit its
// field would leave the rest of the data to be read as commands, so such
// data is refused rather than cut short.
bool IsSymbolData(const std::uint8_t* data, int length) {
    return data != nullptr && length > 0 && length <= kTwoByteLength;
}

// Each setting and QR parameter travels as one byte: a larger value would
// reach the printer as some other value (a height of 256 as no bars at all).
bool FitsOneByte(std::initializer_list<int> values) {
    for (const int value : values)
        if (value < 0 || value > 0xFF) return false;
    return true;
}

}  // namespace

int BasePrinter::SetBarcodePrintSettings(int alignment, int scale, int hriPosition, int height) {
    if (!FitsOneByte({alignment, scale, hriPosition, height})) return kInvalidArgument;
    barcodeSettings_ = {alignment, scale, hriPosition, height};
    return kOk;
}

int BasePrinter::PrintBarcode(int type, const std::uint8_t* data, int length) {
    if (data == nullptr || length <= 0 || static_cast<unsigned>(type) > kPdf417Type) return kInvalidArgument;

    std::uint8_t head[7] = {command::kGs, command::kBarcode, static_cast<std::uint8_t>(kGsKFirstFunction + type)};
    int headLength = 4;
    if (type == kPdf417Type) {
        if (length > kTwoByteLength) return kInvalidArgument;
        // GS k 74 0 nL nH nL
        head[3] = 0;
        head[4] = Low(length);
        head[5] = High(length);
        head[6] = Low(length);
        headLength = 7;
    } else if (type == kCode128 && data[0] != kCodeSetSelector) {
        // Without a selector of its own the symbol starts in code set B.
        if (length + 2 > kOneByteLength) return kInvalidArgument;
        head[3] = Low(length + 2);
        head[4] = kCodeSetSelector;
        head[5] = kCodeSetB;
        headLength = 6;
    } else {
        if (length > kOneByteLength) return kInvalidArgument;
        head[3] = Low(length);
    }

    const auto [alignment, scale, hriPosition, height] = barcodeSettings_;
    // clang-format off
    const std::uint8_t settings[] = {
        command::kEsc, command::kAlign,               Low(alignment),
        command::kGs,  command::kBarcodeModuleWidth,  Low(scale),
        command::kGs,  command::kBarcodeTextPosition, Low(hriPosition),
        command::kGs,  command::kBarcodeHeight,       Low(height),
    };
    // clang-format on
    transport::OutputHold hold(stream_);  // settings, head and data in one go
    if (Send(settings) != kOk) return kTimeout;
    if (Send(head, headLength) != kOk) return kTimeout;
    if (Send(data, length) != kOk) return kTimeout;
    return hold.Release() == kOk ? kOk : kTimeout;
}

int BasePrinter::PrintBarcodePDF417(int p1, int p2, int p3, int p4, const std::uint8_t* data, int length) {
    if (!Traits().twoDimensionalBarcodes) return kNotSupported;
    if (static_cast<unsigned>(p1) > 1 || static_cast<unsigned>(p2) > 1 || static_cast<unsigned>(p3) > 9 ||
        static_cast<unsigned>(p4) > 15)
        return kInvalidArgument;
    if (!IsSymbolData(data, length)) return kInvalidArgument;
    const std::uint8_t head[] = {
        command::kGs, command::kTwoDimensionalCode, 0x02, Low(p1), Low(p2), Low(p3), Low(p4), Low(length),
        High(length)};
    transport::OutputHold hold(stream_);
    if (Send(head) != kOk) return kTimeout;
    if (Send(data, length) != kOk) return kTimeout;
    return hold.Release() == kOk ? kOk : kTimeout;
}

int BasePrinter::PrintBarcodeQRCode(int q1, int q2, const std::uint8_t* data, int length) {
    if (!Traits().twoDimensionalBarcodes) return kNotSupported;
    if (!FitsOneByte({q1, q2}) || !IsSymbolData(data, length)) return kInvalidArgument;
    const std::uint8_t head[] = {command::kGs, command::kTwoDimensionalCode, 0x06, Low(q1), Low(q2), Low(length),
                                 High(length)};
    transport::OutputHold hold(stream_);
    if (Send(head) != kOk) return kTimeout;
    if (Send(data, length) != kOk) return kTimeout;
    return hold.Release() == kOk ? kOk : kTimeout;
}

}  // namespace morvane::printer
