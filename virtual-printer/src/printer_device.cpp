/*
 * Routes the bytes of each channel. Printer-channel bytes go through the command interpreter,
 * which calls back the On... handlers; peripheral-channel bytes go to the peripheral bus. Replies
 * collect in per-channel queues that the host drains with TakeForHost. While the paper roll is
 * stopped, or while anything is already held, commands, data and self-tests are kept in order in
 * held_, and PrintHeld replays them once a paper change lets printing go on. After every engine
 * step TakePaper moves the roll by the dots fed since the last step, and that can stop the roll
 * partway through data.
 */
#include "printer_device.h"

#include <algorithm>
#include <string>
#include <utility>

namespace morvane::virtualprinter {
namespace {

// An identity name given in the options wins; otherwise the model's is used, or an empty name for
// a model index outside the list.
std::string_view IdentityName(const Options& options) {
    if (!options.identityName.empty()) return options.identityName;
    const auto& models = Models();
    if (options.model < 0 || options.model >= static_cast<int>(models.size())) return {};
    return models[static_cast<std::size_t>(options.model)].identityName;
}

// A model index outside the list (refused by Start) still gets a usable device.
const ModelRow& ModelOf(const Options& options) {
    const auto& models = Models();
    if (options.model < 0 || options.model >= static_cast<int>(models.size())) return models.front();
    return models[static_cast<std::size_t>(options.model)];
}

}  // namespace

// Members are built in the header's order, so config_ exists before the body reads its stored code
// page and before interpreter_ is given *this.
PrinterDevice::PrinterDevice(const Options& options, int printerChannel)
    : identityName_(IdentityName(options)),
      model_(ModelOf(options)),
      firmware_(options.firmware),
      printerChannel_(printerChannel),
      sensor_(options.sensor),
      paper_(options.paperLengthMm, options.paperNearEndMm),
      heldLimit_(options.heldLimit),
      engine_(ModelOf(options).paperWidth, ModelOf(options).logoFormat),
      config_(options),
      interpreter_(*this, ModelOf(options).logoFormat, ParenFormOf(options.model)),
      peripherals_(options.peripherals) {
    // Text prints in the stored code page until the host selects another.
    const auto found = config_.Values().find("Print:CodePage");
    const std::string stored = found == config_.Values().end() ? std::string() : found->second;
    // Only a string of one to three digits is passed on, so std::stoi cannot throw here; e.g.
    // "437" is applied, while "", "12a" or "1000" leave the engine's own default.
    if (!stored.empty() && stored.find_first_not_of("0123456789") == std::string::npos && stored.size() < 4)
        engine_.SetStoredCodePage(std::stoi(stored), ModelOf(options).codePageCommand);
}

// Bytes on any other channel are dropped. Peripheral replies are queued at once on the same
// channel; printer replies are queued by the handlers the interpreter calls.
void PrinterDevice::Deliver(int channel, std::span<const uint8_t> bytes) {
    if (channel == printerChannel_) {
        interpreter_.Feed(bytes);
    } else if (channel == kPeripheralChannel) {
        std::vector<uint8_t> replies;
        peripherals_.Feed(bytes, replies);
        QueueForHost(channel, replies);
    }
}

// Each channel's queue is created on first use.
void PrinterDevice::QueueForHost(int channel, std::span<const uint8_t> bytes) {
    auto& queue = forHost_[channel];
    queue.insert(queue.end(), bytes.begin(), bytes.end());
}

std::size_t PrinterDevice::QueuedForHost(int channel) const {
    const auto it = forHost_.find(channel);
    return it == forHost_.end() ? 0 : it->second.size();
}

// Takes at most maxBytes from the front; e.g. with 10 bytes queued and maxBytes 4, the first 4 are
// returned and 6 stay. A channel with nothing queued gets an empty queue created and returns
// nothing.
std::vector<uint8_t> PrinterDevice::TakeForHost(int channel, std::size_t maxBytes) {
    if (channel == kPeripheralChannel) {
        // A read held open answers once its card came or its wait ran out.
        std::vector<uint8_t> replies;
        peripherals_.Serve(replies);
        QueueForHost(channel, replies);
    }
    auto& queue = forHost_[channel];
    const auto count = static_cast<std::ptrdiff_t>(std::min(maxBytes, queue.size()));
    std::vector<uint8_t> taken(queue.begin(), queue.begin() + count);
    queue.erase(queue.begin(), queue.begin() + count);
    return taken;
}

void PrinterDevice::LogReceived(int channel, std::span<const uint8_t> bytes) {
    auto& log = received_[channel];
    log.insert(log.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> PrinterDevice::Received(int channel) const {
    const auto it = received_.find(channel);
    return it == received_.end() ? std::vector<uint8_t>{} : it->second;
}

std::size_t PrinterDevice::ReceivedCount(int channel) const {
    const auto it = received_.find(channel);
    return it == received_.end() ? 0 : it->second.size();
}

// Clears logs and counters only; held work, queued replies, faults and the paper state stay as
// they are.
void PrinterDevice::ClearLog() {
    received_.clear();
    frames_.clear();
    printed_.clear();
    identityRequests_ = 0;
    selfTests_ = 0;
    engine_.ClearLog();
    config_.ClearLog();
}

void PrinterDevice::OnIdentityRequest() {
    ++identityRequests_;
    // While the ignore fault is armed, each request is counted but not answered, and the fault's
    // count runs down by one.
    if (faults_.ignoreIdentityRequests > 0) {
        --faults_.ignoreIdentityRequests;
        return;
    }
    // The identity carries the option flags as they stand now.
    QueueForHost(printerChannel_, config_.IdentityReply(identityName_));
}

void PrinterDevice::OnSensorRequest() {
    // Answered at once, even while printing is stopped: the host learns why.
    const uint8_t sensor[] = {SensorByte()};
    QueueForHost(printerChannel_, sensor);
}

void PrinterDevice::ChangePaper(PaperChange change) {
    // If the change leaves the roll stopped, PrintHeld does nothing and the work stays held.
    paper_.Change(change);
    PrintHeld();
}

void PrinterDevice::Hold(HeldWork::Kind kind, std::span<const uint8_t> bytes) {
    held_.push_back({kind, {bytes.begin(), bytes.end()}});
    heldBytes_ += bytes.size();
}

void PrinterDevice::PrintHeld() {
    // Stops as soon as the roll stops again; what is left waits for the next paper change.
    while (!held_.empty() && !paper_.Stopped()) {
        HeldWork work = std::move(held_.front());
        held_.pop_front();
        heldBytes_ -= work.bytes.size();
        if (work.kind == HeldWork::Kind::kData) {
            // Data may run the paper out again part of the way through.
            const std::size_t printed = PrintData(work.bytes);
            // The unprinted tail goes back to the front, so it stays ahead of later work, and
            // heldBytes_ grows again by its size.
            if (printed < work.bytes.size()) {
                const std::span<const uint8_t> rest = std::span(work.bytes).subspan(printed);
                held_.push_front({HeldWork::Kind::kData, {rest.begin(), rest.end()}});
                heldBytes_ += rest.size();
            }
        } else {
            Print(work);
        }
    }
}

// Called from PrintHeld only for commands and self-tests; data goes through PrintData there, so
// that a partial print can be kept.
void PrinterDevice::Print(const HeldWork& work) {
    switch (work.kind) {
        case HeldWork::Kind::kCommand:
            engine_.Command(work.bytes);
            TakePaper();
            break;
        case HeldWork::Kind::kData:
            PrintData(work.bytes);
            break;
        case HeldWork::Kind::kSelfTest:
            PrintSelfTest();
            break;
    }
}

std::size_t PrinterDevice::PrintData(std::span<const uint8_t> bytes) {
    std::size_t done = 0;
    // Hands the engine one line at a time, each ending after its 0x0A or at the end of the input,
    // so the roll can stop between lines. E.g. "AB\nCD" goes as "AB\n" and then "CD"; if the paper
    // runs out after the first, 3 is returned.
    while (done < bytes.size() && !paper_.Stopped()) {
        const auto rest = bytes.subspan(done);
        const auto feed = std::find(rest.begin(), rest.end(), uint8_t{0x0A});
        const std::size_t line = feed == rest.end() ? rest.size() : static_cast<std::size_t>(feed - rest.begin()) + 1;
        const auto piece = rest.first(line);
        printed_.insert(printed_.end(), piece.begin(), piece.end());
        engine_.Text(piece);
        TakePaper();
        done += line;
    }
    return done;
}

void PrinterDevice::TakePaper() {
    // Passes only the dots fed since the last call; fedTaken_ must follow every engine call, or
    // the same dots would be counted twice.
    paper_.Advance(engine_.FedDots() - fedTaken_);
    fedTaken_ = engine_.FedDots();
}

void PrinterDevice::OnSelfTest() {
    // The self-test waits behind earlier held work, so output keeps its order.
    if (Holding()) {
        Hold(HeldWork::Kind::kSelfTest, {});
        return;
    }
    PrintSelfTest();
}

void PrinterDevice::PrintSelfTest() {
    ++selfTests_;
    const SettingValues& values = config_.Values();
    std::vector<std::string> lines{"SELF-TEST",
                                   "Model: " + std::string(model_.modelName),
                                   "Name: " + identityName_,
                                   "Firmware: " + firmware_,
                                   printerChannel_ != 0 ? "Protocol: framed" : "Protocol: raw ESC/POS",
                                   "Paper width: " + std::to_string(model_.paperWidth) + " dots"};
    // The settings a service technician asks for first; never the secrets.
    for (const auto& [key, label] : {std::pair{"Identification:SerialNumber", "Serial number"},
                                     {"General:PortSpeed", "Line speed"},
                                     {"Print:Density", "Density %"},
                                     {"Print:CodePage", "Code page"}}) {
        const auto it = values.find(key);
        // Settings that are missing or empty are left off the page.
        if (it != values.end() && !it->second.empty()) lines.push_back(std::string(label) + ": " + it->second);
    }
    engine_.SelfTestPage(lines, !model_.tearOff);
    TakePaper();
}

void PrinterDevice::OnCommand(std::span<const uint8_t> command) {
    std::vector<uint8_t> reply;
    // Configuration commands are answered even while printing is stopped, and they never reach the
    // engine.
    if (config_.Handle(command, reply)) {
        // A store that failed is passed up so that a framed printer can answer the request as
        // failed.
        if (config_.TakeStoreFailed()) requestFailed_ = true;
        if (!reply.empty()) QueueForHost(printerChannel_, reply);
        return;
    }
    // A print command that also changes a setting updates the configuration at once, even if the
    // command itself is then held.
    config_.Observe(command);
    if (Holding()) {
        Hold(HeldWork::Kind::kCommand, command);
        return;
    }
    engine_.Command(command);
    TakePaper();
}

// Unknown commands go to the engine at once and are never held.
void PrinterDevice::OnUnknownCommand(uint8_t prefix, uint8_t code) { engine_.UnknownCommand(prefix, code); }

void PrinterDevice::OnPrintData(std::span<const uint8_t> bytes) {
    // While holding, all of the data is kept; otherwise only the part after the point where the
    // paper ran out is kept.
    const std::size_t printed = Holding() ? 0 : PrintData(bytes);
    if (printed < bytes.size()) Hold(HeldWork::Kind::kData, bytes.subspan(printed));
}

}  // namespace morvane::virtualprinter
