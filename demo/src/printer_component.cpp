#include "printer_component.h"

#include <QFile>
#include <array>

namespace tarv {
namespace {

// The component keeps its own table, which stops at code 11.
constexpr std::array<const char*, 12> kModelNames{"MQ-21", "MQ-22", "MQ-23", "RQ-8",  "HX-41", "HX-43",
                                                  "ZL-11", "ZL-12", "ZL-13", "ZL-31", "ZL-71", "VB5800"};
const char* const kResetTag = "{==}";
// The most data any barcode type takes; the library refuses longer lengths.
constexpr std::int32_t kLongestBarcode = 65535;

}  // namespace

QByteArray ToLibraryFileName(const QString& fileName) { return QFile::encodeName(fileName); }

TtarvPPMorvane::TtarvPPMorvane(const PrinterExports& exports) : exports_(exports), codePage_(TextCodePage::Default()) {}

TtarvPPMorvane::TtarvPPMorvane(const PrinterExports& exports, const QByteArray& portName, std::int32_t portNumber,
                               std::int32_t portSpeed, bool portHWD)
    : exports_(exports),
      codePage_(TextCodePage::Default()),
      FPortName(portName),
      FPortNumber(portNumber),
      FPortSpeed(portSpeed),
      FPortHWD(portHWD) {}

TtarvPPMorvane::~TtarvPPMorvane() {
    try {
        exports_.PrnClose();
    } catch (...) {
        // Nothing may stop the window from closing.
    }
}

QString TtarvPPMorvane::ModelName(std::int32_t code) {
    if (code < 0 || code >= static_cast<std::int32_t>(kModelNames.size())) return {};
    return QString::fromLatin1(kModelNames[static_cast<std::size_t>(code)]);
}

bool TtarvPPMorvane::Connect() {
    if (FPortName.isEmpty() || FPortNumber == 0 || FPortSpeed == 0) return false;
    if (exports_.PrnOpen(FPortNumber, FPortSpeed, FPortHWD ? 1 : 0) != 0) return false;
    FConnected = true;
    return true;
}

bool TtarvPPMorvane::Disconnect() {
    if (exports_.PrnClose() != 0) return false;
    FConnected = false;
    return true;
}

QString TtarvPPMorvane::GetPrinterModel() const {
    if (!FConnected) return QStringLiteral("UNKNOW");
    return ModelName(exports_.PrnGetPrinterModel());
}

bool TtarvPPMorvane::SetPrinterLogo(const QString& fileName) {
    if (!FConnected) return false;
    if (fileName.isEmpty()) return exports_.quil_SetLogo(nullptr) == 0;
    const QByteArray name = ToLibraryFileName(fileName);
    return exports_.quil_SetLogo(name.constData()) == 0;
}

bool TtarvPPMorvane::SetPrinterIntensity(std::int32_t intensity) {
    return FConnected && exports_.PrnDensity(intensity) == 0;
}

bool TtarvPPMorvane::SetPrinterBarcode(std::int32_t align, std::int32_t scale, std::int32_t textPos,
                                       std::int32_t height) {
    return FConnected && exports_.PrnBarcodeSettings(align, scale, textPos, height) == 0;
}

std::int32_t TtarvPPMorvane::PrintSensors() { return FConnected ? exports_.PrnSensors() : 0; }

bool TtarvPPMorvane::PrintLine(const QString& line) {
    // An empty line has no list behind it: it sends an empty text between
    // the two resets, as an empty list does.
    return PrintTextBlock(line, QString());
}

bool TtarvPPMorvane::PrintText(const QStringList& text) {
    QString whole;
    for (const QString& item : text) whole += item + QStringLiteral("\r\n");
    return PrintTextBlock(QString(), whole);
}

bool TtarvPPMorvane::PrintText(const TextBoxText& text) {
    QString whole = text.text;
    whole.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    whole.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return PrintTextBlock(QString(), whole);
}

bool TtarvPPMorvane::PrintTextBlock(const QString& line, const QString& wholeText) {
    if (!FConnected) return false;
    // Each block starts and ends at the default attributes, whatever it set.
    const QString items[] = {QString::fromLatin1(kResetTag), line.isEmpty() ? wholeText : line,
                             QString::fromLatin1(kResetTag)};
    for (const QString& item : items) {
        const QByteArray bytes = PrinterText(item);
        if (exports_.PrnText(bytes.constData()) != 0) return false;
    }
    return true;
}

bool TtarvPPMorvane::PrintDelimiter(const QString& delimiter, std::int32_t font) {
    // Without a character there is nothing to draw a line of.
    if (!FConnected || delimiter.isEmpty()) return false;
    return exports_.PrnDelimiter(static_cast<std::int32_t>(delimiter.at(0).unicode()), font) == 0;
}

bool TtarvPPMorvane::PrintImage(const QString& fileName, std::int32_t align) {
    if (!FConnected || fileName.isEmpty()) return false;
    const QByteArray name = ToLibraryFileName(fileName);
    return exports_.PrnImage(name.constData(), align) == 0;
}

bool TtarvPPMorvane::PrintBarcode(std::int32_t barcodeType, const QString& data, std::int32_t len) {
    if (!FConnected) return false;
    QByteArray bytes = PrinterText(data);
    // A length longer than the converted bytes (a character outside the
    // Basic Multilingual Plane is two UTF-16 units but one "?"): zeros
    // after the data keep the library's read inside this buffer.
    if (len > bytes.size() && len <= kLongestBarcode) bytes.append(QByteArray(len - bytes.size(), '\0'));
    return exports_.PrnBarcode(barcodeType, bytes.constData(), len) == 0;
}

bool TtarvPPMorvane::PrintLogo() { return FConnected && exports_.quil_PrintLogo() == 0; }

bool TtarvPPMorvane::PrinterFeed(std::int32_t lines) { return FConnected && exports_.PrnPaperFeed(lines) == 0; }

bool TtarvPPMorvane::PrinterCut() { return FConnected && exports_.PrnPaperCut() == 0; }

}  // namespace tarv
