// What the printing commands do: the modes they put in force and the page of
// items they print. Fed by the command interpreter through the device; not
// thread safe (the pty server guards it with its mutex).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "morvane/printed_page.h"
#include "morvane/printer_models.h"

namespace morvane::virtualprinter {

class PrintEngine {
public:
    PrintEngine(int paperWidth, LogoFormat logoFormat);

    void Text(std::span<const uint8_t> bytes);
    // A whole known printing command, as measured by the interpreter.
    void Command(std::span<const uint8_t> command);
    void UnknownCommand(uint8_t prefix, uint8_t code);
    // ESC .: the page the printer prints by itself, each line on a line of
    // its own in the power-on style, then a character sample of the code
    // page; a cut (or, on a tear-off model, a feed to the edge) ends it. The
    // modes in force stay as they are.
    void SelfTestPage(const std::vector<std::string>& lines, bool cut);
    // Forgets the page and the notes; the modes in force and the logo stay.
    void ClearLog();
    // Forgets the first `count` items of the page: a receipt that has ended.
    void ForgetItems(std::size_t count);

    const std::vector<PageItem>& Items() const { return items_; }
    Bitmap Picture() const;
    int LastLogoMode() const { return lastLogoMode_; }
    int Cuts() const { return cuts_; }  // since ClearLog
    // How far the paper has moved since the engine started, in dots: line
    // feeds, feeds, cut feeds and the height of pictures and barcodes. Not
    // cleared with the log: the roll does not come back.
    std::int64_t FedDots() const { return fedDots_; }
    int LogoPrints() const { return logoPrints_; }  // since ClearLog
    const Bitmap& StoredLogo() const { return logo_; }
    // The code page in force until a code page command comes: the stored
    // "Print:CodePage" position in the model's table.
    void SetStoredCodePage(int position, char command) {
        storedCodePage_ = position;
        storedCodePageCommand_ = command;
    }
    int CodePage() const { return codePage_; }
    char CodePageCommand() const { return codePageCommand_; }
    int Density() const { return density_; }
    // The latest unknown-command notes (at most kKeptUnknownCommands, oldest
    // first) and how many there were since ClearLog: a host that sends
    // nothing but garbage must not make the printer grow without end.
    static constexpr std::size_t kKeptUnknownCommands = 16;
    std::vector<std::string> UnknownCommands() const { return {unknown_.begin(), unknown_.end()}; }
    std::uint64_t UnknownCommandCount() const { return unknownCount_; }

private:
    // Modes that ESC @ puts back to their power-on values.
    struct Modes {
        TextStyle style;
        int alignment = 0;
        int leftMargin = 0;
        int lineSpacing = 30;
        BarcodeSettings barcode;
    };

    void EscCommand(std::span<const uint8_t> command);
    void GsCommand(std::span<const uint8_t> command);
    void RasterBandCommand(std::span<const uint8_t> command);
    void LogoDownload(std::span<const uint8_t> command);
    void LinearBarcode(std::span<const uint8_t> command);
    void Symbol(std::span<const uint8_t> command);
    void Add(PageItem item);

    const int paperWidth_;
    const LogoFormat logoFormat_;
    Modes modes_;
    std::int64_t fedDots_ = 0;
    int x_ = 0;             // print position in the current line
    int line_ = 0;          // line feeds since the log was cleared
    bool runOpen_ = false;  // the last item is a text run that may grow
    int codePage_ = -1;
    char codePageCommand_ = 0;
    int storedCodePage_ = 0;
    char storedCodePageCommand_ = 0;
    int density_ = -1;
    int lastLogoMode_ = -1;
    int cuts_ = 0;
    int logoPrints_ = 0;
    Bitmap logo_;
    std::vector<PageItem> items_;
    std::deque<std::string> unknown_;
    std::uint64_t unknownCount_ = 0;
};

}  // namespace morvane::virtualprinter
