/*
 * Connection-level operations of the printer object: construction only stores the stream and
 * identity and allocates the command buffer, while Initialize restores the default text state and
 * resets the printer.
 */
#include "core/base_printer.h"

#include <cstring>

#include "core/model_table.h"
#include "core/printer_commands.h"
#include "transport/result_codes.h"
#include "transport/stream_helpers.h"

namespace morvane::printer {

BasePrinter::BasePrinter(transport::Stream* stream, const PrinterInfo& info)
    : stream_(stream), info_(info), sendBuffer_(new std::uint8_t[kSendBufferSize]) {}

BasePrinter::~BasePrinter() = default;

const ModelTraits& BasePrinter::Traits() const { return Model(info_.model); }

int BasePrinter::Send(const std::uint8_t* bytes, int n) { return transport::SendCommand(*stream_, bytes, n); }

void BasePrinter::ResetPrinter() {
    // The reset returns the printer to its own default code page, so the one selected earlier is
    // no longer known.
    codepage_ = 0;
    Send(command::kReset);
    Send(command::kLeftMarginZero);
}

void BasePrinter::Initialize(transport::Stream* stream, const PrinterInfo& info) {
    info_ = info;
    stream_ = stream;
    alignment_ = 0;
    font_ = 4;
    style_ = 0;
    rotation_ = kRotationNone;
    density_ = 100;
    wordWrap_ = false;
    ResetPrinter();
}

void BasePrinter::BeginConnection() { ResetPrinter(); }

int BasePrinter::GetPaperWidth() const { return info_.paperWidth; }

int BasePrinter::GetPrinterModel() const { return info_.model; }

int BasePrinter::GetPrinterInfo(PrinterInfo* out) const {
    if (out == nullptr) return kInvalidArgument;
    // A byte copy of the whole record, so PrinterInfo has to stay trivially copyable.
    std::memcpy(out, &info_, sizeof info_);
    return kOk;
}

}  // namespace morvane::printer
