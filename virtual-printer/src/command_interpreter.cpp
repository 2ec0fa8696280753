/*
 * Splits a byte stream into print data and ESC/GS commands. Feed appends new bytes to pending_ and
 * scans them. It hands each run of plain bytes to OnPrintData and each measured command to
 * Execute. Execute sends three ESC codes to their own handler calls and every other command to
 * OnCommand. Bytes from a command still incomplete at the end stay in pending_ for the next Feed.
 */
#include "command_interpreter.h"

#include "escpos_commands.h"

namespace morvane::virtualprinter {
namespace {

constexpr uint8_t kNul = 0x00;

}  // namespace

void CommandInterpreter::Execute(std::span<const uint8_t> command) {
    if (command[0] == kEsc) {
        switch (command[1]) {
            case 'Z':
                handler_.OnIdentityRequest();
                return;
            case 'v':
                handler_.OnSensorRequest();
                return;
            case '.':
                handler_.OnSelfTest();
                return;
            default:
                break;
        }
    }
    handler_.OnCommand(command);
}

void CommandInterpreter::Feed(std::span<const uint8_t> bytes) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    const std::span<const uint8_t> all(pending_);
    std::size_t pos = 0;
    std::size_t dataStart = 0;  // start of the run of print data before pos
    auto flushData = [&] {
        if (pos > dataStart) handler_.OnPrintData(all.subspan(dataStart, pos - dataStart));
    };
    while (pos < all.size()) {
        const uint8_t byte = all[pos];
        if (byte != kEsc && byte != kGs) {
            if (byte == kNul) {
                // NUL is ignored by the printer (the host's protocol probe sends some).
                flushData();
                // A NUL ends the current data run and is left out of the next one.
                dataStart = pos + 1;
            }
            ++pos;
            continue;
        }
        // MeasureCommand sees everything from pos to the end, so it can tell a command still
        // missing bytes from a complete one.
        const CommandExtent extent = MeasureCommand(all.subspan(pos), logoFormat_, paren_);
        if (extent.kind == CommandExtent::Kind::kIncomplete) break;  // wait for the rest
        flushData();
        if (extent.kind == CommandExtent::Kind::kUnknown) {
            // An unknown command is still skipped by its measured length, and its bytes never
            // reach OnPrintData.
            handler_.OnUnknownCommand(byte, all[pos + 1]);
        } else {
            Execute(all.subspan(pos, extent.length));
        }
        pos += extent.length;
        dataStart = pos;
    }
    flushData();
    // Only bytes before pos are dropped. When the loop broke on an incomplete command, that
    // command's start becomes the front of pending_.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
}

}  // namespace morvane::virtualprinter
