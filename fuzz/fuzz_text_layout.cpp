// Tagged text layout on arbitrary input. The first bytes choose the model,
// the font, the rotation and the style the call starts from; the rest is
// the text. The printer line accepts everything and checks that no write
// is larger than the send buffer.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base_printer.h"
#include "core/model_table.h"
#include "core/printer_factory.h"

namespace {

using morvane::printer::BasePrinter;

class AcceptingStream final : public morvane::transport::Stream {
public:
    int Available() override { return 0; }
    int Read(std::uint8_t*, int) override { return 0; }
    int Write(const std::uint8_t* buffer, int n) override {
        if (n < 0 || n > BasePrinter::kSendBufferSize) __builtin_trap();
        // Touch every byte so the sanitizer sees any read beyond a buffer.
        for (int i = 0; i < n; ++i) checksum_ += buffer[i];
        return n;
    }
    int Flush() override { return 0; }
    int PurgeInput() override { return 0; }

private:
    unsigned checksum_ = 0;
};

int Printf(BasePrinter& printer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = printer.PrintTextf(format, args);
    va_end(args);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int model = data[0] % morvane::printer::kModelCount;
    const int font = data[1] % 9;  // 8 has no cell: lines never fill by width
    const int rotation = data[2] % 3;
    const int style = (data[2] >> 2) & 0x0F;
    const bool formatted = (data[2] & 0x40) != 0;

    PrinterInfo info{};
    info.model = model;
    info.paperWidth = morvane::printer::Model(model).paperWidth;
    static AcceptingStream line;
    auto printer = morvane::printer::CreatePrinter(model, &line, info);
    if (!printer) return 0;
    printer->set_font(font);
    printer->set_rotation(rotation);
    printer->set_style(style);

    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    const int result = formatted ? Printf(*printer, "%s", text.c_str()) : printer->PrintText(text.c_str());
    if (result != 0) __builtin_trap();
    // Everything but the density is the caller's again.
    if (printer->font() != font || printer->rotation() != rotation || printer->style() != style ||
        printer->alignment() != 0 || printer->wordWrap())
        __builtin_trap();
    return 0;
}
