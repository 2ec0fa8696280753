// Byte-level interpreter for the printer's command language (ESC/POS style).
// It only cuts the stream into text and commands and hands them to a
// handler; what a command does to the device is the handler's business.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "escpos_commands.h"
#include "morvane/printer_models.h"

namespace morvane::virtualprinter {

class CommandHandler {
public:
    virtual void OnIdentityRequest() = 0;  // ESC Z
    virtual void OnSensorRequest() = 0;    // ESC v
    virtual void OnSelfTest() = 0;         // ESC .
    // Any other known command, whole: prefix, arguments and data.
    virtual void OnCommand(std::span<const uint8_t> command) = 0;
    // An ESC or GS sequence the printer does not know; the interpreter skips
    // these two bytes and goes on after them.
    virtual void OnUnknownCommand(uint8_t prefix, uint8_t code) = 0;
    // Bytes between commands: characters and line controls.
    virtual void OnPrintData(std::span<const uint8_t> bytes) = 0;

protected:
    ~CommandHandler() = default;
};

class CommandInterpreter {
public:
    // The logo format decides how long a logo download is, the model's form
    // of GS ) how long that is.
    CommandInterpreter(CommandHandler& handler, LogoFormat logoFormat, ParenForm paren = {})
        : handler_(handler), logoFormat_(logoFormat), paren_(paren) {}

    // Interprets the bytes. A command cut off at the end is kept and completed
    // by the next call, since hosts split commands across frames and writes.
    void Feed(std::span<const uint8_t> bytes);
    // Forgets a half-received command.
    void Reset() { pending_.clear(); }

private:
    void Execute(std::span<const uint8_t> command);

    CommandHandler& handler_;
    const LogoFormat logoFormat_;
    const ParenForm paren_;
    std::vector<uint8_t> pending_;
};

}  // namespace morvane::virtualprinter
