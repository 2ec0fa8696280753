#pragma once

#include "core/base_printer.h"

namespace morvane::printer {

// Models of the HX line: code pages through ESC u, WiFi/LAN/USB/Bluetooth
// interface settings. A model's class overrides what its bytes change.
class BasePrinterHX : public BasePrinter {
protected:
    using BasePrinter::BasePrinter;
};

class PrinterRQ8 : public BasePrinterHX {
public:
    PrinterRQ8(transport::Stream* stream, const PrinterInfo& info) : BasePrinterHX(stream, info) {}
};

class PrinterHX41 : public BasePrinterHX {
public:
    PrinterHX41(transport::Stream* stream, const PrinterInfo& info) : BasePrinterHX(stream, info) {}
};

// Behaves exactly as the HX-41.
class PrinterMQ23 : public PrinterHX41 {
public:
    using PrinterHX41::PrinterHX41;
};

class PrinterHX43 : public BasePrinterHX {
public:
    PrinterHX43(transport::Stream* stream, const PrinterInfo& info) : BasePrinterHX(stream, info) {}
};

class PrinterHX44 : public BasePrinterHX {
public:
    PrinterHX44(transport::Stream* stream, const PrinterInfo& info) : BasePrinterHX(stream, info) {}
};

class PrinterZL72 : public BasePrinterHX {
public:
    PrinterZL72(transport::Stream* stream, const PrinterInfo& info) : BasePrinterHX(stream, info) {}
};

}  // namespace morvane::printer
