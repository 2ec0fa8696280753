#pragma once

#include "core/base_printer.h"

namespace morvane::printer {

// Models of the ZL line: code pages through ESC t.
class BasePrinterZL : public BasePrinter {
public:
    // ESC _, then the 1250 ms the printer needs after it
    // (library/settings/printer_settings.cpp). No load or commit uses it.
    virtual void SendEscUnderscore();

protected:
    using BasePrinter::BasePrinter;
};

using PrinterZL11 = PrinterModel<BasePrinterZL, MORVANE_MODEL_ZL11>;
using PrinterZL12 = PrinterModel<BasePrinterZL, MORVANE_MODEL_ZL12>;
using PrinterZL13 = PrinterModel<BasePrinterZL, MORVANE_MODEL_ZL13>;
using PrinterZL31 = PrinterModel<BasePrinterZL, MORVANE_MODEL_ZL31>;
using PrinterZL71 = PrinterModel<BasePrinterZL, MORVANE_MODEL_ZL71>;
using PrinterMQ21 = PrinterModel<BasePrinterZL, MORVANE_MODEL_MQ21>;
using PrinterMQ22 = PrinterModel<BasePrinterZL, MORVANE_MODEL_MQ22>;

}  // namespace morvane::printer
