// The 8-bit code page that printed text travels in. The printer draws each
// byte with the glyph its own code page gives it, so the demo must send the
// bytes of the page the printer was set to ("Print:CodePage"), not the
// locale's encoding: UTF-8 would print two or three glyphs a letter.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace tarv {

class TextCodePage {
public:
    // The page of the Latin-script Central European systems the demo's own
    // texts come from.
    static constexpr int kDefault = 1250;

    // One of the 8-bit pages a Morvane printer holds (437, 850, 852, ...,
    // 1250-1257); nothing for any other number.
    static std::optional<TextCodePage> Open(int number);
    static TextCodePage Default();
    // The page the configuration file names under Printer/CodePage, or the
    // default when it names none or one the printers do not hold.
    static TextCodePage Configured();

    int Number() const { return number_; }
    // One byte a character; a character the page does not hold becomes "?".
    QByteArray Encode(const QString& text) const;

private:
    TextCodePage() = default;
    int number_ = 0;
    QHash<char32_t, char> upper_;  // characters of bytes 0x80-0xFF
};

}  // namespace tarv
