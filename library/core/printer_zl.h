#pragma once

#include "core/base_printer.h"

namespace morvane::printer {

// Models of the ZL line: code pages through ESC t.
class BasePrinterZL : public BasePrinter {
public:
    // ESC t with the code page's position in the ZL table
    // (library/core/printer_families.cpp).
    int SetCodepage(int codepage) override;

protected:
    using BasePrinter::BasePrinter;
};

#define MORVANE_ZL_MODEL(ClassName)                                                                    \
    class ClassName : public BasePrinterZL {                                                           \
    public:                                                                                            \
        ClassName(transport::Stream* stream, const PrinterInfo& info) : BasePrinterZL(stream, info) {} \
    }

MORVANE_ZL_MODEL(PrinterZL11);
MORVANE_ZL_MODEL(PrinterZL12);
MORVANE_ZL_MODEL(PrinterZL13);
MORVANE_ZL_MODEL(PrinterZL31);
MORVANE_ZL_MODEL(PrinterZL71);
MORVANE_ZL_MODEL(PrinterMQ21);
MORVANE_ZL_MODEL(PrinterMQ22);

#undef MORVANE_ZL_MODEL

}  // namespace morvane::printer
