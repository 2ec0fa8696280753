#include "barcode_painter.h"

#include <zint.h>

#include <algorithm>
#include <memory>
#include <string>

#include "character_painter.h"
#include "code_pages.h"

namespace morvane::virtualprinter {
namespace {

constexpr int kLinearQuietModules = 10;
constexpr int kQrQuietModules = 4;
constexpr int kPdf417QuietModules = 2;
constexpr int kPdf417RowModules = 3;  // a PDF417 row is three modules high
constexpr int kHriGap = 4;            // dots between the bars and their text
constexpr int kDefaultQrModule = 3;
constexpr int kMaxModule = 16;

// GS k function numbers: 0-6 with NUL-terminated data, 0x41-0x4A with a length.
int LinearSymbology(int m) {
    const int type = m >= 0x41 ? m - 0x41 : m;
    switch (type) {
        case 0:
            return BARCODE_UPCA;
        case 1:
            return BARCODE_UPCE;
        case 2:
            return BARCODE_EANX;
        case 3:
            return BARCODE_EANX;  // EAN-8: the digit count selects it
        case 4:
            return BARCODE_CODE39;
        case 5:
            return BARCODE_C25INTER;
        case 6:
            return BARCODE_CODABAR;
        case 7:
            return BARCODE_CODE93;
        case 8:
            return BARCODE_CODE128;
        case 9:
            return BARCODE_PDF417;
        default:
            return 0;
    }
}

// The data as the symbology wants it: Code 128 without the code set
// selectors the printer command carries ("{B", "{{" for a brace), Code 39
// without start and stop stars, Codabar with start and stop characters.
std::string PrepareData(int symbology, const std::vector<uint8_t>& bytes) {
    std::string data(bytes.begin(), bytes.end());
    if (symbology == BARCODE_CODE128) {
        std::string plain;
        char set = 'B';
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (data[i] == '{' && i + 1 < data.size()) {
                const char code = data[i + 1];
                if (code == '{') plain.push_back('{');
                if (code == 'A' || code == 'B' || code == 'C') set = code;
                ++i;  // a code set switch or function code: zint picks its own
                continue;
            }
            // Code set C carries two digits in each byte (0-99).
            const auto byte = static_cast<uint8_t>(data[i]);
            if (set == 'C' && byte <= 99) {
                plain.push_back(static_cast<char>('0' + byte / 10));
                plain.push_back(static_cast<char>('0' + byte % 10));
                continue;
            }
            plain.push_back(data[i]);
        }
        return plain;
    }
    if (symbology == BARCODE_CODE39) {
        while (!data.empty() && data.front() == '*') data.erase(data.begin());
        while (!data.empty() && data.back() == '*') data.pop_back();
        return data;
    }
    if (symbology == BARCODE_CODABAR) {
        auto isGuard = [](char c) { return (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd'); };
        if (data.empty() || !isGuard(data.front()) || !isGuard(data.back()) || data.size() < 2) data = "A" + data + "A";
        std::ranges::transform(data, data.begin(),
                               [](char c) { return c >= 'a' && c <= 'd' ? static_cast<char>(c - 32) : c; });
    }
    return data;
}

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

bool ModuleSet(const zint_symbol& symbol, int row, int column) {
    return ((symbol.encoded_data[row][column >> 3] >> (column & 7)) & 1) != 0;
}

Symbol Encode(int symbology, const std::string& data, int option1, int option2) {
    Symbol symbol(ZBarcode_Create());
    if (!symbol || data.empty()) return nullptr;
    symbol->symbology = symbology;
    symbol->input_mode = DATA_MODE;
    symbol->option_1 = option1;
    symbol->option_2 = option2;
    const int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                       static_cast<int>(data.size()));
    if (result >= ZINT_ERROR || symbol->width <= 0 || symbol->rows <= 0) return nullptr;
    return symbol;
}

// Largest module size up to `wanted` at which `modules` fit in maxWidth.
int FittingModule(int wanted, int modules, int maxWidth) {
    int module = std::clamp(wanted, 1, kMaxModule);
    while (module > 1 && modules * module > maxWidth) --module;
    return module;
}

// Matrix symbols: every row `rowDots` high, every module `module` wide.
Bitmap PaintMatrix(const zint_symbol& symbol, int module, int rowDots, int quiet) {
    Bitmap out((symbol.width + 2 * quiet) * module, symbol.rows * rowDots + 2 * quiet * module);
    for (int row = 0; row < symbol.rows; ++row) {
        for (int column = 0; column < symbol.width; ++column) {
            if (!ModuleSet(symbol, row, column)) continue;
            const int left = (quiet + column) * module;
            const int top = quiet * module + row * rowDots;
            for (int y = 0; y < rowDots; ++y) {
                for (int x = 0; x < module; ++x) out.Set(left + x, top + y);
            }
        }
    }
    return out;
}

Bitmap PaintText(const std::string& text, int width) {
    TextStyle style;
    const int cell = style.CellWidth();
    Bitmap line(width, style.CellHeight());
    const int textWidth = static_cast<int>(text.size()) * cell;
    int x = std::max(0, (width - textWidth) / 2);
    const CodePageTable& characters = CodePageCharacters(437);
    for (const char c : text) {
        const Bitmap glyph = CharacterPainter::Shared().Cell(characters[static_cast<uint8_t>(c)], style);
        for (int y = 0; y < glyph.height; ++y) {
            for (int gx = 0; gx < glyph.width; ++gx) {
                if (glyph.Black(gx, y)) line.Set(x + gx, y);
            }
        }
        x += cell;
    }
    return line;
}

void Blit(Bitmap& target, const Bitmap& source, int left, int top) {
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            if (source.Black(x, y)) target.Set(left + x, top + y);
        }
    }
}

Bitmap PaintLinear(const BarcodeRecord& record, int maxWidth) {
    const int symbology = LinearSymbology(record.type);
    if (symbology == 0) return {};
    if (symbology == BARCODE_PDF417) {
        const Symbol symbol = Encode(BARCODE_PDF417, PrepareData(symbology, record.data), -1, 0);
        if (!symbol) return {};
        const int module =
            FittingModule(record.settings.moduleWidth, symbol->width + 2 * kPdf417QuietModules, maxWidth);
        return PaintMatrix(*symbol, module, kPdf417RowModules * module, kPdf417QuietModules);
    }
    const std::string data = PrepareData(symbology, record.data);
    // EAN data of full length carries its check digit, which zint then checks
    // instead of taking eight digits as the start of an EAN-13.
    const bool withCheck = symbology == BARCODE_EANX && (data.size() == 8 || data.size() == 13);
    const Symbol symbol = Encode(withCheck ? BARCODE_EANX_CHK : symbology, data, -1, 0);
    if (!symbol) return {};
    const int module = FittingModule(record.settings.moduleWidth, symbol->width + 2 * kLinearQuietModules, maxWidth);
    const int barHeight = std::max(record.settings.height, 1);
    Bitmap bars = PaintMatrix(*symbol, module, std::max(barHeight / symbol->rows, 1), 0);
    // PaintMatrix without a quiet zone; the sides get it here.
    const int quiet = kLinearQuietModules * module;
    const std::string text(reinterpret_cast<const char*>(symbol->text));
    const bool above = (record.settings.hriPosition & 1) != 0 && !text.empty();
    const bool below = (record.settings.hriPosition & 2) != 0 && !text.empty();
    const int width = bars.width + 2 * quiet;
    const Bitmap hri = above || below ? PaintText(text, width) : Bitmap{};
    const int textBand = hri.height + kHriGap;
    Bitmap out(width, bars.height + (above ? textBand : 0) + (below ? textBand : 0));
    int top = 0;
    if (above) {
        Blit(out, hri, 0, 0);
        top = textBand;
    }
    Blit(out, bars, quiet, top);
    if (below) Blit(out, hri, 0, top + bars.height + kHriGap);
    return out;
}

// GS Q 02 p1 p2 p3 p4: p1 1 for the compact (truncated) form, p2 1 for
// three-dot modules instead of two, p3 the error correction level (0-8,
// 9 automatic), p4 the number of data columns (0 automatic).
Bitmap PaintPdf417(const BarcodeRecord& record, int maxWidth) {
    const auto p = [&](std::size_t i) { return i < record.parameters.size() ? record.parameters[i] : 0; };
    const int level = p(2) <= 8 ? p(2) : -1;
    const int columns = p(3) <= 30 ? p(3) : 0;
    const Symbol symbol = Encode(p(0) == 1 ? BARCODE_PDF417COMP : BARCODE_PDF417,
                                 std::string(record.data.begin(), record.data.end()), level, columns);
    if (!symbol) return {};
    const int module = FittingModule(p(1) == 1 ? 3 : 2, symbol->width + 2 * kPdf417QuietModules, maxWidth);
    return PaintMatrix(*symbol, module, kPdf417RowModules * module, kPdf417QuietModules);
}

// GS Q 06 q1 q2: q1 the module size in dots (0: three), q2 the error
// correction level 0-3 (L, M, Q, H; anything else M).
Bitmap PaintQr(const BarcodeRecord& record, int maxWidth) {
    const auto q = [&](std::size_t i) { return i < record.parameters.size() ? record.parameters[i] : 0; };
    const int level = q(1) <= 3 ? q(1) + 1 : 2;
    const Symbol symbol = Encode(BARCODE_QRCODE, std::string(record.data.begin(), record.data.end()), level, 0);
    if (!symbol) return {};
    const int module =
        FittingModule(q(0) == 0 ? kDefaultQrModule : q(0), symbol->width + 2 * kQrQuietModules, maxWidth);
    return PaintMatrix(*symbol, module, module, kQrQuietModules);
}

}  // namespace

Bitmap PaintBarcode(const BarcodeRecord& record, int maxWidth) {
    switch (record.kind) {
        case BarcodeRecord::Kind::kLinear:
            return PaintLinear(record, maxWidth);
        case BarcodeRecord::Kind::kPdf417:
            return PaintPdf417(record, maxWidth);
        case BarcodeRecord::Kind::kQrCode:
            return PaintQr(record, maxWidth);
    }
    return {};
}

}  // namespace morvane::virtualprinter
