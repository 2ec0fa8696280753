// The printer library's exports that the demo uses, found by name in
// libtarvPPMorvane.so.0 when the program starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarv {

// One pointer per export, by the export's own name.
struct PrinterExports {
    std::int32_t (*PrnOpen)(std::int32_t port, std::int32_t baudRate, std::int32_t hardwareFlow) = nullptr;
    std::int32_t (*PrnClose)() = nullptr;
    std::int32_t (*PrnGetPrinterModel)() = nullptr;
    std::int32_t (*PrnDelimiter)(std::int32_t character, std::int32_t font) = nullptr;
    std::int32_t (*PrnBarcode)(std::int32_t type, const void* data, std::int32_t length) = nullptr;
    std::int32_t (*PrnBarcodeSettings)(std::int32_t alignment, std::int32_t scale, std::int32_t hriPosition,
                                       std::int32_t height) = nullptr;
    std::int32_t (*PrnPaperFeed)(std::int32_t dots) = nullptr;
    std::int32_t (*PrnPaperCut)() = nullptr;
    std::int32_t (*PrnDensity)(std::int32_t percent) = nullptr;
    std::int32_t (*PrnImage)(const char* fileName, std::int32_t alignment) = nullptr;
    std::int32_t (*PrnText)(const char* text) = nullptr;
    std::int32_t (*PrnSensors)() = nullptr;
    std::int32_t (*quil_PrintLogo)() = nullptr;
    std::int32_t (*quil_SetLogo)(const char* fileName) = nullptr;
};

// The library's file name as the dynamic loader knows it.
inline constexpr const char* kPrinterLibraryName = "libtarvPPMorvane.so.0";

// Loads the library (kept loaded for the life of the process) and finds
// every export. Nothing when the library or any one export is missing;
// `error` then tells which.
std::optional<PrinterExports> LoadPrinterExports(const std::string& libraryFile, std::string& error);

}  // namespace tarv
