#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <memory>

#include "tarvPPMorvane.h"
#include "transport/stream.h"

namespace morvane::printer {

struct ModelTraits;

// Text style bits.
inline constexpr int kStyleBold = 1;
inline constexpr int kStyleItalic = 2;
inline constexpr int kStyleUnderline = 4;
inline constexpr int kStyleReverse = 8;

// Rotation values.
inline constexpr int kRotationNone = 0;
inline constexpr int kRotation90 = 1;
inline constexpr int kRotationUpsideDown = 2;

// The printer object of one connection: every printer feature is one of
// its operations, each defined in the file of its feature (named beside
// it). It keeps the stream, the identity of the connected printer, the
// text style in force and one command buffer. Models differ only in data:
// the model table's row for the connected model (Traits()) says how.
class BasePrinter final {
public:
    static constexpr int kSendBufferSize = 50000;

    // Builds the object over the stream; nothing is sent (see Initialize).
    BasePrinter(transport::Stream* stream, const PrinterInfo& info);
    ~BasePrinter();
    BasePrinter(const BasePrinter&) = delete;
    BasePrinter& operator=(const BasePrinter&) = delete;

    // -- the object and its connection: library/core/base_printer.cpp
    // Puts the object in its starting state over the stream and resets the
    // printer (ESC @, GS L 0 0). Construction sends nothing: whoever builds
    // the object calls this once it is in place.
    void Initialize(transport::Stream* stream, const PrinterInfo& info);
    // Start of a connection: the printer is reset again.
    void BeginConnection();
    int GetPaperWidth() const;
    int GetPrinterModel() const;
    int GetPrinterInfo(PrinterInfo* out) const;

    // -- status: library/print/printer_status.cpp
    // The sensor byte (ESC v), sign-extended; -6 without an answer.
    int GetPrinterSensors();
    // Asks for the sensor byte and waits up to limitMs for it. The printer
    // answers once it has processed everything sent before the question.
    // 0 with the byte in sensor, or the failing step's code (-6 no answer).
    int ReadSensorByte(int limitMs, std::uint8_t& sensor);
    int PrintSelfTest();

    // -- code pages: library/print/code_page_select.cpp
    // Selects a code page by its number through the model family's table
    // (the model table's FamilyTraits): 0, -6,
    // -7 for a number the family has no position for (nothing sent).
    int SetCodepage(int codepage);
    // ESC # on the models that have a euro position: 0, -6, -7 elsewhere,
    // -9 for a code outside 0-255.
    int SetEuroCode(int code);

    // -- text style and font cells: library/print/text_style.cpp
    int GetFontCellSize(int height) const;
    static bool IsBreakChar(std::uint8_t c);
    std::uint8_t* EmitFeed(std::uint8_t* at) const;
    std::uint8_t* EmitPrintMode(std::uint8_t* at) const;
    std::uint8_t* EmitItalic(std::uint8_t* at) const;
    std::uint8_t* EmitReverse(std::uint8_t* at) const;
    std::uint8_t* EmitRotation(std::uint8_t* at) const;
    // Cell width and height of a font value, rotation not applied; 0 for a
    // font outside 0-7.
    static int FontCellWidth(int font);
    static int FontCellHeight(int font);

    // -- density: library/print/density.cpp
    // Stores the percentage and sends its density step: 0 or the stream's code.
    int SetDensity(int percent);
    int FormatDensity(std::uint8_t* out) const;
    std::uint8_t* EmitDensity(std::uint8_t* at) const;

    // -- tagged text: library/print/text_layout.cpp
    // Lays out and prints a tagged text; 0, -9 for a null text, or the code
    // of the first write that failed (nothing more is sent after it).
    int PrintText(const char* text);
    // Formats (printf rules, cut to 49999 characters) and prints the result.
    int PrintTextf(const char* format, std::va_list args);
    // Prints a tagged UTF-8 text in a code page of the model that holds its
    // characters (library/print/utf8_text.cpp): selects it when another is
    // in force, and prints characters no code page holds as '?'. -9 for a
    // null text or one that is not UTF-8 (nothing sent).
    int PrintTextUtf8(const char* text);
    friend class TextLayout;  // the per-call layout works on the text state

    // -- raster images: library/print/raster_image.cpp
    // Run-length code of the raster command: a byte 11xxxxxx is a count and
    // the byte after it stands that many times (a lone byte of C0 or above
    // is sent as the count 1 and itself). Writes at most 2 x n bytes to
    // destination; returns the count written.
    static int CompressRle(const std::uint8_t* source, std::uint8_t* destination, int n);
    // Prints w x h pixel bytes (below 128 a dot) in bands of 24 rows,
    // placed by alignment (0 left, 1 centre, 2 right, else left). Packs
    // the buffer in place: it holds the packed raster afterwards. 0; -9
    // null buffer or a size the raster command cannot carry; -8 no memory;
    // the code of the first write that failed (nothing more is sent).
    int PrintImage(std::uint8_t* buffer, int width, int height, int alignment);

    // -- logo: library/print/logo.cpp
    // Downloads w x h pixel bytes (below 128 a dot) as the logo in rows,
    // the leftmost pixel of a byte in its most or least significant bit. A
    // null buffer stores the blank logo. 0; -9 size out of range; -8 no
    // memory; -6 or the stream's code when a write fails.
    int DefineBitImage(const std::uint8_t* buffer, int width, int height, bool msbFirst);
    // Downloads the logo in the model's format; null clears it.
    int SetLogo(const std::uint8_t* buffer, int width, int height);
    // Prints the stored logo in GS / mode 0-3; -9 for any other mode.
    int PrintLogo(int mode);

    // -- barcodes: library/print/barcodes.cpp
    // Stores alignment (0-2), module width, HRI position (0-3) and bar
    // height for the linear barcodes that follow: 0, or -9 with the settings
    // in force kept when a value is outside 0-255.
    int SetBarcodePrintSettings(int alignment, int scale, int hriPosition, int height);
    // Linear barcode (type 0-8) or PDF417 (type 9) through GS k: 0, -6, -9.
    int PrintBarcode(int type, const std::uint8_t* data, int length);
    // Two-dimensional symbols through GS Q: 0, -6, -7 on models without
    // them, -9 for bad parameters or a length the command cannot carry.
    int PrintBarcodePDF417(int p1, int p2, int p3, int p4, const std::uint8_t* data, int length);
    int PrintBarcodeQRCode(int q1, int q2, const std::uint8_t* data, int length);

    // -- paper and text metrics: library/print/paper.cpp
    // Cuts the paper, or feeds it to the tear-off edge, as the model does
    // it: 0, -6, or the feed's result.
    int CutPaper();
    // ESC J in steps of at most 255 dots: 0, -6, -9 for a negative distance.
    int FeedPaper(int dots);
    // A line of one character across the paper in a font: 0, -6, -9 for a
    // font outside 0-7 (nothing sent). The current font is kept.
    int PrintDelimiter(int character, int font);
    // Cell size of a font with no rotation; 0 for a font outside 0-7.
    int GetPrinterCharWidth(int font);
    int GetPrinterCharHeight(int font);
    // Width of a plain text in a font; a null text is empty.
    int GetTextWidth(const char* text, int font);

    transport::Stream* Stream() const { return stream_; }
    // Puts another stream in place of the one the printer writes to and
    // returns the one it replaces (a job may be gathered before it is sent).
    transport::Stream* ExchangeStream(transport::Stream* stream) {
        transport::Stream* previous = stream_;
        stream_ = stream;
        return previous;
    }
    // The code page selected through SetCodepage; 0 when not known (after
    // a reset the printer is in its own default).
    int codepage() const { return codepage_; }
    const PrinterInfo& Info() const { return info_; }
    // The identity record for whoever refreshes it from the printer (a
    // settings load does).
    PrinterInfo& Identity() { return info_; }
    // The model table's entry for the connected model.
    const ModelTraits& Traits() const;

    int alignment() const { return alignment_; }
    int font() const { return font_; }
    int style() const { return style_; }
    int rotation() const { return rotation_; }
    int density() const { return density_; }
    bool wordWrap() const { return wordWrap_; }
    void set_font(int font) { font_ = font; }
    void set_style(int style) { style_ = style; }
    void set_rotation(int rotation) { rotation_ = rotation; }
    void set_density(int density) { density_ = density; }

private:
    // Discards pending input and writes the bytes: 0 or a negative code.
    int Send(const std::uint8_t* bytes, int n);
    template <std::size_t N>
    int Send(const std::uint8_t (&bytes)[N]) {
        return Send(bytes, static_cast<int>(N));
    }
    // ESC @ then GS L 0 0, results not checked.
    void ResetPrinter();

    transport::Stream* stream_ = nullptr;
    PrinterInfo info_{};
    // Values of the barcode settings; start at values a printer accepts
    // (left, module width 3, no text, height 126).
    std::array<int, 4> barcodeSettings_{0, 3, 0, 126};
    int alignment_ = 0;
    int font_ = 4;
    int style_ = 0;
    int rotation_ = 0;
    int density_ = 100;
    bool wordWrap_ = false;
    int codepage_ = 0;
    std::unique_ptr<std::uint8_t[]> sendBuffer_;
};

}  // namespace morvane::printer
