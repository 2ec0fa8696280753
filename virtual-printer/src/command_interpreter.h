// Byte-level interpreter for the printer's command language (ESC/POS style).
// It only recognises commands and hands them to a handler; what a command
// does to the device is the handler's business.
#ifndef MORVANE_VIRTUAL_PRINTER_COMMAND_INTERPRETER_H
#define MORVANE_VIRTUAL_PRINTER_COMMAND_INTERPRETER_H

#include <cstdint>
#include <span>
#include <vector>

namespace morvane::virtualprinter {

class CommandHandler {
 public:
  virtual void OnIdentityRequest() = 0;  // ESC Z
  virtual void OnSensorRequest() = 0;    // ESC v
  virtual void OnSelfTest() = 0;         // ESC .
  // Bytes that are not part of a recognised command: text and anything the
  // interpreter does not know yet.
  virtual void OnPrintData(std::span<const uint8_t> bytes) = 0;

 protected:
  ~CommandHandler() = default;
};

class CommandInterpreter {
 public:
  explicit CommandInterpreter(CommandHandler& handler) : handler_(handler) {}

  // Interprets the bytes. A command cut off at the end is kept and completed
  // by the next call, since hosts split commands across frames and writes.
  void Feed(std::span<const uint8_t> bytes);
  // Forgets a half-received command.
  void Reset() { pending_.clear(); }

 private:
  // Length of the command at the start of bytes, 0 when the bytes end before
  // the command does, or -1 when they do not start a known command.
  int CommandLength(std::span<const uint8_t> bytes) const;
  void Execute(std::span<const uint8_t> command);

  CommandHandler& handler_;
  std::vector<uint8_t> pending_;
};

}  // namespace morvane::virtualprinter

#endif  // MORVANE_VIRTUAL_PRINTER_COMMAND_INTERPRETER_H
