/*
 * Runs the morvane command-line program against a virtual printer and checks its standard output,
 * standard error and exit status, along with what the printer recorded, read through Inspect.
 * Tests start the printer with the fixture's Start and then call Run. They call RunCli themselves
 * when they choose the port, device or address on the command line or need no printer. Environment
 * variables set before RunCli reach the child through environ. The statuses checked follow one
 * scheme: 0 for success, 2 for usage errors, 3 for rejected data or missing files, and 10 minus
 * the library's error code, so -3 gives 13 and -9 gives 19.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "morvane/virtual_printer.h"
#include "support/test_names.h"
#include "tarvPPMorvane.h"

namespace morvane::test {
namespace {

namespace fs = std::filesystem;
namespace vp = morvane::virtualprinter;

using morvane::test::CaseName;
using morvane::test::PrintTo;

// Parsed by vp::ParseSwipe and queued on the printer before each card run; the expected lines in
// the card test give the account, name, expiry and service code the tool shows for it.
constexpr const char* kSwipe = "%B4111111111111111^DOE/JANE^2512101123?;4111111111111111=2512101999?";

// A 24-bit BMP of w x h pixels, the left half black.
void WriteBmp(const fs::path& path, int w, int h) {
    // Each pixel row takes 3 bytes per pixel, padded up to a multiple of 4: w = 64 gives 192
    // bytes, and w = 5 gives 15, rounded up to 16.
    const int rowBytes = (w * 3 + 3) / 4 * 4;
    // 54 bytes of headers, 14 for the file and 40 for the info block, come before the pixels; 64 x
    // 24 gives 54 + 192 * 24 = 4662 bytes.
    const auto size = static_cast<std::uint32_t>(54 + rowBytes * h);
    // Filling with 0xFF makes every pixel white and gives the padding bytes a defined value; only
    // the left-half pixels are set to 0 below.
    std::vector<std::uint8_t> bmp(size, 0xFF);
    // Writes v low byte first, the little-endian order BMP stores its numbers in.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    bmp[0] = 'B', bmp[1] = 'M';
    put32(2, size);
    put32(6, 0);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    // A positive height marks the rows as stored bottom-up; every row here is the same, so the
    // order does not matter.
    put32(22, static_cast<std::uint32_t>(h));
    // One colour plane and 24 bits per pixel, each field two bytes.
    bmp[26] = 1, bmp[27] = 0, bmp[28] = 24, bmp[29] = 0;
    // Clears compression, resolutions and palette counts; this must run before the image size is
    // written at offset 34, which falls inside this range.
    for (std::size_t i = 30; i < 54; ++i) bmp[i] = 0;
    put32(34, static_cast<std::uint32_t>(rowBytes * h));
    // Blacks the first w / 2 pixels of each row, all three colour bytes; with an odd w, such as 5,
    // pixels 2 to 4 stay white.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            for (int c = 0; c < 3; ++c) bmp[54 + static_cast<std::size_t>(y * rowBytes + x * 3 + c)] = 0;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), size);
}

// ---- info ------------------------------------------------------------------

TEST_F(MorvaneCli, InfoShowsTheIdentitySensorBitsAndProtocol) {
    // 0x05 is binary 00000101, with bits 2 and 0 set; the whole output is compared, so field order
    // and column alignment are checked too.
    Start().SetSensorByte(0x05);
    const CliResult result = Run({"info"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "Model:       ZL-72 (11)\n"
              "Name:        ZL-72\n"
              "Firmware:    100\n"
              "Paper width: 576 dots\n"
              "Sensors:     0x05 (bits 7-0: 00000101; set: 2, 0)\n"
              "Protocol:    framed\n");
}

TEST_F(MorvaneCli, InfoAsJsonOnARawPrinter) {
    // The false argument gives a printer the tool reports with protocol "raw", unlike the "framed"
    // of the default Start() in the test above.
    Start("HX-43", false);
    const CliResult result = Run({"info", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto info = nlohmann::json::parse(result.out);
    EXPECT_EQ(info["model"], "HX-43");
    EXPECT_EQ(info["modelIndex"], 5);
    EXPECT_EQ(info["paperWidth"], 576);
    EXPECT_EQ(info["firmware"], 100);
    EXPECT_EQ(info["sensors"], 0);
    EXPECT_EQ(info["protocol"], "raw");
}

TEST_F(MorvaneCli, InfoNamesEveryModelAsTheLibraryDoes) {
    // The loop relies on the library and the virtual printer counting the same models under the
    // same indices.
    ASSERT_EQ(quil_GetModelCount(), static_cast<int32_t>(vp::Models().size()));
    int shown = 0;
    for (int32_t model = 0; model < quil_GetModelCount(); ++model) {
        char name[16] = {};
        ASSERT_GT(quil_GetModelName(model, name, sizeof name), 0);
        SCOPED_TRACE(name);
        vp::Options options;
        options.model = model;
        Start(options);
        const CliResult result = Run({"info", "--json"});
        // Destroys this model's printer before the next iteration starts another.
        printer_.reset();
        // The ZL-12 reports an identity the library does not recognise.
        if (result.status == 10 - MORVANE_ERR_NOT_SUPPORTED) continue;
        ASSERT_EQ(result.status, 0) << result.err;
        const auto info = nlohmann::json::parse(result.out);
        EXPECT_EQ(info["modelIndex"], model);
        EXPECT_EQ(info["model"], name);
        ++shown;
    }
    // Exactly one model may be skipped by the status check; if a second model fails to identify,
    // or none does, the count differs.
    EXPECT_EQ(shown, quil_GetModelCount() - 1);
}

// ---- ports -----------------------------------------------------------------

TEST_F(MorvaneCli, PortsListsDevicesByIdNamesAndAssignments) {
    // A fake device tree of empty regular files under MORVANE_DEV_ROOT: tty0 and null are expected
    // to be left out, while the six other names are kept.
    const fs::path dev = folder_ / "dev";
    fs::create_directories(dev / "serial" / "by-id");
    for (const char* name : {"ttyS0", "ttyS10", "ttyS2", "ttyUSB0", "ttyACM1", "rfcomm0", "tty0", "null"})
        std::ofstream(dev / name) << "";
    // A relative link; the expected output shows it resolved to the device path after "->".
    fs::create_symlink("../../ttyUSB0", dev / "serial" / "by-id" / "usb-Morvane_ZL-72-if00");
    setenv("MORVANE_DEV_ROOT", dev.c_str(), 1);
    // A machine without sysfs: the devices are listed all the same.
    setenv("MORVANE_SYSFS_ROOT", (folder_ / "no-sys").c_str(), 1);
    // Port assignments come from MORVANE_COM<n> variables and are listed by port number, 3 before
    // 12.
    setenv("MORVANE_COM3", "/dev/ttyUSB0", 1);
    setenv("MORVANE_COM12", "/dev/rfcomm0", 1);
    const CliResult text = RunCli({"ports"});
    const CliResult json = RunCli({"ports", "--json"});
    // Both runs are done, so the variables are unset before any ASSERT; a failing check therefore
    // cannot leave them set for later tests.
    unsetenv("MORVANE_DEV_ROOT");
    unsetenv("MORVANE_SYSFS_ROOT");
    unsetenv("MORVANE_COM3");
    unsetenv("MORVANE_COM12");

    ASSERT_EQ(text.status, 0) << text.err;
    const std::string d = dev.string();
    // Names with the same prefix sort by their numbers as numbers, so ttyS2 comes before ttyS10;
    // prefixes sort alphabetically, which puts rfcomm0 first.
    EXPECT_EQ(text.out, "Serial devices:\n  " + d + "/rfcomm0\n  " + d + "/ttyACM1\n  " + d + "/ttyS0\n  " + d +
                            "/ttyS2\n  " + d + "/ttyS10\n  " + d + "/ttyUSB0\nBy id:\n  " + d +
                            "/serial/by-id/usb-Morvane_ZL-72-if00 -> " + d +
                            "/ttyUSB0\nPort assignments:\n  3: /dev/ttyUSB0 (MORVANE_COM3)\n  12: /dev/rfcomm0 "
                            "(MORVANE_COM12)\n");
    ASSERT_EQ(json.status, 0) << json.err;
    const auto data = nlohmann::json::parse(json.out);
    // The six kept names; with no sysfs there are no usb entries and no USB printers.
    EXPECT_EQ(data["devices"].size(), 6u);
    EXPECT_EQ(data["byId"][0]["device"], d + "/ttyUSB0");
    EXPECT_EQ(data["assignments"][1]["port"], 12);
    EXPECT_EQ(data["assignments"][1]["device"], "/dev/rfcomm0");
    EXPECT_TRUE(data["usb"].empty());
    EXPECT_TRUE(data["usbPrinters"].empty());
}

// A device node, where its sysfs entry points, and what the USB device
// above it holds; the line `ports` shows for it.
struct SysfsCase {
    const char* name;
    const char* node;       // below the device folder
    const char* className;  // sysfs class of the node
    const char* device;     // target of class/<class>/<node>/device below devices/; empty: no entry
    const char* usbDevice;  // the folder holding the descriptors below devices/; empty: none
    // Files written into the usbDevice folder, as name and content; a trailing newline, when
    // present, is dropped before comparing with the JSON.
    std::vector<std::pair<std::string, std::string>> attributes;
    // Empty when no descriptors are known, so the line is the bare path.
    const char* shown;  // what follows the node's path on its line
    // Section of the text output the node is listed under: USB printers for usbmisc nodes, Serial
    // devices for the rest.
    const char* heading;
};

class MorvanePortsSysfs : public MorvaneCli, public ::testing::WithParamInterface<SysfsCase> {};

// In each USB case the usbDevice folder is an ancestor of the device target, so the descriptors
// must be looked for above the link target. MainboardPort has a link but no descriptors, and the
// last two cases have no sysfs entry at all. DescriptorsWithControls expects control bytes escaped
// as \xNN in the text, while the JSON keeps the raw value.
const SysfsCase kSysfsCases[] = {
    {"UsbSerialAdapter",
     "ttyUSB0",
     "tty",
     "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0",
     "pci0000:00/0000:00:14.0/usb1/1-2",
     {{"idVendor", "0483\n"},
      {"idProduct", "5740\n"},
      {"manufacturer", "Morvane\n"},
      {"product", "ZL-72\n"},
      {"serial", "1234567\n"}},
     "  USB 0483:5740 Morvane ZL-72, serial 1234567",
     "Serial devices:"},
    {"AcmWithoutSerialNumber",
     "ttyACM0",
     "tty",
     "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0",
     "pci0000:00/0000:00:14.0/usb1/1-3",
     {{"idVendor", "1a86\n"}, {"idProduct", "7523\n"}, {"product", "USB Serial\n"}},
     "  USB 1a86:7523 USB Serial",
     "Serial devices:"},
    {"UsbPrinterClass",
     "usb/lp0",
     "usbmisc",
     "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0",
     "pci0000:00/0000:00:14.0/usb2/2-1",
     {{"idVendor", "0dd4\n"}, {"idProduct", "0205\n"}, {"manufacturer", "Morvane"}, {"serial", "HX41-0042\n"}},
     "  USB 0dd4:0205 Morvane, serial HX41-0042",
     "USB printers:"},
    {"DescriptorsWithControls",
     "ttyUSB1",
     "tty",
     "pci0000:00/usb3/3-1/3-1:1.0/ttyUSB1",
     "pci0000:00/usb3/3-1",
     {{"idVendor", "0483\n"}, {"idProduct", "5740\n"}, {"product", "\x1b]0;owned\x07\n"}},
     "  USB 0483:5740 \\x1b]0;owned\\x07",
     "Serial devices:"},
    {"MainboardPort", "ttyS0", "tty", "platform/serial8250/tty/ttyS0", "", {}, "", "Serial devices:"},
    {"NoSysfsEntry", "rfcomm0", "tty", "", "", {}, "", "Serial devices:"},
    {"PrinterWithoutSysfsEntry", "usb/lp3", "usbmisc", "", "", {}, "", "USB printers:"},
};

TEST_P(MorvanePortsSysfs, ShowsWhatTheUsbDeviceSaysOfItself) {
    const SysfsCase& c = GetParam();
    const fs::path dev = folder_ / "dev";
    const fs::path sys = folder_ / "sys";
    // Nested nodes such as usb/lp0 need their subfolder made first.
    fs::create_directories((dev / c.node).parent_path());
    std::ofstream(dev / c.node) << "";
    // The sysfs class entry is named by the node's file name alone: lp0 for usb/lp0.
    const std::string nodeName = fs::path(c.node).filename().string();
    // An empty device string means no class entry at all, as for rfcomm0 in NoSysfsEntry.
    if (*c.device != '\0') {
        const fs::path entry = sys / "class" / c.className / nodeName;
        fs::create_directories(entry);
        // The link at sys/class/<class>/<node>/device climbs three levels to sys, so it lands on
        // sys/devices/<device>, the folder made here.
        fs::create_directories(sys / "devices" / c.device);
        // Relative, as the kernel makes them.
        fs::create_symlink(fs::path("../../../devices") / c.device, entry / "device");
    }
    if (*c.usbDevice != '\0') {
        // Descriptor files go straight into the usbDevice folder; it already exists because it is
        // an ancestor of the device folder created above.
        for (const auto& [name, value] : c.attributes) std::ofstream(sys / "devices" / c.usbDevice / name) << value;
    }
    setenv("MORVANE_DEV_ROOT", dev.c_str(), 1);
    setenv("MORVANE_SYSFS_ROOT", sys.c_str(), 1);
    const CliResult text = RunCli({"ports"});
    const CliResult json = RunCli({"ports", "--json"});
    unsetenv("MORVANE_DEV_ROOT");
    unsetenv("MORVANE_SYSFS_ROOT");

    ASSERT_EQ(text.status, 0) << text.err;
    const std::string path = (dev / c.node).string();
    // The heading followed directly by this node's line: each case has one node, so it must be the
    // first entry under its heading.
    const std::string expected = std::string(c.heading) + "\n  " + path + c.shown + "\n";
    EXPECT_NE(text.out.find(expected), std::string::npos) << text.out;

    ASSERT_EQ(json.status, 0) << json.err;
    const auto data = nlohmann::json::parse(json.out);
    // usbmisc nodes are expected in usbPrinters and the rest in devices, each list holding just
    // this path.
    const bool printer = std::string(c.className) == "usbmisc";
    EXPECT_EQ(data[printer ? "usbPrinters" : "devices"], nlohmann::json::array({path}));
    // With no descriptors the usb list must be empty, even when a sysfs link exists, as in
    // MainboardPort.
    if (*c.usbDevice == '\0') {
        EXPECT_TRUE(data["usb"].empty()) << data["usb"];
        return;
    }
    ASSERT_EQ(data["usb"].size(), 1u);
    const auto& usb = data["usb"][0];
    EXPECT_EQ(usb["device"], path);
    const std::map<std::string, std::string> keys{{"idVendor", "vendorId"},
                                                  {"idProduct", "productId"},
                                                  {"manufacturer", "manufacturer"},
                                                  {"product", "product"},
                                                  {"serial", "serial"}};
    // One key per attribute plus device; a descriptor that is absent, such as the serial in
    // AcmWithoutSerialNumber, must add no key.
    EXPECT_EQ(usb.size(), c.attributes.size() + 1);
    for (const auto& [name, value] : c.attributes) {
        std::string plain = value;
        // The JSON holds the value without its trailing newline; a value written without one, like
        // manufacturer in UsbPrinterClass, compares unchanged.
        if (plain.ends_with('\n')) plain.pop_back();
        EXPECT_EQ(usb[keys.at(name)], plain) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Ports, MorvanePortsSysfs, ::testing::ValuesIn(kSysfsCases), CaseName());

// ---- printing and paper: every subcommand's success path ---------------------

TEST_F(MorvaneCli, PrintTextTaggedFromAFileAndUtf8FromStandardInput) {
    vp::VirtualPrinter& printer = Start();
    const fs::path file = File("receipt.txt", "{+B}Total{-B} 5.00\n");
    // 19 counts the file's bytes including the tags: {+B} 4, Total 5, {-B} 4, " 5.00" 5 and the
    // newline 1.
    CliResult result = Run({"print", "text", file.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Printed 19 bytes of text.\n");
    // 13 is the input's 12 UTF-8 bytes plus the newline, so the count is of the input as read, not
    // of the converted text.
    result = Run({"print", "text", "--utf8", "-"}, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Printed 13 bytes of text.\n");
    // Printed covers both runs, since nothing clears the log between them.
    const std::vector<std::uint8_t> printed = printer.Inspect(&vp::PrinterView::Printed);
    const std::string text(printed.begin(), printed.end());
    EXPECT_NE(text.find("Total"), std::string::npos);
    EXPECT_NE(text.find("\x8F\xE0\xA8\xA2\xA5\xE2"), std::string::npos);  // code page 866
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::CodePageCommand), 'u');
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::CodePage), 9);
}

// With --cut the text and the cut go out together: the cut costs no frame
// of its own.
TEST_F(MorvaneCli, PrintTextWithCutSendsTheCutInTheTextsFrame) {
    vp::VirtualPrinter& printer = Start();
    const fs::path file = File("receipt.txt", "{=C}{+B}Total{-B} 5.00\nthank you\n");
    // Counts the frames that hold at least four bytes and start with the bytes 1 and 2, the frames
    // this test treats as carrying data.
    const auto dataFrames = [&printer] {
        int count = 0;
        for (const auto& frame : printer.Inspect(&vp::PrinterView::Frames))
            if (frame.size() >= 4 && frame[0] == 1 && frame[1] == 2) ++count;
        return count;
    };
    CliResult result = Run({"print", "text", file.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    // Frame count and received bytes of the plain run, the baseline that the --cut run is compared
    // with.
    const int withoutCut = dataFrames();
    const auto textAlone = printer.Inspect(&vp::PrinterView::Received, 1);
    // Without clearing, the second run's counts would include the first run's.
    printer.ClearLog();

    result = Run({"print", "text", "--cut", file.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    // 33 is 4 bytes for {=C}, 19 for the first line as above, and 10 for "thank you" with its
    // newline.
    EXPECT_EQ(result.out, "Printed 33 bytes of text and cut the paper.\n");
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Cuts), 1);
    EXPECT_EQ(dataFrames(), withoutCut);
    const auto received = printer.Inspect(&vp::PrinterView::Received, 1);
    ASSERT_GT(received.size(), textAlone.size());
    // The plain run's bytes must be an exact prefix of the --cut run's bytes, so the cut follows
    // the text rather than being mixed into it.
    EXPECT_TRUE(std::equal(textAlone.begin(), textAlone.end(), received.begin()));
}

struct ActionCase {
    const char* name;
    std::vector<std::string> args;
    const char* out;
};

// Each case runs on a printer from Start() and is checked for its success line, an empty stderr,
// and the one printer record that its name selects below; "centre" is accepted as an alignment.
const ActionCase kActions[] = {
    {"Barcode", {"print", "barcode", "ean13", "400638133393", "--align", "centre"}, "Printed the barcode.\n"},
    {"Qr", {"print", "qr", "https://example.org/r/1"}, "Printed the QR symbol.\n"},
    {"Pdf417", {"print", "pdf417", "PDF417 data", "--p3", "2"}, "Printed the PDF417 symbol.\n"},
    {"Cut", {"cut"}, "Cut the paper.\n"},
    {"Feed", {"feed", "40"}, "Fed 40 dots.\n"},
    {"SelfTest", {"selftest"}, "Printed the self-test page.\n"},
    {"Density", {"density", "120"}, "Density set to 120 %.\n"},
    {"LogoClear", {"logo", "clear"}, "Cleared the logo.\n"},
    {"LogoPrint", {"logo", "print"}, "Printed the logo.\n"},
};

class MorvaneCliActions : public MorvaneCli, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(MorvaneCliActions, SucceedWithTheirLineAndReachThePrinter) {
    vp::VirtualPrinter& printer = Start();
    const CliResult result = Run(GetParam().args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, GetParam().out);
    const std::string name = GetParam().name;
    // Fetched for every case, but checked only for the barcode, QR and PDF417 cases.
    const auto barcodes = printer.Inspect(&vp::PrinterView::Barcodes);
    if (name == "Barcode") {
        ASSERT_EQ(barcodes.size(), 1u);
        // The 12 digits reach the printer as given: no check digit is appended.
        EXPECT_EQ(std::string(barcodes[0].data.begin(), barcodes[0].data.end()), "400638133393");
        EXPECT_EQ(barcodes[0].settings.alignment, 1);
    } else if (name == "Qr" || name == "Pdf417") {
        ASSERT_EQ(barcodes.size(), 1u);
        EXPECT_EQ(barcodes[0].kind, name == "Qr" ? vp::BarcodeRecord::Kind::kQrCode : vp::BarcodeRecord::Kind::kPdf417);
    } else if (name == "Cut") {
        EXPECT_EQ(printer.Inspect(&vp::PrinterView::Cuts), 1);
    } else if (name == "Feed") {
        EXPECT_EQ(printer.Inspect(&vp::PrinterView::Feeds), std::vector<int>{40});
    } else if (name == "SelfTest") {
        EXPECT_EQ(printer.Inspect(&vp::PrinterView::SelfTests), 1);
    } else if (name == "Density") {
        EXPECT_EQ(printer.Inspect(&vp::PrinterView::Density), 4);
    } else if (name == "LogoClear") {
        const vp::Bitmap logo = printer.Inspect(&vp::PrinterView::StoredLogo);
        EXPECT_GT(logo.width, 0);  // a blank logo was downloaded
        for (int y = 0; y < logo.height; ++y)
            for (int x = 0; x < logo.width; ++x) EXPECT_FALSE(logo.Black(x, y)) << x << "," << y;
    } else if (name == "LogoPrint") {
        EXPECT_EQ(printer.Inspect(&vp::PrinterView::LogoPrints), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Subcommands, MorvaneCliActions, ::testing::ValuesIn(kActions), CaseName());

TEST_F(MorvaneCli, BarcodeWithoutTheCheckIsSentAsGiven) {
    vp::VirtualPrinter& printer = Start();
    // 13 digits whose last digit disagrees with the others, the same input
    // BarcodeWithAWrongCheckDigit rejects; --no-check sends it anyway.
    const CliResult result = Run({"print", "barcode", "ean13", "4006381333932", "--no-check"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Printed the barcode.\n");
    const auto barcodes = printer.Inspect(&vp::PrinterView::Barcodes);
    ASSERT_EQ(barcodes.size(), 1u);
    EXPECT_EQ(std::string(barcodes[0].data.begin(), barcodes[0].data.end()), "4006381333932");
}

TEST_F(MorvaneCli, PictureAndLogoFromAFile) {
    vp::VirtualPrinter& printer = Start();
    const fs::path picture = folder_ / "half.bmp";
    // 64 x 24, with columns 0-31 black and 32-63 white.
    WriteBmp(picture, 64, 24);
    CliResult result = Run({"print", "image", picture.string(), "--align", "right"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Printed " + picture.string() + ".\n");
    const vp::Bitmap page = printer.Inspect(&vp::PrinterView::Picture);
    ASSERT_EQ(page.width, 576);
    // On 576-dot paper, right alignment puts the picture at columns 512-575, so 512 is black and
    // 575, in the white half, is not.
    EXPECT_TRUE(page.Black(576 - 64, 0));  // right-aligned, the left half black
    EXPECT_FALSE(page.Black(575, 0));

    result = Run({"logo", "set", picture.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Stored " + picture.string() + " as the logo.\n");
    const vp::Bitmap logo = printer.Inspect(&vp::PrinterView::StoredLogo);
    // The logo is stored unshifted: column 0 is black and column 40 falls in the white half.
    EXPECT_TRUE(logo.Black(0, 0));
    EXPECT_FALSE(logo.Black(40, 0));
}

TEST_F(MorvaneCli, WidePictureFittedToThePaper) {
    vp::VirtualPrinter& printer = Start();
    const fs::path picture = folder_ / "wide.bmp";
    WriteBmp(picture, 1152, 48);  // twice the paper, the left half black
    // --fit scales to the 576-dot width, so 1152 x 48 becomes 576 x 24 and the black half ends at
    // column 287.
    const CliResult result = Run({"print", "image", picture.string(), "--fit", "--dither", "threshold=100"});
    EXPECT_EQ(result.status, 0) << result.err;
    const vp::Bitmap page = printer.Inspect(&vp::PrinterView::Picture);
    ASSERT_EQ(page.width, 576);
    EXPECT_EQ(page.height, 24);  // half the size across and down
    // Both the first and the last row are checked, so the scaling holds down the whole height.
    for (const int y : {0, 23}) {
        EXPECT_TRUE(page.Black(287, y));
        EXPECT_FALSE(page.Black(288, y));  // cropped, this would be the black left half
    }
}

// ---- card and scanner ------------------------------------------------------

TEST_F(MorvaneCli, CardShowsTheAccountNumberMaskedUnlessRevealed) {
    vp::VirtualPrinter& printer = Start();
    // Each card run takes one queued swipe, so one is queued before every run.
    printer.QueueSwipe(*vp::ParseSwipe(kSwipe));
    CliResult result = Run({"card", "--timeout", "5"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "Account:      ************1111\n"
              "Name:         DOE/JANE\n"
              "Expires:      12/2025\n"
              "Service code: 101\n");
    // The full number must appear nowhere in the output, not only on the Account line.
    EXPECT_EQ(result.out.find("4111111111111111"), std::string::npos);

    printer.QueueSwipe(*vp::ParseSwipe(kSwipe));
    result = Run({"card", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto card = nlohmann::json::parse(result.out);
    EXPECT_EQ(card["account"], "************1111");
    EXPECT_EQ(card["month"], 12);
    EXPECT_EQ(card["year"], 2025);
    // Without --reveal the discretionary data is left out of the JSON as well as the text.
    EXPECT_FALSE(card.contains("discretionary"));

    printer.QueueSwipe(*vp::ParseSwipe(kSwipe));
    result = Run({"card", "--reveal"});
    ASSERT_EQ(result.status, 0) << result.err;
    // --reveal shows the full number and adds the Discretionary line.
    EXPECT_EQ(result.out,
              "Account:      4111111111111111\n"
              "Name:         DOE/JANE\n"
              "Expires:      12/2025\n"
              "Service code: 101\n"
              "Discretionary: 999\n");
}

TEST_F(MorvaneCli, ScanShowsTheDataAndItsTypeName) {
    vp::VirtualPrinter& printer = Start();
    // Type 8 is shown by name as UPCA, with its number in brackets; the JSON gives it as the
    // number under symbology.
    printer.QueueScan({8, "400638133393"});
    CliResult result = Run({"scan"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Data: 400638133393\nType: UPCA (8)\n");
    // Five digits are reported as scanned: the data is not checked against its type.
    printer.QueueScan({8, "12345"});
    result = Run({"scan", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto scan = nlohmann::json::parse(result.out);
    EXPECT_EQ(scan["data"], "12345");
    EXPECT_EQ(scan["symbology"], 8);
}

// ---- bad input: a message, a status, nothing printed -------------------------

struct BadInputCase {
    const char* name;
    std::vector<std::string> args;
    const char* err;  // "{dir}" stands for the test's folder
    // Expected exit status: 2 for usage errors, 3 for missing files or rejected barcode data, and
    // 19 where the library returns -9.
    int status;
};

// Several cases name not-a-picture.png together with a bad option; their status-2 message shows
// that options are checked before the file is read. NegativeFeed and DensityNotANumber expect the
// option parser's range message.
const BadInputCase kBadInput[] = {
    {"UnknownSubcommand", {"frobnicate"}, "morvane: unknown subcommand 'frobnicate' (see morvane --help)\n", 2},
    {"UnknownNestedSubcommand",
     {"print", "poster"},
     "morvane: unknown subcommand 'poster' (see morvane print --help)\n",
     2},
    {"MissingFile", {"print", "text", "{dir}/missing.txt"}, "morvane: {dir}/missing.txt: no such file\n", 3},
    {"MissingPicture", {"print", "image", "{dir}/missing.png"}, "morvane: {dir}/missing.png: no such file\n", 3},
    {"PictureThatDoesNotDecode",
     {"print", "image", "{dir}/not-a-picture.png"},
     "morvane: {dir}/not-a-picture.png: not a picture that can be printed: Invalid argument (-9)\n",
     19},
    {"LogoThatDoesNotDecode",
     {"logo", "set", "{dir}/not-a-picture.png"},
     "morvane: {dir}/not-a-picture.png: not a picture that fits the printer's logo memory: Invalid argument (-9)\n",
     19},
    {"UnknownBarcodeType",
     {"print", "barcode", "ean14", "123"},
     "morvane: unknown barcode type 'ean14' (one of codabar, code128, code39, code93, ean13, ean8, itf, upca, upce)\n",
     2},
    // Symbols the printer would leave out are not reported as printed.
    {"BarcodeWithAWrongCheckDigit",
     {"print", "barcode", "ean13", "4006381333932"},
     "morvane: EAN-13 check digit is 2, but the digits before it give 1. Add --no-check to send it anyway.\n",
     3},
    {"BarcodeTooShort",
     {"print", "barcode", "ean13", "12345"},
     "morvane: EAN-13 takes 12 digits, or 13 with the check digit (not 5). Add --no-check to send it anyway.\n",
     3},
    {"BarcodeOutsideTheCharacterSet",
     {"print", "barcode", "code39", "Shop-1"},
     "morvane: Code 39 has no 'h' at position 2 (digits, upper-case letters, space and - . $ / + % only). Add "
     "--no-check to send it anyway.\n",
     3},
    {"UnknownAlignment",
     {"print", "image", "{dir}/not-a-picture.png", "--align", "middle"},
     "morvane: unknown alignment 'middle' (one of center, centre, left, right)\n",
     2},
    {"UnknownDither",
     {"print", "image", "{dir}/not-a-picture.png", "--dither", "blue"},
     "morvane: unknown dither 'blue' (one of atkinson, floyd, ordered, threshold)\n",
     2},
    {"ThresholdOutOfRange",
     {"print", "image", "{dir}/not-a-picture.png", "--dither", "threshold=0"},
     "morvane: dither 'threshold=0': only threshold takes a level, threshold=N with N 1-255\n",
     2},
    {"LevelOfAnotherDither",
     {"print", "image", "{dir}/not-a-picture.png", "--dither", "ordered=9"},
     "morvane: dither 'ordered=9': only threshold takes a level, threshold=N with N 1-255\n",
     2},
    {"NegativeFeed", {"feed", "-5"}, "morvane: DOTS: Value -5 not in range 0 to 100000 (see morvane feed --help)\n", 2},
    {"DensityNotANumber",
     {"density", "dark"},
     "morvane: PERCENT: Value dark not in range 1 to 1000 (see morvane density --help)\n",
     2},
    {"InvalidUtf8",
     {"print", "text", "--utf8", "{dir}/latin1.txt"},
     "morvane: {dir}/latin1.txt: not valid UTF-8: Invalid argument (-9)\n",
     19},
};

class MorvaneCliBadInput : public MorvaneCli, public ::testing::WithParamInterface<BadInputCase> {};

// Replaces every "{dir}", 5 characters long, with dir, searching again from the start after each
// replacement.
std::string Expand(std::string text, const std::string& dir) {
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
    return text;
}

TEST_P(MorvaneCliBadInput, ReportsOneLineAndPrintsNothing) {
    vp::VirtualPrinter& printer = Start();
    // Both files exist for every case; not-a-picture.png holds plain text, and latin1.txt holds
    // bytes that are not valid UTF-8.
    File("not-a-picture.png", "this is text, not a picture\n");
    File("latin1.txt", "Caf\xE9\n");
    std::vector<std::string> args;
    for (const auto& arg : GetParam().args) args.push_back(Expand(arg, folder_.string()));
    const CliResult result = Run(args);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.err, Expand(GetParam().err, folder_.string()));
    // A failing command must write nothing to standard output.
    EXPECT_EQ(result.out, "");
    // Nothing may reach the printer: no text, no page items, no cut, the density still at -1 as
    // when no density was set, and no logo stored.
    EXPECT_TRUE(printer.Inspect(&vp::PrinterView::Printed).empty());
    EXPECT_TRUE(printer.Inspect(&vp::PrinterView::PageItems).empty());
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Cuts), 0);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Density), -1);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::StoredLogo).width, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MorvaneCliBadInput, ::testing::ValuesIn(kBadInput), CaseName());

TEST_F(MorvaneCli, NoPrinterOnThePortIsReportedWithTheDevice) {
    // Port 7 is mapped to a path that does not exist; the open fails with library code -3, so the
    // status is 13.
    setenv("MORVANE_COM7", (folder_ / "nothing-here").c_str(), 1);
    const CliResult result = Run({"cut"});
    EXPECT_EQ(result.status, 13);
    EXPECT_EQ(result.err, "morvane: cannot open port 7 (" + (folder_ / "nothing-here").string() +
                              "): Port cannot be opened or configured (older exports: invalid argument or file not "
                              "loadable) (-3)\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(MorvaneCli, UnmappedPortIsReportedWithTheDeviceTheLibraryOpens) {
    struct Case {
        int port;
        std::string device;
    };
    // Asks the library which device port 12 opens when no variable maps it, so the message can be
    // compared with that path.
    char device[64] = {};
    ASSERT_GT(quil_GetPortDevice(12, device, sizeof device), 0);
    // Port 0 has no device; the tool shows this as "none".
    ASSERT_EQ(quil_GetPortDevice(0, nullptr, 0), MORVANE_ERR_NOT_SUPPORTED);
    for (const Case& c : {Case{12, device}, Case{0, "none"}}) {
        SCOPED_TRACE(c.port);
        const std::string variable = "MORVANE_COM" + std::to_string(c.port);
        // With the variable unset, the port falls back to the library's own device.
        unsetenv(variable.c_str());
        const CliResult result = RunCli({"--port", std::to_string(c.port), "cut"});
        EXPECT_NE(result.status, 0);
        // Only the port-and-device part of the message is compared, and the status need only be
        // non-zero.
        EXPECT_NE(result.err.find(" port " + std::to_string(c.port) + " (" + c.device + "): "), std::string::npos)
            << result.err;
    }
}

// The printer named by its address rather than a port number, over the
// pty or over TCP, before or after the subcommand.
TEST_F(MorvaneCli, AddressOrDeviceOpensThePrinterThere) {
    vp::Options options;
    options.model = vp::ModelIndexByName("ZL-72");
    // Port 0 lets the system pick a free TCP port; TcpAddress reports the one it took.
    options.listen = "tcp:127.0.0.1:0";
    vp::VirtualPrinter& printer = Start(options);
    unsetenv("MORVANE_COM7");
    const std::string pty = printer.DevicePath();
    const std::string tcp = printer.TcpAddress();
    // Options work before or after the subcommand and in --name=value form, and --device and
    // --address both accept the pty path.
    const std::vector<std::vector<std::string>> calls{
        {"--device", pty, "--quiet", "feed", "8"},    {"--address", pty, "--quiet", "feed", "8"},
        {"--address", tcp, "--quiet", "feed", "8"},   {"--quiet", "feed", "8", "--address", tcp},
        {"--address=" + tcp, "--quiet", "feed", "8"},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call[0] + " " + call[1]);
        // Cleared for each call, so Feeds shows only this call's 8 dots.
        printer.ClearLog();
        const CliResult result = RunCli(call);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");  // --quiet
        EXPECT_EQ(printer.Inspect(&vp::PrinterView::Feeds), std::vector<int>{8});
        // The tool let go of the printer: the next call is not refused.
        EXPECT_TRUE(printer.WaitForTcpHost(false, std::chrono::seconds(5)));
    }
}

TEST_F(MorvaneCli, AddressExcludesPortAndNamesItselfInFailures) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    vp::Options options;
    options.model = vp::ModelIndexByName("ZL-72");
    options.listen = "tcp:127.0.0.1:0";
    // TCP only, with no pty.
    options.pty = false;
    vp::VirtualPrinter& printer = Start(options);
    const std::string busy = printer.TcpAddress();
    // A port nothing listens on: the printer's, once it has stopped.
    vp::VirtualPrinter gone(options);
    ASSERT_TRUE(gone.Start());
    const std::string refused = gone.TcpAddress();
    // Stopping frees the port, so connecting to `refused` fails.
    gone.Stop();
    const std::string missing = (folder_ / "no-such-device").string();
    const std::vector<Case> cases{
        {{"--port", "7", "--address", busy, "cut"}, 2, "--port excludes --address"},
        {{"--device", missing, "--port", "3", "cut"}, 2, "--port excludes --device"},
        {{"--device", missing, "--address", busy, "cut"}, 2, "--address excludes --device"},
        {{"--address", refused, "cut"}, 13, "morvane: cannot open " + refused + ": "},
        {{"--device", missing, "cut"}, 13, "morvane: cannot open " + missing + ": "},
        {{"--address", "tcp://", "cut"}, 19, "morvane: cannot open tcp://: "},
    };
    for (const Case& c : cases) {
        // Every case has at least three arguments, so c.args[2] is in range.
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        const CliResult result = RunCli(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // The busy printer is named only in a case refused as a usage error, so no cut may reach it.
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Cuts), 0);
}

TEST_F(MorvaneCli, HelpOnEveryLevelAndVersion) {
    // -h works like --help at a nested level.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"print", "--help"},
                                                 {"print", "text", "--help"},
                                                 {"logo", "set", "-h"},
                                                 {"card", "--help"}}) {
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 0) << args.front();
        EXPECT_NE(result.out.find("Usage: morvane"), std::string::npos) << result.out;
    }
    const CliResult version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(version.out.rfind("morvane ", 0), 0u);
}

}  // namespace
}  // namespace morvane::test
