#include "command_interpreter.h"

namespace morvane::virtualprinter {
namespace {

constexpr uint8_t kNul = 0x00;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kGs = 0x1D;

// Total length, prefix included, of the commands recognised after ESC and GS.
int EscCommandLength(uint8_t code) {
  switch (code) {
    case 'Z':  // identity request
    case 'v':  // sensor status
    case '.':  // self-test
    case '@':  // initialise
      return 2;
    case 'X':  // ESC X n
    case '#':  // ESC # n
      return 3;
    default:
      return -1;
  }
}

int GsCommandLength(uint8_t code) {
  return code == 'L' ? 4 : -1;  // GS L nL nH: left margin
}

}  // namespace

int CommandInterpreter::CommandLength(std::span<const uint8_t> bytes) const {
  if (bytes[0] != kEsc && bytes[0] != kGs) return -1;
  if (bytes.size() < 2) return 0;
  const int length = bytes[0] == kEsc ? EscCommandLength(bytes[1]) : GsCommandLength(bytes[1]);
  if (length > 0 && bytes.size() < static_cast<std::size_t>(length)) return 0;
  return length;
}

void CommandInterpreter::Execute(std::span<const uint8_t> command) {
  if (command[0] != kEsc) return;  // GS L: margins do not matter yet
  switch (command[1]) {
    case 'Z':
      handler_.OnIdentityRequest();
      break;
    case 'v':
      handler_.OnSensorRequest();
      break;
    case '.':
      handler_.OnSelfTest();
      break;
    default:  // ESC @, ESC X n, ESC # n: accepted, nothing to show for them yet
      break;
  }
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
    const int length = CommandLength(all.subspan(pos));
    if (length == 0) break;  // incomplete command: wait for more bytes
    if (length < 0) {
      if (all[pos] == kNul) {
        // NUL is ignored by the printer (the host's protocol probe sends some).
        flushData();
        dataStart = pos + 1;
      }
      ++pos;
      continue;
    }
    flushData();
    Execute(all.subspan(pos, static_cast<std::size_t>(length)));
    pos += static_cast<std::size_t>(length);
    dataStart = pos;
  }
  flushData();
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
}

}  // namespace morvane::virtualprinter
