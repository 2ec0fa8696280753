// The public header compiles as C++ with all warnings and gives C linkage.
#include <cstddef>
#include <type_traits>

#include "tarvPPMorvane.h"

static_assert(std::is_standard_layout_v<PrinterInfo>);
static_assert(alignof(PrinterInfo) == 1);

int main() {
    const PrinterInfo info{};
    return sizeof info == 92 && offsetof(PrinterInfo, capabilityFlags) == 52 ? info.model : 1;
}
