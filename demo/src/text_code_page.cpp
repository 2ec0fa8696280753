#include "text_code_page.h"

#include <iconv.h>

#include <QSettings>
#include <algorithm>
#include <array>

namespace tarv {
namespace {

// The code pages of the printers' ESC t and ESC u tables.
constexpr std::array kPrinterPages = {437, 737,  775,  850,  852,  856,  857,  860, 862,
                                      866, 1250, 1251, 1252, 1253, 1254, 1255, 1257};

// The character each upper byte stands for, one byte at a time: in these
// pages a byte is a character, and iconv refuses the bytes that have none.
bool ReadUpperHalf(int number, QHash<char32_t, char>& characters) {
    const QByteArray name = "CP" + QByteArray::number(number);
    iconv_t converter = iconv_open("UTF-32LE", name.constData());
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    for (int byte = 0x80; byte < 0x100; ++byte) {
        char in = static_cast<char>(byte);
        unsigned char out[8] = {};
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        // Some converters (1255) hold a letter back in case a combining mark
        // follows; the second call lets it out.
        if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
            iconv(converter, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || outLeft != 4)
            continue;
        const char32_t character = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
        // The first byte of a character wins, as the printer's own table lists it.
        if (!characters.contains(character)) characters.insert(character, static_cast<char>(byte));
    }
    iconv_close(converter);
    return true;
}

}  // namespace

std::optional<TextCodePage> TextCodePage::Open(int number) {
    if (std::find(kPrinterPages.begin(), kPrinterPages.end(), number) == kPrinterPages.end()) return std::nullopt;
    TextCodePage page;
    page.number_ = number;
    if (!ReadUpperHalf(number, page.upper_)) return std::nullopt;
    return page;
}

TextCodePage TextCodePage::Configured() {
    bool isNumber = false;
    const int number = QSettings().value(QStringLiteral("Printer/CodePage")).toString().trimmed().toInt(&isNumber);
    if (isNumber)
        if (auto page = Open(number)) return *page;
    return Default();
}

TextCodePage TextCodePage::Default() {
    if (auto page = Open(kDefault)) return *page;
    // Without the converter only ASCII gets through; the rest prints as "?".
    TextCodePage asciiOnly;
    asciiOnly.number_ = kDefault;
    return asciiOnly;
}

QByteArray TextCodePage::Encode(const QString& text) const {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const char32_t character : text.toUcs4()) {
        if (character < 0x80)
            bytes += static_cast<char>(character);
        else
            bytes += upper_.value(character, '?');
    }
    return bytes;
}

}  // namespace tarv
