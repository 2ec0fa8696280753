// Readable messages for result codes, and the progress handler.

#include "exports/export_support.h"
#include "tarvPPMorvane.h"

namespace {

// Pairs a result code with its message; quil_GetResultText searches these entries in order.
struct ResultText {
    int code;
    const char* text;
};

// One message per code; where the two export families give a code
// different meanings, the message names both.
constexpr ResultText kResultTexts[] = {
    {MORVANE_OK, "Success"},
    {MORVANE_ERR_GENERAL, "General failure (older exports: also no printer open)"},
    {MORVANE_ERR_UNSUPPORTED_OLD, "Not supported or printer not recognised (older exports)"},
    {MORVANE_ERR_PORT, "Port cannot be opened or configured (older exports: invalid argument or file not loadable)"},
    {MORVANE_ERR_NO_READER, "Card reader not powered or missing"},
    {MORVANE_ERR_PORT_OPEN, "Port already open, or the printer is busy with another thread's call"},
    {MORVANE_ERR_TIMEOUT, "No answer in time or write failed (newer exports: also no printer open)"},
    {MORVANE_ERR_NOT_SUPPORTED, "Not supported by this printer, unknown setting, or printer not recognised"},
    {MORVANE_ERR_OVERFLOW, "Reply longer than the buffer, or out of memory"},
    {MORVANE_ERR_ARGUMENT, "Invalid argument"},
    {MORVANE_ERR_SYSTEM, "Serial port system call failed"},
    {MORVANE_ERR_PAPER_OUT, "Printer out of paper"},
    {MORVANE_ERR_COVER_OPEN, "Printer cover open"},
    {MORVANE_ERR_FRAME_FAILED, "Printer reported the request as failed"},
    {MORVANE_ERR_FRAME_ERROR, "Unexpected reply from the printer"},
};

}  // namespace

extern "C" {

// Positive results are lengths or counts returned by other exports (the barcode scan returns its
// data length), so every positive code reads as "Success" without a table lookup.
MORVANE_API const char* quil_GetResultText(int32_t code) {
    if (code > 0) return "Success";
    // A code found nowhere in the table, duplicate meanings included, falls through to the generic
    // text. Each text returned is a string literal that lives for the whole program, so the caller
    // neither frees nor copies it.
    for (const ResultText& entry : kResultTexts)
        if (entry.code == code) return entry.text;
    return "Unknown result code";
}

MORVANE_API int32_t quil_SetProgressHandler(MorvaneProgressHandler handler, void* context) {
    return morvane::exports::Guard(MORVANE_ERR_OVERFLOW, [&] {
        // The handler belongs to the session of the calling thread's current printer, so a thread
        // that selects another printer installs a handler there instead.
        morvane::printer::ProgressHandler& current = morvane::exports::CurrentSession().Progress();
        current.callback = handler;
        // Clearing the handler also drops its context, so a stale context is never kept without a
        // callback.
        current.context = handler != nullptr ? context : nullptr;
        return MORVANE_OK;
    });
}

}  // extern "C"
