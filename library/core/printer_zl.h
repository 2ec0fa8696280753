#pragma once

#include "core/base_printer.h"

namespace morvane::printer {

// Models of the ZL line: code pages through ESC t. A model's class
// overrides what its bytes change.
class BasePrinterZL : public BasePrinter {
protected:
    using BasePrinter::BasePrinter;
};

class PrinterZL11 : public BasePrinterZL {
public:
    PrinterZL11(transport::Stream* stream, const PrinterInfo& info) : BasePrinterZL(stream, info) {}
};

class PrinterZL12 : public BasePrinterZL {
public:
    PrinterZL12(transport::Stream* stream, const PrinterInfo& info) : BasePrinterZL(stream, info) {}
};

class PrinterZL13 : public BasePrinterZL {
public:
    PrinterZL13(transport::Stream* stream, const PrinterInfo& info) : BasePrinterZL(stream, info) {}
};

class PrinterZL31 : public BasePrinterZL {
public:
    PrinterZL31(transport::Stream* stream, const PrinterInfo& info) : BasePrinterZL(stream, info) {}
};

class PrinterZL71 : public BasePrinterZL {
public:
    PrinterZL71(transport::Stream* stream, const PrinterInfo& info) : BasePrinterZL(stream, info) {}
};

class PrinterMQ21 : public BasePrinterZL {
public:
    PrinterMQ21(transport::Stream* stream, const PrinterInfo& info) : BasePrinterZL(stream, info) {}
};

class PrinterMQ22 : public BasePrinterZL {
public:
    PrinterMQ22(transport::Stream* stream, const PrinterInfo& info) : BasePrinterZL(stream, info) {}
};

}  // namespace morvane::printer
