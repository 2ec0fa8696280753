// morvane info: who the printer is and what its sensors say.

#include <bitset>
#include <cstring>
#include <sstream>
#include <string>

#include "commands.h"
#include "tarvPPMorvane.h"

namespace morvane::cli {
namespace {

// The peripheral exports answer "not framed" without touching the line; a
// card record split from no tracks at all is the cheapest question.
bool Framed() {
    FinancialCardRecord record{};
    return quil_msr_ProcessFinancialCard(nullptr, nullptr, &record) != MORVANE_ERR_TIMEOUT;
}

// Opens the printer, reads its identity and sensor byte, probes the protocol, then hands both a
// JSON object and a text block to context.Emit.
void RunInfo(Context& context) {
    context.OpenPrinter();
    PrinterInfo info{};
    Check("reading the printer's identity", quil_GetPrinterInfo(&info));
    // Only the timeout code counts as a failure here; any other return is taken as the sensor
    // value and cut to its low 8 bits below.
    const int32_t sensors = quil_GetPrinterSensors();
    if (sensors == MORVANE_ERR_TIMEOUT) FailCode("reading the sensors", sensors);
    const auto sensorByte = static_cast<std::uint8_t>(sensors);
    // std::bitset prints the most significant bit first, so a sensor byte of 0x05 gives
    // "00000101".
    const std::string bits = std::bitset<8>(sensorByte).to_string();
    std::string setBits;
    // Walks from bit 7 down, so the set list is in the same order as the bit string: 0x05 gives
    // "2, 0".
    for (int bit = 7; bit >= 0; --bit)
        if ((sensorByte >> bit & 1) != 0) setBits += (setBits.empty() ? "" : ", ") + std::to_string(bit);
    // One byte longer than info.name and zero-filled, so a name that fills the whole field still
    // ends in a terminator.
    char name[sizeof info.name + 1] = {};
    std::memcpy(name, info.name, sizeof info.name);
    const bool framed = Framed();

    // "0x" plus two hex digits and the terminator is 5 bytes, which fits the 8.
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", sensorByte);
    std::ostringstream text;
    // Only the text output passes the printer's name through TerminalText; the JSON below carries
    // the name as read.
    text << "Model:       " << ModelName(info.model) << " (" << info.model << ")\n"
         << "Name:        " << TerminalText(name) << '\n'
         << "Firmware:    " << info.firmwareVersion << '\n'
         << "Paper width: " << info.paperWidth << " dots\n"
         << "Sensors:     " << hex << " (bits 7-0: " << bits << "; set: " << (setBits.empty() ? "none" : setBits)
         << ")\n"
         << "Protocol:    " << (framed ? "framed" : "raw") << '\n';
    // Same facts as the text, plus the raw bit string and the model index as separate keys.
    const nlohmann::json data{{"model", ModelName(info.model)},
                              {"modelIndex", info.model},
                              {"name", name},
                              {"firmware", info.firmwareVersion},
                              {"paperWidth", info.paperWidth},
                              {"sensors", sensorByte},
                              {"sensorBits", bits},
                              {"protocol", framed ? "framed" : "raw"}};
    context.Emit(data, text.str());
}

}  // namespace

// The callback keeps a reference to context, so context must outlive the parse and run of app.
void AddInfoCommand(CLI::App& app, Context& context) {
    CLI::App* info =
        app.add_subcommand("info", "Show the model, firmware, paper width, sensor byte and protocol of the printer");
    AddJsonFlag(*info, context);
    info->callback([&context] { RunInfo(context); });
}

}  // namespace morvane::cli
