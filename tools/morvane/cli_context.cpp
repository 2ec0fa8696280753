#include "cli_context.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>

#include "tarvPPMorvane.h"

namespace morvane::cli {
namespace {

struct ProgressBar {
    std::chrono::steady_clock::time_point start;  // when the job was asked for
    bool shown = false;                           // the bar is on the screen
};

constexpr auto kShowAfter = std::chrono::seconds(1);
constexpr int kBarWidth = 40;

void DrawProgress(int32_t sent, int32_t total, void* context) {
    auto& bar = *static_cast<ProgressBar*>(context);
    const auto now = std::chrono::steady_clock::now();
    const bool last = sent >= total;
    if (!bar.shown && now - bar.start < kShowAfter) return;
    bar.shown = true;
    const int percent = total > 0 ? static_cast<int>(100LL * sent / total) : 100;
    const int filled = percent * kBarWidth / 100;
    std::fprintf(stderr, "\r[%-*.*s] %3d%% %d/%d bytes", kBarWidth, filled, "########################################",
                 percent, sent, total);
    if (last) {
        std::fputc('\n', stderr);
        bar.shown = false;
    }
    std::fflush(stderr);
}

ProgressBar gProgressBar;

}  // namespace

std::string ModelName(int32_t model) {
    static const char* const kNames[] = {"MQ-21", "MQ-22", "MQ-23", "RQ-8",  "HX-41", "HX-43", "ZL-11",
                                         "ZL-12", "ZL-13", "ZL-31", "ZL-71", "ZL-72", "HX-44"};
    return model >= 0 && model < static_cast<int32_t>(std::size(kNames)) ? kNames[model] : "unknown";
}

int ExitStatusOf(int32_t resultCode) {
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
    const std::string variable = "MORVANE_COM" + std::to_string(options.port);
    if (const char* mapped = std::getenv(variable.c_str()); mapped != nullptr && *mapped != '\0') return mapped;
    if (options.port >= 1) return "/dev/ttyS" + std::to_string(options.port - 1);
    return "none";
}

void Context::OpenPrinter() {
    if (open_) return;
    if (!options.device.empty()) {
        const std::string variable = "MORVANE_COM" + std::to_string(options.port);
        setenv(variable.c_str(), options.device.c_str(), 1);
    }
    const int32_t result = quil_OpenPrinter(options.port, options.baud, options.hardwareFlow ? 1 : 0);
    if (result == MORVANE_ERR_TIMEOUT)
        FailCode("no printer answers on port " + std::to_string(options.port) + " (" + DeviceName() + ")", result);
    if (result < 0) FailCode("cannot open port " + std::to_string(options.port) + " (" + DeviceName() + ")", result);
    open_ = true;
}

Context::~Context() {
    if (open_) quil_ClosePrinter();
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
    if (options.quiet || isatty(STDERR_FILENO) == 0) return;
    gProgressBar = ProgressBar{std::chrono::steady_clock::now(), false};
    quil_SetProgressHandler(DrawProgress, &gProgressBar);
}

}  // namespace morvane::cli
