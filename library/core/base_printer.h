#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "settings/settings_table.h"
#include "tarvPPMorvane.h"
#include "transport/stream.h"

namespace morvane::printer {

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
// its virtual operations. It keeps the stream, the identity of the
// connected printer, the text style in force, one command buffer and the
// settings table. Model classes override where their bytes differ.
class BasePrinter {
public:
    static constexpr int kSendBufferSize = 50000;

    virtual ~BasePrinter();
    BasePrinter(const BasePrinter&) = delete;
    BasePrinter& operator=(const BasePrinter&) = delete;

    // -- paper and code pages (slots 0-1): library/print/paper.cpp
    virtual int SetEuroCode(int code);
    virtual void Initialize(io::Stream* stream, const PrinterInfo& info);
    virtual int GetFontCellSize(int height) const;
    static bool IsBreakChar(std::uint8_t c);
    virtual std::uint8_t* EmitFeed(std::uint8_t* at) const;
    virtual std::uint8_t* EmitPrintMode(std::uint8_t* at) const;
    virtual std::uint8_t* EmitItalic(std::uint8_t* at) const;
    virtual std::uint8_t* EmitReverse(std::uint8_t* at) const;
    virtual std::uint8_t* EmitRotation(std::uint8_t* at) const;
    virtual int FormatDensity(std::uint8_t* out) const;
    virtual std::uint8_t* EmitDensity(std::uint8_t* at) const;
    virtual int GetPrinterSensors();
    virtual int PrintSelfTest();
    // -- tagged text (slots 17-18): library/print/text_layout.cpp
    // -- raster images (slots 19-20): library/print/raster_image.cpp
    // -- logo (slots 21-23): library/print/logo.cpp
    // -- density and feed (slots 24-25): library/print/paper.cpp
    // -- barcodes (slots 26-29): library/print/barcodes.cpp
    // -- paper and text metrics (slots 30-36): library/print/paper.cpp
    virtual int GetPaperWidth() const;
    virtual int GetPrinterModel() const;
    virtual int GetPrinterInfo(PrinterInfo* out) const;
    virtual void BeginConnection(int lineSpeed);

    // Cell width and height of a font value, rotation not applied; 0 for a
    // font outside 0-7.
    static int FontCellWidth(int font);
    static int FontCellHeight(int font);

    io::Stream* Stream() const { return stream_; }
    const PrinterInfo& Info() const { return info_; }
    settings::SettingsTable& Settings() { return settings_; }
    bool SettingsLoaded() const { return settingsLoaded_; }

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

protected:
    BasePrinter(io::Stream* stream, const PrinterInfo& info);

    // Discards pending input and writes the bytes: 0 or a negative code.
    int Send(const std::uint8_t* bytes, int n);
    template <std::size_t N>
    int Send(const std::uint8_t (&bytes)[N]) {
        return Send(bytes, static_cast<int>(N));
    }
    // ESC @ then GS L 0 0, results not checked.
    void ResetPrinter();

    io::Stream* stream_ = nullptr;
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
    std::unique_ptr<std::uint8_t[]> sendBuffer_;
    bool settingsLoaded_ = false;
    settings::SettingsTable settings_;
};

}  // namespace morvane::printer
