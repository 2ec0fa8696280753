// The printer's state behind the line: identity, sensors, the bytes it holds
// for the host, the fault switches and the logs of what arrived. Not thread
// safe and free of I/O; the pty server guards it with its mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "command_interpreter.h"
#include "paper_roll.h"
#include "peripheral_bus.h"
#include "print_engine.h"
#include "printer_configuration.h"
#include "morvane/printer_faults.h"
#include "morvane/printer_models.h"
#include "morvane/printer_options.h"

namespace morvane::virtualprinter {

class PrinterDevice final : private CommandHandler {
public:
    static constexpr int kPeripheralChannel = 16;

    // printerChannel: where printer commands arrive and answers go (1 framed, 0 raw).
    PrinterDevice(const Options& options, int printerChannel);

    Faults& CurrentFaults() { return faults_; }
    const Faults& CurrentFaults() const { return faults_; }
    void SetSensorByte(uint8_t sensor) { sensor_ = sensor; }
    // The paper and the cover. A change that lets printing go on prints
    // what was kept meanwhile.
    void ChangePaper(PaperChange change);
    const PaperRoll& Paper() const { return paper_; }
    uint8_t SensorByte() const { return static_cast<uint8_t>(sensor_ | paper_.SensorBits()); }
    // Bytes kept while printing is stopped, and whether there is room for more.
    std::size_t HeldBytes() const { return heldBytes_; }
    bool Busy() const { return heldBytes_ >= heldLimit_; }
    // Forgets a half-received command (the line was reopened).
    void ResetInput() {
        interpreter_.Reset();
        peripherals_.ResetInput();
    }
    // The card readers and the scanner; only a framed printer lets the host reach them.
    PeripheralBus& Peripherals() { return peripherals_; }
    const PeripheralBus& Peripherals() const { return peripherals_; }

    // Data for a channel of the device; printer-channel data is interpreted.
    void Deliver(int channel, std::span<const uint8_t> bytes);
    // True once after data that asked for something the printer could not
    // do (a store it could not keep); a framed printer answers it as failed.
    bool TakeRequestFailed() { return std::exchange(requestFailed_, false); }
    void QueueForHost(int channel, std::span<const uint8_t> bytes);
    std::size_t QueuedForHost(int channel) const;
    std::vector<uint8_t> TakeForHost(int channel, std::size_t maxBytes);

    void LogFrame(std::span<const uint8_t> frame) { frames_.emplace_back(frame.begin(), frame.end()); }
    void LogReceived(int channel, std::span<const uint8_t> bytes);

    std::vector<uint8_t> Received(int channel) const;
    std::size_t ReceivedCount(int channel) const;
    const std::vector<std::vector<uint8_t>>& Frames() const { return frames_; }
    const std::vector<uint8_t>& Printed() const { return printed_; }
    int IdentityRequests() const { return identityRequests_; }
    int SelfTests() const { return selfTests_; }
    const PrintEngine& Engine() const { return engine_; }
    const PrinterConfiguration& Configuration() const { return config_; }
    void ClearLog();
    // Lets go of the first `count` printed items: a receipt that has ended.
    void ForgetPrinted(std::size_t count) { engine_.ForgetItems(count); }

private:
    void OnIdentityRequest() override;
    void OnSensorRequest() override;
    void OnSelfTest() override;
    void OnCommand(std::span<const uint8_t> command) override;
    void OnUnknownCommand(uint8_t prefix, uint8_t code) override;
    void OnPrintData(std::span<const uint8_t> bytes) override;

    // What printing is stopped from doing, kept in the order it came.
    struct HeldWork {
        enum class Kind { kCommand, kData, kSelfTest };
        Kind kind;
        std::vector<uint8_t> bytes;
    };
    bool Holding() const { return paper_.Stopped() || !held_.empty(); }
    void Hold(HeldWork::Kind kind, std::span<const uint8_t> bytes);
    void Print(const HeldWork& work);
    // Prints data up to each line feed, stopping where the paper ran out;
    // returns how many bytes were printed.
    std::size_t PrintData(std::span<const uint8_t> bytes);
    void PrintSelfTest();
    // Moves the roll on by what the engine printed since the last call.
    void TakePaper();
    void PrintHeld();

    const std::string identityName_;
    const ModelRow& model_;
    const std::string firmware_;
    const int printerChannel_;
    uint8_t sensor_;
    PaperRoll paper_;
    std::deque<HeldWork> held_;
    std::size_t heldBytes_ = 0;
    const std::size_t heldLimit_;
    std::int64_t fedTaken_ = 0;  // the engine's FedDots() the roll has been moved on by
    Faults faults_;
    PrintEngine engine_;
    PrinterConfiguration config_;
    CommandInterpreter interpreter_;
    PeripheralBus peripherals_;
    std::map<int, std::deque<uint8_t>> forHost_;

    std::map<int, std::vector<uint8_t>> received_;
    std::vector<std::vector<uint8_t>> frames_;
    std::vector<uint8_t> printed_;
    int identityRequests_ = 0;
    int selfTests_ = 0;
    bool requestFailed_ = false;
};

}  // namespace morvane::virtualprinter
