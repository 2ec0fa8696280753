#include "transport/address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/test_names.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;
using transport::LineAddress;
using Kind = transport::LineAddress::Kind;

// expected holds the LineAddress the text must parse to, or nothing when it must be refused;
// comparing the two optionals checks both whether a text is parsed and what it is parsed to.
struct AddressCase {
    const char* name;
    std::string text;
    std::optional<LineAddress> expected;  // nothing: malformed
};

// Expected values are built in the field order kind, number, text. A port leaves the text empty, a
// device path has number 0, and a TCP address keeps its port in the number and its host in the
// text.
LineAddress Port(int n) { return {Kind::kPort, n, {}}; }
LineAddress Device(const char* path) { return {Kind::kDevice, 0, path}; }
LineAddress Tcp(const char* host, int port) { return {Kind::kTcp, port, host}; }

class ParseAddress : public ::testing::TestWithParam<AddressCase> {};

// The text goes into the failure message because blanks and control characters do not show in the
// case name.
TEST_P(ParseAddress, GivesTheFormOrRefuses) {
    const AddressCase& c = GetParam();
    EXPECT_EQ(transport::ParseLineAddress(c.text), c.expected) << c.text;
}

// This path is exactly kLongestDevicePath characters long: the 5 of "/dev/" plus that many fewer
// 'x'. It must parse, while PathTooLong adds one 'x' and must be refused.
const std::string kLongestPath = "/dev/" + std::string(transport::kLongestDevicePath - 5, 'x');

INSTANTIATE_TEST_SUITE_P(
    Good, ParseAddress,
    ::testing::Values(AddressCase{"Number", "3", Port(3)}, AddressCase{"ComName", "COM3", Port(3)},
                      AddressCase{"ComLowerCase", "com12", Port(12)},
                      AddressCase{"WindowsDeviceName", "\\\\.\\COM12", Port(12)},
                      AddressCase{"HighestPort", "99999", Port(99999)},
                      AddressCase{"SerialAdapter", "/dev/ttyUSB0", Device("/dev/ttyUSB0")},
                      AddressCase{"ModemClass", "/dev/ttyACM0", Device("/dev/ttyACM0")},
                      AddressCase{"Bluetooth", "/dev/rfcomm0", Device("/dev/rfcomm0")},
                      AddressCase{"PrinterClass", "/dev/usb/lp0", Device("/dev/usb/lp0")},
                      AddressCase{"LongestPath", kLongestPath, Device(kLongestPath.c_str())},
                      AddressCase{"TcpDefaultPort", "tcp://printer.local", Tcp("printer.local", 9100)},
                      AddressCase{"TcpPort", "tcp://printer-1:6001", Tcp("printer-1", 6001)},
                      AddressCase{"TcpSchemeUpperCase", "TCP://host", Tcp("host", 9100)},
                      AddressCase{"TcpIpv4", "tcp://192.168.1.20:9100", Tcp("192.168.1.20", 9100)},
                      AddressCase{"TcpIpv6", "tcp://[::1]:9101", Tcp("::1", 9101)},
                      AddressCase{"TcpIpv6DefaultPort", "tcp://[fe80::1%eth0]", Tcp("fe80::1%eth0", 9100)},
                      AddressCase{"TcpIpv6MappedIpv4", "tcp://[::ffff:10.0.0.1]:1", Tcp("::ffff:10.0.0.1", 1)},
                      AddressCase{"TcpHighestPort", "tcp://h:65535", Tcp("h", 65535)}),
    CaseName());

// Each refusal sits at one edge of a form. Port numbers start at 1, with no leading zero, sign or
// blank. Paths must be absolute, name more than a folder and hold no control character or NUL; the
// NUL case is built with length 11 so the NUL stays in the string. A TCP address is a host with an
// optional port only, with an IPv6 host in closed brackets and no empty zone.
INSTANTIATE_TEST_SUITE_P(
    Malformed, ParseAddress,
    ::testing::Values(
        AddressCase{"Empty", "", std::nullopt}, AddressCase{"PortZero", "0", std::nullopt},
        AddressCase{"ComZero", "COM0", std::nullopt}, AddressCase{"ComWithoutNumber", "COM", std::nullopt},
        AddressCase{"LeadingZero", "COM03", std::nullopt}, AddressCase{"Negative", "-3", std::nullopt},
        AddressCase{"PortTooHigh", "100000", std::nullopt}, AddressCase{"Blank", " 3", std::nullopt},
        AddressCase{"TrailingBlank", "COM3 ", std::nullopt}, AddressCase{"Word", "printer", std::nullopt},
        AddressCase{"OtherWindowsDevice", "\\\\.\\LPT1", std::nullopt},
        AddressCase{"RelativePath", "dev/ttyUSB0", std::nullopt}, AddressCase{"Root", "/", std::nullopt},
        AddressCase{"Folder", "/dev/", std::nullopt}, AddressCase{"PathTooLong", kLongestPath + "x", std::nullopt},
        AddressCase{"ControlCharacterInPath", "/dev/tty\nUSB0", std::nullopt},
        AddressCase{"NulInPath", std::string("/dev/tty\0S0", 11), std::nullopt},
        AddressCase{"TcpNoHost", "tcp://", std::nullopt}, AddressCase{"TcpPortOnly", "tcp://:9100", std::nullopt},
        AddressCase{"TcpEmptyPort", "tcp://host:", std::nullopt},
        AddressCase{"TcpPortZero", "tcp://host:0", std::nullopt},
        AddressCase{"TcpPortTooHigh", "tcp://host:65536", std::nullopt},
        AddressCase{"TcpPortNotNumber", "tcp://host:http", std::nullopt},
        AddressCase{"TcpPath", "tcp://host:9100/queue", std::nullopt},
        AddressCase{"TcpUser", "tcp://user@host", std::nullopt},
        AddressCase{"TcpTwoColons", "tcp://host:1:2", std::nullopt},
        AddressCase{"TcpEmptyLabel", "tcp://a..b", std::nullopt},
        AddressCase{"TcpHyphenLabel", "tcp://-a.b", std::nullopt},
        AddressCase{"TcpIpv6Unbracketed", "tcp://::1", std::nullopt},
        AddressCase{"TcpIpv6Unclosed", "tcp://[::1:9100", std::nullopt},
        AddressCase{"TcpIpv6NotHex", "tcp://[::g]", std::nullopt},
        AddressCase{"TcpIpv6EmptyZone", "tcp://[fe80::1%]", std::nullopt},
        AddressCase{"TcpIpv6JunkAfter", "tcp://[::1]x", std::nullopt},
        AddressCase{"OtherScheme", "udp://host", std::nullopt}, AddressCase{"SchemeOnly", "tcp:", std::nullopt}),
    CaseName());

}  // namespace
}  // namespace morvane::test
