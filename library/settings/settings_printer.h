#pragma once

#include <cstdint>

#include "tarvPPMorvane.h"
#include "transport/stream.h"

namespace morvane::settings {

// What loading and committing the settings need of the printer they
// configure: its line, its identity record, the two settings that go
// through the printer's own operations (which keep them for the text that
// follows) and how its family selects a code page. The printer object
// lives below the features; whoever pairs the two implements this.
class SettingsPrinter {
public:
    virtual ~SettingsPrinter() = default;

    // The line the settings commands go out on: the printer's own.
    virtual transport::Stream& Line() = 0;
    // The printer object's identity record, which the identity-flags step
    // of a load refreshes.
    virtual PrinterInfo& Identity() = 0;
    // ESC Z after discarding pending input; the 32-byte reply decoded into
    // Identity(). False when no reply came within 1000 ms or it was not an
    // identity.
    virtual bool RefreshIdentity() = 0;
    // ESC Z without discarding pending input first, the reply read and
    // dropped: 0 when it came within 1000 ms, else -6 or the line's code.
    virtual int AwaitIdentity() = 0;
    virtual int SetDensity(int percent) = 0;
    virtual int SetEuroCode(int code) = 0;
    // The command byte with which the printer's family selects a code page.
    virtual std::uint8_t CodepageSelect() const = 0;
};

}  // namespace morvane::settings
