#include "core/printer_factory.h"

#include <new>

#include "core/model_table.h"
#include "core/printer_hx.h"
#include "core/printer_zl.h"

namespace morvane::printer {
namespace {

using Constructor = std::unique_ptr<BasePrinter> (*)(transport::Stream*, const PrinterInfo&);

template <typename Printer>
std::unique_ptr<BasePrinter> Make(transport::Stream* stream, const PrinterInfo& info) {
    return std::make_unique<Printer>(stream, info);
}

// Indexed by model index.
constexpr Constructor kConstructors[kModelCount] = {
    Make<PrinterMQ21>, Make<PrinterMQ22>, Make<PrinterMQ23>, Make<PrinterRQ8>,  Make<PrinterHX41>,
    Make<PrinterHX43>, Make<PrinterZL11>, Make<PrinterZL12>, Make<PrinterZL13>, Make<PrinterZL31>,
    Make<PrinterZL71>, Make<PrinterZL72>, Make<PrinterHX44>,
};

}  // namespace

std::unique_ptr<BasePrinter> CreatePrinter(int model, transport::Stream* stream, const PrinterInfo& info) {
    if (model < 0 || model >= kModelCount) return nullptr;
    try {
        return kConstructors[model](stream, info);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace morvane::printer
