#pragma once

#include "core/base_printer.h"

namespace morvane::printer {

// Models of the HX line: code pages through ESC u, WiFi/LAN/USB/Bluetooth
// interface settings.
class BasePrinterHX : public BasePrinter {
protected:
    using BasePrinter::BasePrinter;
};

using PrinterRQ8 = PrinterModel<BasePrinterHX, MORVANE_MODEL_RQ8>;
using PrinterHX41 = PrinterModel<BasePrinterHX, MORVANE_MODEL_HX41>;
using PrinterHX43 = PrinterModel<BasePrinterHX, MORVANE_MODEL_HX43>;
using PrinterHX44 = PrinterModel<BasePrinterHX, MORVANE_MODEL_HX44>;
using PrinterZL72 = PrinterModel<BasePrinterHX, MORVANE_MODEL_ZL72>;

// Behaves exactly as the HX-41.
class PrinterMQ23 : public PrinterHX41 {
public:
    using PrinterHX41::PrinterHX41;
};

}  // namespace morvane::printer
