// The demo's printer component: the port settings, a connected flag, and
// one library export per operation, its result turned into yes or no. It
// shows no message of its own; the window decides what to show.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "printer_library.h"
#include "text_code_page.h"

namespace tarv {

// The text of a multi-line text box as typed: it reaches the printer as one
// string with its lines separated by CR LF and nothing added at the end.
struct TextBoxText {
    QString text;
};

class TtarvPPMorvane {
public:
    explicit TtarvPPMorvane(const PrinterExports& exports);
    TtarvPPMorvane(const PrinterExports& exports, const QByteArray& portName, std::int32_t portNumber,
                   std::int32_t portSpeed, bool portHWD);
    // Always closes the library's connection, whatever state it is in.
    ~TtarvPPMorvane();
    TtarvPPMorvane(const TtarvPPMorvane&) = delete;
    TtarvPPMorvane& operator=(const TtarvPPMorvane&) = delete;

    QByteArray PortName() const { return FPortName; }
    void SetPortName(const QByteArray& value) { FPortName = value; }
    std::int32_t PortNumber() const { return FPortNumber; }
    void SetPortNumber(std::int32_t value) { FPortNumber = value; }
    std::int32_t PortSpeed() const { return FPortSpeed; }
    void SetPortSpeed(std::int32_t value) { FPortSpeed = value; }
    bool PortHWD() const { return FPortHWD; }
    void SetPortHWD(bool value) { FPortHWD = value; }
    bool Connected() const { return FConnected; }
    // The code page printed text and barcode data are sent in; the printer
    // must be set to the same page.
    const TextCodePage& CodePage() const { return codePage_; }
    void SetCodePage(const TextCodePage& page) { codePage_ = page; }
    // Text as the printer receives it: one byte a character in the code page.
    QByteArray PrinterText(const QString& text) const { return codePage_.Encode(text); }

    bool Connect();
    bool Disconnect();
    // "UNKNOW" while disconnected; the model's name, or empty for a code
    // that has none.
    QString GetPrinterModel() const;
    // An empty name clears the printer's logo.
    bool SetPrinterLogo(const QString& fileName);
    bool SetPrinterIntensity(std::int32_t intensity);
    bool SetPrinterBarcode(std::int32_t align, std::int32_t scale, std::int32_t textPos, std::int32_t height);
    // The printer's raw sensor value; 0 while disconnected.
    std::int32_t PrintSensors();
    bool PrintLine(const QString& line);
    // The items, each followed by CR LF, as one tagged text.
    bool PrintText(const QStringList& text);
    bool PrintText(const TextBoxText& text);
    bool PrintDelimiter(const QString& delimiter, std::int32_t font);
    bool PrintImage(const QString& fileName, std::int32_t align);
    // `len` goes to the library as given.
    bool PrintBarcode(std::int32_t barcodeType, const QString& data, std::int32_t len);
    bool PrintLogo();
    bool PrinterFeed(std::int32_t lines);
    bool PrinterCut();

    // The model names by the code the library reports.
    static QString ModelName(std::int32_t code);

private:
    bool PrintTextBlock(const QString& line, const QString& wholeText);

    PrinterExports exports_;
    TextCodePage codePage_;
    QByteArray FPortName;
    std::int32_t FPortNumber = 0;
    std::int32_t FPortSpeed = 0;
    bool FPortHWD = false;
    bool FConnected = false;
};

// A file name for the library: the locale's encoding, as the file system
// names it.
QByteArray ToLibraryFileName(const QString& fileName);

}  // namespace tarv
