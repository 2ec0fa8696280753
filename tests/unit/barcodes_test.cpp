/*
 * Checks the bytes BasePrinter writes for linear barcodes and for PDF417 and QR symbols, and which
 * arguments it refuses. Stored barcode settings reach the line only with the next linear barcode.
 * That barcode sends the 12-byte settings block, then a head whose last byte or bytes give the
 * data length, then the data unchanged. Symbols are accepted only on the models HasGsQ lists; they
 * carry their own parameters and a two-byte little-endian length instead of the settings. Every
 * refusal is checked to leave the line untouched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base_printer.h"
#include "core/model_table.h"
#include "core/printer_factory.h"
#include "transport/result_codes.h"
#include "support/printer_fixture.h"

namespace morvane::test {
namespace {

using printer::BasePrinter;

// Data of n bytes that starts with a digit, as any linear type accepts.
Bytes Digits(std::size_t n) {
    Bytes data(n);
    // Digits(12) gives the text "012345678901".
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>('0' + i % 10);
    return data;
}

// The settings block for alignment 1, module width 3, text below, height 126.
const Bytes kSettings{0x1B, 0x61, 0x01, 0x1D, 0x77, 0x03, 0x1D, 0x48, 0x02, 0x1D, 0x68, 0x7E};

class Barcodes : public PrinterTest {
protected:
    // Passes the whole vector, with its length narrowed to the int that the printer call takes.
    int Print(BasePrinter& printer, int type, const Bytes& data) {
        return printer.PrintBarcode(type, data.data(), static_cast<int>(data.size()));
    }
};

// ---- linear barcodes -----------------------------------------------------------

struct HeadCase {
    const char* name;
    int type;
    Bytes data;
    Bytes head;
};

// Types 0 to 8 use a four-byte head ending in a one-byte length. Code 128 data that does not begin
// with 0x7B gets 0x7B 0x42 put in front, so "12345" is announced as 7. PDF417, type 9, announces
// 300 as 0x2C, 0x01.
TEST_F(Barcodes, LinearBarcodeIsSettingsHeadAndData) {
    const HeadCase cases[] = {
        {"UPC-A", 0, Text("01234567890"), {0x1D, 0x6B, 0x41, 0x0B}},
        {"UPC-E", 1, Text("0123456"), {0x1D, 0x6B, 0x42, 0x07}},
        {"EAN-13", 2, Text("4006381333931"), {0x1D, 0x6B, 0x43, 0x0D}},
        {"EAN-8", 3, Text("40063813"), {0x1D, 0x6B, 0x44, 0x08}},
        {"Code 39", 4, Text("ABC-1"), {0x1D, 0x6B, 0x45, 0x05}},
        {"ITF", 5, Text("1234"), {0x1D, 0x6B, 0x46, 0x04}},
        {"Codabar", 6, Text("A12B"), {0x1D, 0x6B, 0x47, 0x04}},
        {"Code 93", 7, Text("CODE93"), {0x1D, 0x6B, 0x48, 0x06}},
        {"Code 128 with its own selector", 8, Text("{A12"), {0x1D, 0x6B, 0x49, 0x04}},
        {"Code 128 starts in set B", 8, Text("12345"), {0x1D, 0x6B, 0x49, 0x07, 0x7B, 0x42}},
        {"zero bytes go through", 4, {'1', 0x00, '2'}, {0x1D, 0x6B, 0x45, 0x03}},
        {"PDF417", 9, Digits(300), {0x1D, 0x6B, 0x4A, 0x00, 0x2C, 0x01, 0x2C}},
    };
    auto printer = Make(MORVANE_MODEL_HX41);
    ASSERT_EQ(printer->SetBarcodePrintSettings(1, 3, 2, 126), kOk);
    // Setting the options writes nothing; they go out only in front of each barcode.
    EXPECT_TRUE(line.written().empty());
    for (const auto& c : cases) {
        // Cleared for each case so that every expectation sees the bytes of one barcode only.
        line.ClearWritten();
        EXPECT_EQ(Print(*printer, c.type, c.data), kOk) << c.name;
        EXPECT_EQ(line.written(), Concat({kSettings, c.head, c.data})) << c.name;
    }
}

// Compared with kSettings, a fresh printer sends alignment 0, width 3, text position 0 and height
// 126. When every one-byte field is 255 and the text position is 3, the values are sent as given.
TEST_F(Barcodes, SettingsStartUsableAndTheirWholeRangeIsSent) {
    auto printer = Make(MORVANE_MODEL_ZL71);
    const Bytes data = Text("12345678");
    EXPECT_EQ(Print(*printer, 3, data), kOk);
    EXPECT_EQ(line.written(), Concat({{0x1B, 0x61, 0x00, 0x1D, 0x77, 0x03, 0x1D, 0x48, 0x00, 0x1D, 0x68, 0x7E},
                                      {0x1D, 0x6B, 0x44, 0x08},
                                      data}));

    line.ClearWritten();
    EXPECT_EQ(printer->SetBarcodePrintSettings(0, 255, 3, 255), kOk);
    EXPECT_EQ(Print(*printer, 3, data), kOk);
    EXPECT_EQ(line.written(), Concat({{0x1B, 0x61, 0x00, 0x1D, 0x77, 0xFF, 0x1D, 0x48, 0x03, 0x1D, 0x68, 0xFF},
                                      {0x1D, 0x6B, 0x44, 0x08},
                                      data}));
}

// Each refused call writes nothing, and the settings made first keep being sent, as the unchanged
// kSettings in front of every following barcode shows.
TEST_F(Barcodes, SettingsOutsideOneByteAreRefusedAndTheOnesInForceStay) {
    const int refused[][4] = {
        {256, 3, 2, 100}, {-1, 3, 2, 100}, {1, 300, 2, 100}, {1, -3, 2, 100},
        {1, 3, 258, 100}, {1, 3, -1, 100}, {1, 3, 2, 256},   {1, 3, 2, 1000},
    };
    auto printer = Make(MORVANE_MODEL_HX41);
    ASSERT_EQ(printer->SetBarcodePrintSettings(1, 3, 2, 126), kOk);
    const Bytes data = Text("4006381333931");
    for (const auto& r : refused) {
        EXPECT_EQ(printer->SetBarcodePrintSettings(r[0], r[1], r[2], r[3]), kInvalidArgument)
            << r[0] << ' ' << r[1] << ' ' << r[2] << ' ' << r[3];
        EXPECT_TRUE(line.written().empty());
        line.ClearWritten();
        ASSERT_EQ(Print(*printer, 2, data), kOk);
        EXPECT_EQ(line.written(), Concat({kSettings, {0x1D, 0x6B, 0x43, 0x0D}, data}))
            << r[0] << ' ' << r[1] << ' ' << r[2] << ' ' << r[3];
        line.ClearWritten();
    }
}

// Valid types are 0 to 9, and the length must be positive with non-null data.
TEST_F(Barcodes, BadLinearArgumentsSendNothing) {
    auto printer = Make(MORVANE_MODEL_HX41);
    const int writesBefore = line.writeCalls();
    const Bytes data = Text("123");
    EXPECT_EQ(Print(*printer, 10, data), kInvalidArgument);
    EXPECT_EQ(Print(*printer, -1, data), kInvalidArgument);
    EXPECT_EQ(printer->PrintBarcode(2, data.data(), 0), kInvalidArgument);
    EXPECT_EQ(printer->PrintBarcode(2, data.data(), -3), kInvalidArgument);
    EXPECT_EQ(printer->PrintBarcode(2, nullptr, 3), kInvalidArgument);
    EXPECT_EQ(line.writeCalls(), writesBefore);
}

struct LengthCase {
    const char* name;
    int type;
    Bytes data;
    int expected;
};

// The limits are 255 for a one-byte length, and 253 for Code 128 in set B because the two added
// bytes count in the length. PDF417 allows 65535 through its two-byte length.
TEST_F(Barcodes, DataLongerThanItsLengthFieldIsRefused) {
    auto withSelector = [](std::size_t n) {
        Bytes data = Digits(n);
        // With 0x7B in front the data carries its own selector, so nothing is added and the full
        // 255 fits.
        data[0] = 0x7B;
        return data;
    };
    const LengthCase cases[] = {
        {"one-byte form at its limit", 0, Digits(255), kOk},
        {"one-byte form beyond", 0, Digits(256), kInvalidArgument},
        {"Code 128 with selector at its limit", 8, withSelector(255), kOk},
        {"Code 128 with selector beyond", 8, withSelector(256), kInvalidArgument},
        {"Code 128 in set B at its limit", 8, Digits(253), kOk},
        {"Code 128 in set B beyond", 8, Digits(254), kInvalidArgument},
        {"PDF417 at its limit", 9, Digits(65535), kOk},
        {"PDF417 beyond", 9, Digits(65536), kInvalidArgument},
    };
    auto printer = Make(MORVANE_MODEL_HX41);
    for (const auto& c : cases) {
        line.ClearWritten();
        EXPECT_EQ(Print(*printer, c.type, c.data), c.expected) << c.name;
        if (c.expected == kOk) {
            ASSERT_GE(line.written().size(), 16u);
            // The length byte(s) say exactly what follows the head.
            const std::size_t head = c.type == 9 ? 7 : 4;
            const std::size_t announced =
                c.type == 9 ? line.written()[16] | line.written()[17] << 8 : line.written()[15];
            EXPECT_EQ(line.written().size(), 12 + head + announced) << c.name;
        } else {
            EXPECT_TRUE(line.written().empty()) << c.name;
        }
    }
}

// A write that reports 0 bytes ends the barcode after its first write with kTimeout. A system
// error from the line also comes back from the QR call as kTimeout.
TEST_F(Barcodes, AFailedWriteEndsTheBarcode) {
    auto printer = Make(MORVANE_MODEL_HX41);
    const int writesBefore = line.writeCalls();
    line.set_write_result(0);
    EXPECT_EQ(Print(*printer, 2, Text("4006381333931")), kTimeout);
    EXPECT_EQ(line.writeCalls(), writesBefore + 1);
    line.set_write_result(kSystemError);
    EXPECT_EQ(printer->PrintBarcodeQRCode(0, 0, Text("x").data(), 1), kTimeout);
}

// ---- two-dimensional symbols ------------------------------------------------------

bool HasGsQ(int model) {
    // MQ-23, HX-41, HX-43, ZL-13, ZL-72, HX-44
    return model == 2 || model == 4 || model == 5 || model == 8 || model == 11 || model == 12;
}

// Models without the symbol command report kNotSupported even for null data and out-of-range
// numbers, so the model is checked before the arguments.
TEST_F(Barcodes, TwoDimensionalSymbolsOnModelsWithGsQ) {
    const Bytes text = Text("HELLO");
    const Bytes thousand = Digits(1000);
    for (int model = 0; model < printer::kModelCount; ++model) {
        auto printer = Make(model);
        printer->SetBarcodePrintSettings(2, 4, 3, 50);  // not used by GS Q symbols
        if (!HasGsQ(model)) {
            EXPECT_EQ(printer->PrintBarcodePDF417(0, 1, 5, 7, text.data(), 5), kNotSupported) << model;
            EXPECT_EQ(printer->PrintBarcodePDF417(9, 9, 99, 99, nullptr, 5), kNotSupported) << model;
            EXPECT_EQ(printer->PrintBarcodeQRCode(3, 4, thousand.data(), 1000), kNotSupported) << model;
            EXPECT_TRUE(line.written().empty()) << model;
            continue;
        }
        EXPECT_EQ(printer->PrintBarcodePDF417(0, 1, 5, 15, text.data(), 5), kOk) << model;
        // The four numbers go out one byte each after the head, followed by the length 5 as 0x05,
        // 0x00.
        EXPECT_EQ(line.written(), Concat({{0x1D, 0x51, 0x02, 0x00, 0x01, 0x05, 0x0F, 0x05, 0x00}, text})) << model;
        line.ClearWritten();
        EXPECT_EQ(printer->PrintBarcodeQRCode(3, 4, thousand.data(), 1000), kOk) << model;
        // 1000 is 0x03E8, sent low byte first as 0xE8, 0x03.
        EXPECT_EQ(line.written(), Concat({{0x1D, 0x51, 0x06, 0x03, 0x04, 0xE8, 0x03}, thousand})) << model;
    }
}

TEST_F(Barcodes, TwoDimensionalArgumentsOutOfRangeSendNothing) {
    auto printer = Make(MORVANE_MODEL_HX41);
    const int writesBefore = line.writeCalls();
    const Bytes data = Text("123");
    const Bytes tooLong = Digits(65536);
    // The accepted ranges are 0 or 1 for the first and second PDF417 numbers, 0 to 9 for the third
    // and 0 to 15 for the fourth. Each row pushes one value past its end or below zero.
    const int pdf417[][4] = {{2, 0, 0, 0}, {-1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 10, 0}, {0, 0, -1, 0}, {0, 0, 0, 16}};
    for (const auto& p : pdf417)
        EXPECT_EQ(printer->PrintBarcodePDF417(p[0], p[1], p[2], p[3], data.data(), 3), kInvalidArgument)
            << p[0] << p[1] << p[2] << p[3];
    EXPECT_EQ(printer->PrintBarcodePDF417(1, 1, 9, 15, nullptr, 3), kInvalidArgument);
    EXPECT_EQ(printer->PrintBarcodePDF417(1, 1, 9, 15, data.data(), -1), kInvalidArgument);
    EXPECT_EQ(printer->PrintBarcodePDF417(1, 1, 9, 15, tooLong.data(), 65536), kInvalidArgument);
    EXPECT_EQ(printer->PrintBarcodeQRCode(0, 0, nullptr, 3), kInvalidArgument);
    EXPECT_EQ(printer->PrintBarcodeQRCode(0, 0, data.data(), -1), kInvalidArgument);
    EXPECT_EQ(printer->PrintBarcodeQRCode(0, 0, tooLong.data(), 65536), kInvalidArgument);
    // QR parameters travel as one byte each: 0x103 would reach the printer as 3.
    const int qr[][2] = {{0x103, 1}, {256, 1}, {-1, 1}, {4, 256}, {4, -1}, {4, 0x1000}};
    for (const auto& q : qr)
        EXPECT_EQ(printer->PrintBarcodeQRCode(q[0], q[1], data.data(), 3), kInvalidArgument) << q[0] << ' ' << q[1];
    // A symbol without data is refused like one with null data.
    EXPECT_EQ(printer->PrintBarcodeQRCode(1, 2, nullptr, 0), kInvalidArgument);
    EXPECT_EQ(printer->PrintBarcodePDF417(1, 1, 9, 15, data.data(), 0), kInvalidArgument);
    EXPECT_EQ(line.writeCalls(), writesBefore);

    // The largest accepted length, 65535, goes out as 0xFF, 0xFF, followed by all of the data.
    EXPECT_EQ(printer->PrintBarcodePDF417(1, 1, 9, 15, tooLong.data(), 65535), kOk);
    EXPECT_EQ(Bytes(line.written().begin(), line.written().begin() + 9),
              (Bytes{0x1D, 0x51, 0x02, 0x01, 0x01, 0x09, 0x0F, 0xFF, 0xFF}));
    EXPECT_EQ(line.written().size(), 9u + 65535u);

    line.ClearWritten();
    // QR numbers of 255, the top of their byte, are accepted.
    EXPECT_EQ(printer->PrintBarcodeQRCode(255, 255, data.data(), 3), kOk);
    EXPECT_EQ(line.written(), Concat({{0x1D, 0x51, 0x06, 0xFF, 0xFF, 0x03, 0x00}, data}));
}

}  // namespace
}  // namespace morvane::test
