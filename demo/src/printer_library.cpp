#include "printer_library.h"

#include <dlfcn.h>

namespace tarv {
namespace {

// Fills one pointer from the symbol of the same name; false when it is missing.
template <typename Function>
bool Resolve(void* handle, const char* name, Function& target, std::string& error) {
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        error = std::string("undefined symbol: ") + name;
        return false;
    }
    target = reinterpret_cast<Function>(symbol);
    return true;
}

}  // namespace

std::optional<PrinterExports> LoadPrinterExports(const std::string& libraryFile, std::string& error) {
    // RTLD_NOW: every symbol the library itself needs is bound now, so a
    // broken installation stops the program at start rather than mid-print.
    void* handle = dlopen(libraryFile.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : libraryFile + ": cannot be loaded";
        return std::nullopt;
    }
    PrinterExports e;
    const bool complete =
        Resolve(handle, "PrnOpen", e.PrnOpen, error) && Resolve(handle, "PrnClose", e.PrnClose, error) &&
        Resolve(handle, "PrnGetPrinterModel", e.PrnGetPrinterModel, error) &&
        Resolve(handle, "PrnDelimiter", e.PrnDelimiter, error) && Resolve(handle, "PrnBarcode", e.PrnBarcode, error) &&
        Resolve(handle, "PrnBarcodeSettings", e.PrnBarcodeSettings, error) &&
        Resolve(handle, "PrnPaperFeed", e.PrnPaperFeed, error) &&
        Resolve(handle, "PrnPaperCut", e.PrnPaperCut, error) && Resolve(handle, "PrnDensity", e.PrnDensity, error) &&
        Resolve(handle, "PrnImage", e.PrnImage, error) && Resolve(handle, "PrnText", e.PrnText, error) &&
        Resolve(handle, "PrnSensors", e.PrnSensors, error) &&
        Resolve(handle, "quil_PrintLogo", e.quil_PrintLogo, error) &&
        Resolve(handle, "quil_SetLogo", e.quil_SetLogo, error);
    if (!complete) {
        dlclose(handle);
        return std::nullopt;
    }
    return e;
}

}  // namespace tarv
