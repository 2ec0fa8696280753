// morvane print text|image|barcode|qr|pdf417.

#include <cctype>
#include <map>
#include <memory>
#include <string>

#include "commands.h"
#include "input_files.h"
#include "tarvPPMorvane.h"

namespace morvane::cli {
namespace {

// Both spellings "centre" and "center" map to 1.
const std::map<std::string, int> kAlignments{{"left", 0}, {"centre", 1}, {"center", 1}, {"right", 2}};

// Barcode types by name, numbered as the library numbers them.
const std::map<std::string, int> kBarcodeTypes{{"upca", 0}, {"upce", 1},    {"ean13", 2},  {"ean8", 3},   {"code39", 4},
                                               {"itf", 5},  {"codabar", 6}, {"code93", 7}, {"code128", 8}};

const std::map<std::string, int> kHriPositions{{"none", 0}, {"above", 1}, {"below", 2}, {"both", 3}};

struct TextOptions {
    std::string file;
    bool utf8 = false;
    bool cut = false;
};

// dither holds the raw word; DitherOption turns it into flag bits only when the command runs.
struct ImageOptions {
    std::string file;
    std::string align = "left";
    bool fit = false;
    std::string dither = "floyd";
};

// The defaults match the help text: module width 3 and height 100 dots, text below the bars.
struct BarcodeOptions {
    std::string type;
    std::string align = "left";
    std::string hri = "below";
    std::string data;
    int moduleWidth = 3;
    int height = 100;
    bool noCheck = false;
};

struct SymbolOptions {
    std::string data;
    // The QR command uses only the first two entries; PDF417 uses all four, and each defaults to
    // 0.
    int parameters[4] = {0, 0, 0, 0};
};

// A named choice of an option or argument; any other word is a usage error
// that lists the names.
int Choice(const std::map<std::string, int>& names, const std::string& word, const std::string& what) {
    std::string lower;
    for (char c : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (const auto found = names.find(lower); found != names.end()) return found->second;
    std::string known;
    for (const auto& [name, value] : names) known += (known.empty() ? "" : ", ") + name;
    throw Failure(kExitUsage, "unknown " + what + " '" + word + "' (one of " + known + ")");
}

const std::map<std::string, int> kDithers{{"floyd", MORVANE_DITHER_FLOYD},
                                          {"atkinson", MORVANE_DITHER_ATKINSON},
                                          {"ordered", MORVANE_DITHER_ORDERED},
                                          {"threshold", MORVANE_DITHER_THRESHOLD}};

// floyd, atkinson, ordered, threshold or threshold=N (N 1-255) as option bits.
int DitherOption(const std::string& word) {
    // Without '=', equals is npos and substr(0, npos) is the whole word.
    const std::size_t equals = word.find('=');
    // The part before '=' is checked first, so "foo=3" reports an unknown dither rather than a bad
    // level.
    const int dither = Choice(kDithers, word.substr(0, equals), "dither");
    if (equals == std::string::npos) return dither;
    const std::string level = word.substr(equals + 1);
    // Allowing at most three digits keeps stoi within range before the 1 to 255 test;
    // "threshold=0200" fails on length.
    const bool digits =
        !level.empty() && level.size() <= 3 && level.find_first_not_of("0123456789") == std::string::npos;
    // A level is accepted only on threshold: "floyd=3", "threshold=" and "threshold=0" all fail,
    // while "threshold=200" gives the threshold bit ORed with a level of 200.
    if (dither != MORVANE_DITHER_THRESHOLD || !digits || std::stoi(level) < 1 || std::stoi(level) > 255)
        throw Failure(kExitUsage, "dither '" + word + "': only threshold takes a level, threshold=N with N 1-255");
    return dither | MORVANE_THRESHOLD_LEVEL(std::stoi(level));
}

int32_t Length(const std::string& data) {
    // Longer data fails as bad input before anything is sent, which also keeps the size within
    // int32_t.
    if (data.size() > 65535) FailInput("data longer than 65535 bytes");
    return static_cast<int32_t>(data.size());
}

void AddText(CLI::App& print, Context& context) {
    auto options = std::make_shared<TextOptions>();
    CLI::App* text = print.add_subcommand("text", "Print a text file (tagged text; '-' reads standard input)");
    text->add_option("FILE", options->file, "Text file, or - for standard input")->required();
    text->add_flag("--utf8", options->utf8,
                   "The file is UTF-8: the printer's code page is chosen to hold its characters");
    text->add_flag("--cut", options->cut, "Cut the paper after the text");
    text->callback([&context, options] {
        const std::string content = ReadInput(options->file);
        // The text is passed as a C string, which would end at the first zero byte and silently
        // drop the rest, so such a file is refused instead.
        if (content.find('\0') != std::string::npos) FailInput(options->file + ": holds a zero byte; not a text");
        context.OpenPrinter();
        context.ShowProgress();
        // Text and cut in one job: the cut rides in the text's last frame.
        if (options->cut) Check("starting the print job", quil_BeginJob());
        const int32_t result = options->utf8 ? quil_PrintTextUtf8(content.c_str()) : quil_PrintText(content.c_str());
        // The argument error means bad UTF-8 only when --utf8 is set; otherwise it goes to Check
        // like any other error.
        if (result == MORVANE_ERR_ARGUMENT && options->utf8) FailCode(options->file + ": not valid UTF-8", result);
        Check("printing the text", result);
        if (options->cut) {
            Check("cutting the paper", quil_CutPaper());
            // The job is closed only after the cut has been added, so both go out together.
            Check("sending the text and the cut", quil_EndJob());
        }
        // Counts the bytes read from the input, not the bytes sent to the printer.
        context.Say("Printed " + std::to_string(content.size()) + " bytes of text" +
                    (options->cut ? " and cut the paper." : "."));
    });
}

void AddImage(CLI::App& print, Context& context) {
    auto options = std::make_shared<ImageOptions>();
    CLI::App* image = print.add_subcommand("image", "Print a picture file (PNG, JPEG, GIF, BMP) in black and white");
    image->add_option("FILE", options->file, "Picture file")->required();
    image->add_option("--align", options->align, "left, centre or right (default left)");
    image->add_flag("--fit", options->fit,
                    "Scale a picture wider than the paper down to the paper width (otherwise it is cropped)");
    image->add_option("--dither", options->dither,
                      "floyd, atkinson, ordered or threshold[=N] (black below grey N, 1-255, default 128); "
                      "default floyd");
    image->callback([&context, options] {
        // Alignment and dither are checked before the file and the printer, so a usage error exits
        // without touching the device.
        const int alignment = Choice(kAlignments, options->align, "alignment");
        // The --fit bit is ORed into the same word as the dither and threshold bits.
        const int flags = DitherOption(options->dither) | (options->fit ? MORVANE_IMAGE_FIT : 0);
        RequireReadableFile(options->file);
        context.OpenPrinter();
        context.ShowProgress();
        const int32_t result = quil_PrintImageEx(options->file.c_str(), alignment, flags);
        // The argument error is reported as a picture the library cannot print; any other error
        // goes through Check.
        if (result == MORVANE_ERR_ARGUMENT) FailCode(options->file + ": not a picture that can be printed", result);
        Check("printing the picture", result);
        context.Say("Printed " + options->file + ".");
    });
}

void AddBarcode(CLI::App& print, Context& context) {
    auto options = std::make_shared<BarcodeOptions>();
    CLI::App* barcode = print.add_subcommand("barcode", "Print a linear barcode");
    barcode->add_option("TYPE", options->type, "upca, upce, ean13, ean8, code39, itf, codabar, code93 or code128")
        ->required();
    barcode->add_option("DATA", options->data, "The data to encode")->required();
    barcode->add_option("--align", options->align, "left, centre or right (default left)");
    barcode->add_option("--module", options->moduleWidth, "Module width in dots, 2-4")
        ->check(CLI::Range(2, 4))
        ->capture_default_str();
    barcode->add_option("--hri", options->hri, "Human-readable text: none, above, below or both (default below)");
    barcode->add_option("--height", options->height, "Bar height in dots, 1-255")
        ->check(CLI::Range(1, 255))
        ->capture_default_str();
    barcode->add_flag("--no-check", options->noCheck,
                      "Send the data even when it is no well-formed symbol (the printer may print nothing)");
    barcode->callback([&context, options] {
        // Each named choice is checked before the printer is opened.
        const int type = Choice(kBarcodeTypes, options->type, "barcode type");
        const int alignment = Choice(kAlignments, options->align, "alignment");
        const int hri = Choice(kHriPositions, options->hri, "text position");
        const int32_t length = Length(options->data);
        // A printer leaves out a symbol it cannot encode and reports nothing:
        // without this the tool would say it printed a barcode that is not there.
        char reason[256] = {};
        // The reason text filled in by the library is shown with a hint; --no-check skips this
        // test entirely.
        if (!options->noCheck &&
            quil_CheckBarcodeData(type, options->data.data(), length, reason, sizeof reason) != MORVANE_OK)
            FailInput(std::string(reason) + " Add --no-check to send it anyway.");
        context.OpenPrinter();
        // Settings are sent before the barcode; if they fail, Check stops the command before
        // anything is printed.
        Check("barcode settings", quil_SetBarcodePrintSettings(alignment, options->moduleWidth, hri, options->height));
        Check("printing the barcode", quil_PrintBarcode(type, options->data.data(), length));
        context.Say("Printed the barcode.");
    });
}

void AddSymbol(CLI::App& print, Context& context, bool qr) {
    auto options = std::make_shared<SymbolOptions>();
    CLI::App* symbol =
        qr ? print.add_subcommand("qr", "Print a QR symbol (models with two-dimensional symbols)")
           : print.add_subcommand("pdf417", "Print a PDF417 symbol (models with two-dimensional symbols)");
    symbol->add_option("DATA", options->data, "The data to encode")->required();
    if (qr) {
        // Set before the options are added, so capture_default_str shows 6 and 1 as the defaults
        // in the help.
        options->parameters[0] = 6;
        options->parameters[1] = 1;
        symbol->add_option("--q1", options->parameters[0], "First symbol parameter for the printer")
            ->check(CLI::Range(0, 255))
            ->capture_default_str();
        symbol->add_option("--q2", options->parameters[1], "Second symbol parameter for the printer")
            ->check(CLI::Range(0, 255))
            ->capture_default_str();
    } else {
        symbol->add_option("--p1", options->parameters[0], "Symbol parameter 1 (0-1)")->check(CLI::Range(0, 1));
        symbol->add_option("--p2", options->parameters[1], "Symbol parameter 2 (0-1)")->check(CLI::Range(0, 1));
        symbol->add_option("--p3", options->parameters[2], "Symbol parameter 3 (0-9)")->check(CLI::Range(0, 9));
        symbol->add_option("--p4", options->parameters[3], "Symbol parameter 4 (0-15)")->check(CLI::Range(0, 15));
    }
    symbol->callback([&context, options, qr] {
        const int32_t length = Length(options->data);
        // Empty data is refused for QR and PDF417 only; a linear barcode leaves that case to
        // quil_CheckBarcodeData.
        if (length == 0) FailInput("no data to encode");
        context.OpenPrinter();
        const int* p = options->parameters;
        // QR gets the first two parameters and PDF417 all four, in order.
        const int32_t result = qr ? quil_PrintBarcodeQRCode(p[0], p[1], options->data.data(), length)
                                  : quil_PrintBarcodePDF417(p[0], p[1], p[2], p[3], options->data.data(), length);
        Check(qr ? "printing the QR symbol" : "printing the PDF417 symbol", result);
        context.Say(qr ? "Printed the QR symbol." : "Printed the PDF417 symbol.");
    });
}

}  // namespace

void AddPrintCommands(CLI::App& app, Context& context) {
    CLI::App* print = app.add_subcommand("print", "Print a text, picture, barcode or two-dimensional symbol");
    print->require_subcommand(1);
    AddText(*print, context);
    AddImage(*print, context);
    AddBarcode(*print, context);
    AddSymbol(*print, context, true);
    AddSymbol(*print, context, false);

    // --wait, given after any of the subcommands: once printed, wait until
    // the printer says it printed it (or is out of paper).
    auto waitSeconds = std::make_shared<double>(0.0);
    print->add_option("--wait", *waitSeconds, "Then wait up to SECONDS for the printer to have printed it")
        ->check(CLI::Range(0.001, 3600.0))
        ->option_text("SECONDS");
    // fallthrough lets a subcommand pass an option it does not know up to this group, so "print
    // text FILE --wait 5" works.
    for (CLI::App* subcommand : print->get_subcommands({})) subcommand->fallthrough();
    // The group's callback runs after its subcommand's.
    print->callback([&context, waitSeconds] {
        if (*waitSeconds <= 0) return;
        // Seconds become whole milliseconds, truncated: 2.5 gives 2500, and 3600 gives 3600000,
        // which fits in int32_t.
        Check("waiting for the printer to print", quil_WaitPrinted(static_cast<int32_t>(*waitSeconds * 1000)));
        context.Say("The printer printed it.");
    });
}

}  // namespace morvane::cli
