/*
 * Turns library result codes into exit statuses and thrown Failure exceptions, escapes printer and
 * card text before it reaches a terminal, and implements the Context that each subcommand shares.
 * A subcommand calls OpenPrinter before any printer call; a second call does nothing, and the
 * destructor closes whatever was opened. It closes by handle when the printer was opened by
 * address and with quil_ClosePrinter otherwise. ShowProgress hands DrawProgress and the single
 * file-scope ProgressBar to the library, which then calls DrawProgress as job bytes go out.
 */
#include "cli_context.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform.h"
#include "tarvPPMorvane.h"

namespace morvane::cli {
namespace {

struct ProgressBar {
    std::chrono::steady_clock::time_point start;  // when the job was asked for
    bool shown = false;                           // the bar is on the screen
};

constexpr auto kShowAfter = std::chrono::seconds(1);
constexpr int kBarWidth = 40;

// Called by the library with bytes sent so far and the job total. Nothing is drawn until a second
// has passed since ShowProgress; after that each call redraws the line in place with a carriage
// return. For example, sent 512 of 2048 gives 25 percent, and 25 * 40 / 100 = 10 filled cells; the
// ".*" precision prints only the first 10 of the 40 hashes.
void DrawProgress(int32_t sent, int32_t total, void* context) {
    auto& bar = *static_cast<ProgressBar*>(context);
    const auto now = std::chrono::steady_clock::now();
    const bool last = sent >= total;
    if (!bar.shown && now - bar.start < kShowAfter) return;
    bar.shown = true;
    // A total of 0 counts as 100 percent. 100LL widens the product so 100 * sent cannot overflow
    // 32 bits on large jobs.
    const int percent = total > 0 ? static_cast<int>(100LL * sent / total) : 100;
    const int filled = percent * kBarWidth / 100;
    std::fprintf(stderr, "\r[%-*.*s] %3d%% %d/%d bytes", kBarWidth, filled, "########################################",
                 percent, sent, total);
    // The final call ends the bar's line and clears shown so the next job starts a fresh line.
    if (last) {
        std::fputc('\n', stderr);
        bar.shown = false;
    }
    std::fflush(stderr);
}

// The library keeps only the pointer, so the bar must outlive each call; one global serves every
// job.
ProgressBar gProgressBar;

}  // namespace

std::string ModelName(int32_t model) {
    char name[16] = {};
    // A negative result from the library means it has no name for the index.
    return quil_GetModelName(model, name, sizeof name) >= 0 ? name : "unknown";
}

namespace {

// Length of the well-formed UTF-8 sequence at the start of text and its code
// point; 0 when it does not start with one.
std::size_t Utf8Sequence(std::string_view text, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // The lead ranges leave out C0, C1 and F5 through FF, which can never start a valid sequence.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text yields 0, so its bytes are escaped one at a time.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    // Smallest code point for each length: this rejects overlong forms. For example, E0 80 80
    // decodes to 0, which is below 0x800, so the answer is 0. Surrogates and values above U+10FFFF
    // are rejected too.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string TerminalText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    const auto escape = [&shown](std::string_view bytes) {
        for (const char c : bytes) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(c));
            shown += code;
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char32_t code = 0;
        // Only bytes from 0x80 up are decoded. For example, C2 9B decodes to U+009B and is escaped
        // as \xc2\x9b, while C3 A9 is copied unchanged.
        if (const std::size_t length = byte >= 0x80 ? Utf8Sequence(text.substr(i), code) : 0; length > 0) {
            // U+0080-U+009F are the C1 controls written in UTF-8.
            if (code <= 0x9F)
                escape(text.substr(i, length));
            else
                shown.append(text.substr(i, length));
            i += length;
            continue;
        }
        // A byte on its own: 80-9F are C1 to an 8-bit terminal.
        const bool control = (byte < 0x20 && byte != '\t') || (byte >= 0x7F && byte <= 0x9F);
        if (control)
            escape(text.substr(i, 1));
        else
            shown += text[i];
        ++i;
    }
    return shown;
}

int ExitStatusOf(int32_t resultCode) {
    // Non-negative codes are successes or counts. -6 gives 16, and -150 or anything larger in
    // magnitude gives 1. Negating in long long keeps INT32_MIN from overflowing.
    if (resultCode >= 0) return kExitOk;
    const long long magnitude = -static_cast<long long>(resultCode);
    return magnitude < 100 ? kExitLibraryBase + static_cast<int>(magnitude) : 1;
}

void FailInput(const std::string& message) { throw Failure(kExitBadInput, message); }

void FailCode(const std::string& what, int32_t code) {
    throw Failure(ExitStatusOf(code), what + ": " + quil_GetResultText(code) + " (" + std::to_string(code) + ")");
}

int32_t Check(const std::string& what, int32_t code) {
    if (code < 0) FailCode(what, code);
    return code;
}

std::string Context::DeviceName() const {
    // The first call asks only for the length. The second gets a buffer one byte longer for the
    // terminator. If either call fails, or the two disagree, the result is "none".
    const int32_t length = quil_GetPortDevice(options.port, nullptr, 0);
    if (length < 0) return "none";
    std::string device(static_cast<std::size_t>(length) + 1, '\0');
    if (quil_GetPortDevice(options.port, device.data(), static_cast<int32_t>(device.size())) != length) return "none";
    device.resize(static_cast<std::size_t>(length));
    return device;
}

std::string Context::PrinterName() const {
    if (!options.address.empty()) return options.address;
    return "port " + std::to_string(options.port) + " (" + DeviceName() + ")";
}

void Context::OpenPrinter() {
    if (open_) return;
    int32_t result = 0;
    if (!options.address.empty()) {
        // Only the address path fills handle_; the port path uses the library's own single open
        // printer, which is why the destructor closes these two ways differently.
        const int32_t flags = options.hardwareFlow ? MORVANE_OPEN_HARDWARE_FLOW : 0;
        result = quil_OpenPrinterAt(options.address.c_str(), options.baud, flags, &handle_);
    } else {
        result = quil_OpenPrinter(options.port, options.baud, options.hardwareFlow ? 1 : 0);
    }
    const std::string where = options.address.empty() ? " on " : " at ";
    // A timeout is checked first so that a silent printer gets its own message before the generic
    // one.
    if (result == MORVANE_ERR_TIMEOUT) FailCode("no printer answers" + where + PrinterName(), result);
    if (result < 0) FailCode("cannot open " + PrinterName(), result);
    open_ = true;
}

Context::~Context() {
    if (!open_) return;
    if (handle_ > 0)
        quil_ClosePrinterHandle(handle_);
    else
        quil_ClosePrinter();
}

void Context::Say(const std::string& line) const {
    if (!options.quiet) std::cout << line << '\n';
}

void Context::Emit(const nlohmann::json& data, const std::string& text) const {
    if (options.json)
        std::cout << data.dump(2) << '\n';
    else
        std::cout << text;
}

void Context::ShowProgress() {
    if (options.quiet || !StandardErrorIsTerminal()) return;
    // Restarting the clock here means the one-second delay counts from this call.
    gProgressBar = ProgressBar{std::chrono::steady_clock::now(), false};
    quil_SetProgressHandler(DrawProgress, &gProgressBar);
}

}  // namespace morvane::cli
