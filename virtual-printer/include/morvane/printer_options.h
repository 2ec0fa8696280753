// What a virtual printer is started with: its model, identity, protocol,
// pacing, peripherals and its own configuration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "morvane/virtual_peripherals.h"

namespace morvane::virtualprinter {

// Where the printer takes TCP connections.
struct ListenAddress {
    std::string host;   // a name or an IPv4 or IPv6 address
    uint16_t port = 0;  // 0: a free port, picked when the printer starts
};

// "tcp:HOST:PORT" (an IPv6 address may stand in brackets, "tcp:[::1]:9100")
// or "tcp:PORT", which listens on the IPv4 loopback address.
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

struct Options {
    int model = 4;                   // model index 0..12 (see printer_models.h)
    std::string identityName;        // empty: the model's own identity name
    bool framed = true;              // framed protocol, or raw ESC/POS
    std::string firmware = "100";    // identity reply bytes 22-24, sent as given
    uint8_t capability[2] = {0, 0};  // identity reply bytes 27, 28
    uint8_t config[2] = {0, 0};      // identity reply bytes 30, 31
    uint8_t sensor = 0;              // answer to ESC v, beside the paper's and the cover's bits
    // The paper roll: its length (0: endless, it runs out only when told
    // to), and the paper left when the near-end sensor trips (below 0: a
    // fifth of the roll). While the paper is out or the cover open, nothing
    // prints: what arrives is kept, as in a real printer's buffer, and
    // prints when paper is loaded and the cover closed; once heldLimit
    // bytes are kept the printer is busy and takes nothing more.
    int paperLengthMm = 0;
    int paperNearEndMm = -1;
    std::size_t heldLimit = 32 * 1024;
    std::string outputDir;  // receipts are written here as PNG files; empty: none
    // Pacing, to measure a host against a real line: with a baud rate the
    // printer takes the host's bytes no faster than the line carries them
    // (10 bits a byte); every reply leaves latencyMs after the bytes that
    // asked for it have arrived. 0: as fast as the pseudo-terminal goes.
    int baud = 0;
    int latencyMs = 0;
    PeripheralOptions peripherals;  // card readers and scanner (framed printers only)
    // The printer's own configuration (settings by name, such as
    // "Print:Density" or "WiFi:IPAddress", with text values) starts from the
    // model's defaults and these values; with a configuration file, the
    // file's values (when it exists) come on top, and the whole
    // configuration is written back to it as JSON on every store command.
    // The file is for its owner only (mode 0600) and is replaced whole: a
    // store that cannot be written leaves the old file as it was, is noted
    // among the rejected writes and, on a framed line, answered as failed.
    std::map<std::string, std::string> settings;
    std::string configFile;
    // The lines the host reaches the printer on: a pseudo-terminal, and a TCP
    // port when listen is given ("tcp:127.0.0.1:9100", see
    // ParseListenAddress). Both carry the same bytes to the same printer.
    // Like a real printer's network port the TCP port serves one host at a
    // time: another connection made meanwhile is reset at once; each
    // connection starts with no half-received frame or command. At least
    // one of the two is needed.
    bool pty = true;
    std::string listen;
};

}  // namespace morvane::virtualprinter
