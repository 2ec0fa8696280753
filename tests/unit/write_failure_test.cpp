// Printing over a link that stops taking data: the operation ends at the
// first write that fails and reports it, instead of waiting out every
// remaining piece and claiming success.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/base_printer.h"
#include "core/printer_factory.h"
#include "support/printer_fixture.h"
#include "transport/protocol_stream.h"
#include "transport/result_codes.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

using printer::BasePrinter;

const Bytes kAck{0x81, 0x00, 0x00, 0x00};

Bytes DataFrame(const Bytes& payload) { return Frame(0x01, 0x02, payload); }

// The data frames among the written bytes.
std::vector<Bytes> DataFrames(const Bytes& written) {
    std::vector<Bytes> frames;
    for (std::size_t at = 0; at + 4 <= written.size();) {
        const std::size_t length = static_cast<std::size_t>(written[at + 2] << 8 | written[at + 3]);
        if (written[at + 1] == 0x02)
            frames.emplace_back(written.begin() + static_cast<long>(at + 4),
                                written.begin() + static_cast<long>(at + 4 + length));
        at += 4 + length;
    }
    return frames;
}

struct PrintCase {
    const char* name;
    std::function<int(BasePrinter&)> print;
    Bytes firstPiece;   // what the operation sends first
    Bytes secondPiece;  // and next
};

int PrintThreeLines(BasePrinter& printer) { return printer.PrintText("a\nb\nc\n"); }

int PrintPicture(BasePrinter& printer) {
    std::vector<std::uint8_t> pixels(8 * 100, 255);
    return printer.PrintImage(pixels.data(), 8, 100, 0);
}

const Bytes kTextState{0x1B, 0x21, 0x00, 0x1B, 0x49, 0x00, 0x1D, 0x42, 0x00,
                       0x1B, 0x7B, 0x00, 0x1B, 0x56, 0x00, 0x1B, 0x59, 0x03};

// A printer object on the framed printer channel of a scripted line.
class FramedWriteFailure : public PrinterTest, public ::testing::WithParamInterface<PrintCase> {
protected:
    FramedWriteFailure() {
        // Whatever the construction sends fails at once and is forgotten.
        line.set_write_result(0);
        printer = printer::CreatePrinter(MORVANE_MODEL_HX41, &channel, InfoFor(MORVANE_MODEL_HX41));
        line.set_write_result(1);
        line.ClearWritten();
    }

    transport::ProtocolStream channel{&line, 1};
    std::unique_ptr<BasePrinter> printer;
};

TEST_P(FramedWriteFailure, ASilentPrinterEndsTheOperationAtTheFirstWrite) {
    EXPECT_EQ(GetParam().print(*printer), kTimeout);
    EXPECT_EQ(DataFrames(line.written()), std::vector<Bytes>{GetParam().firstPiece});
}

TEST_P(FramedWriteFailure, APrinterThatFallsSilentEndsTheOperationThere) {
    line.Expect(DataFrame(GetParam().firstPiece), kAck);
    EXPECT_EQ(GetParam().print(*printer), kTimeout);
    EXPECT_EQ(DataFrames(line.written()), (std::vector<Bytes>{GetParam().firstPiece, GetParam().secondPiece}));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, FramedWriteFailure,
    ::testing::Values(PrintCase{"Text", PrintThreeLines, {0x1B, 0x33, 0x20}, Concat({kTextState, {'a'}})},
                      PrintCase{"Picture", PrintPicture, {0x1B, 0x33, 0x01}, {0x1D, 0x4C, 0x00, 0x00}}),
    CaseName());

// The same over a plain line whose writes fail: the stream's own code comes
// back and nothing more is tried.
class RawWriteFailure : public PrinterTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(RawWriteFailure, ReportsTheStreamCodeAfterOneAttempt) {
    auto printer = Make(MORVANE_MODEL_HX41);
    for (const int fault : {kSystemError, 0}) {  // 0: a line that accepts nothing
        line.set_write_result(fault);
        const int callsBefore = line.writeCalls();
        EXPECT_EQ(GetParam().print(*printer), fault == 0 ? kTimeout : fault);
        EXPECT_EQ(line.writeCalls() - callsBefore, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, RawWriteFailure,
                         ::testing::Values(PrintCase{"Text", PrintThreeLines, {}, {}},
                                           PrintCase{"Picture", PrintPicture, {}, {}}),
                         CaseName());

}  // namespace
}  // namespace morvane::test
