// morvane status, and print --wait, against a virtual printer whose paper
// and cover the test changes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_fixture.h"

namespace morvane::test {
namespace {

// A printer with paper near its end reports sensor byte 0x03 and a closed cover, and the printer
// Start() brings up shows no battery.
TEST_F(MorvaneCli, StatusShowsPaperCoverBatteryAndLink) {
    Start().ChangePaper(vp::PaperChange::kNearEnd);
    const CliResult result = Run({"status"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "Paper:       near-end\n"
              "Cover:       closed\n"
              "Sensor byte: 0x03\n"
              "Protocol:    framed\n"
              "Battery:     none\n"
              "Link:        connected\n");
}

TEST_F(MorvaneCli, StatusAsJsonOfAMobilePrinterOutOfPaperWithItsCoverOpen) {
    // MQ-21 reports a battery level, which must be a whole number. Being out of paper also sets
    // paperNearEnd, and with the cover open as well the sensor byte is 0x2F.
    vp::VirtualPrinter& printer = Start("MQ-21");
    printer.ChangePaper(vp::PaperChange::kOut);
    printer.ChangePaper(vp::PaperChange::kCoverOpen);
    const CliResult result = Run({"status", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto status = nlohmann::json::parse(result.out);
    EXPECT_EQ(status["paper"], "out");
    EXPECT_EQ(status["paperOut"], true);
    EXPECT_EQ(status["paperNearEnd"], true);
    EXPECT_EQ(status["coverOpen"], true);
    EXPECT_EQ(status["sensor"], 0x2F);
    EXPECT_TRUE(status["batteryPercent"].is_number_integer()) << result.out;
    EXPECT_EQ(status["link"], "connected");
}

TEST_F(MorvaneCli, PrintWaitSaysPrintedOrOutOfPaper) {
    vp::VirtualPrinter& printer = Start();
    // With --wait 5 the tool waits for the printer's answer and says that it printed.
    CliResult result = Run({"print", "text", "-", "--wait", "5"}, "hello\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("The printer printed it."), std::string::npos) << result.out;

    // Once the paper is out, the wait fails and stderr carries the library's result text.
    printer.ChangePaper(vp::PaperChange::kOut);
    result = Run({"print", "text", "-", "--wait", "5"}, "kept\n");
    EXPECT_EQ(result.status, 21);  // 10 + 11, as every library code
    EXPECT_NE(result.err.find("waiting for the printer to print: Printer out of paper"), std::string::npos)
        << result.err;
    // Without --wait the text goes to the printer as before.
    result = Run({"print", "text", "-"}, "also kept\n");
    // Without --wait the send succeeds even though the printer is out of paper.
    EXPECT_EQ(result.status, 0) << result.err;
}

}  // namespace
}  // namespace morvane::test
