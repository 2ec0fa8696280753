// Print density: the percentage the printer object keeps and the density
// step the printer is sent for it.

#include "core/base_printer.h"
#include "core/printer_commands.h"

namespace morvane::printer {

int BasePrinter::FormatDensity(std::uint8_t* out) const {
    std::uint8_t step = 0;
    if (density_ >= 135)
        step = 5;
    else if (density_ >= 110)
        step = 4;
    else if (density_ >= 95)
        step = 3;
    else if (density_ >= 85)
        step = 2;
    else if (density_ >= 75)
        step = 1;
    out[0] = command::kEsc;
    out[1] = command::kDensity;
    out[2] = step;
    return 3;
}

std::uint8_t* BasePrinter::EmitDensity(std::uint8_t* at) const { return at + FormatDensity(at); }

int BasePrinter::SetDensity(int percent) {
    density_ = percent;  // kept even when the write fails: the text printer sends it again
    const int n = FormatDensity(sendBuffer_.get());
    return Send(sendBuffer_.get(), n);
}

}  // namespace morvane::printer
