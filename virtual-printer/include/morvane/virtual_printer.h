// A Morvane printer simulated on a pseudo-terminal, a TCP port or both.
//
// The printer serves one pty: the host opens the slave side (DevicePath())
// like a serial port and talks to it exactly as to a real printer, either in
// the framed multi-channel protocol or in plain ESC/POS. With a listen
// address in its options it also takes one TCP connection at a time
// (TcpAddress()), which carries the same bytes as the pty. Everything the
// printer receives is logged so that tests can check what the host sent
// (read through Inspect and a PrinterView), and a set of fault switches
// (printer_faults.h) makes the printer misbehave on purpose. The
// printing commands are interpreted into a page of printed items (see
// printed_page.h) that tests can inspect; the items are drawn like a print
// preview (receipt_renderer.h), and with an output folder each finished
// receipt is written there as a PNG file.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "morvane/printed_page.h"
#include "morvane/paper_change.h"
#include "morvane/printer_faults.h"
#include "morvane/printer_models.h"
#include "morvane/printer_options.h"
#include "morvane/virtual_peripherals.h"
#include "morvane/written_receipt.h"

namespace morvane::virtualprinter {

class PrinterView;

class VirtualPrinter {
public:
    // Told about every receipt written, from the thread that wrote it (the
    // serving thread, or the caller of WriteReceiptNow).
    using ReceiptListener = std::function<void(const WrittenReceipt&)>;

    explicit VirtualPrinter(Options options, ReceiptListener onReceipt = {});
    ~VirtualPrinter();  // stops and closes the pty
    VirtualPrinter(const VirtualPrinter&) = delete;
    VirtualPrinter& operator=(const VirtualPrinter&) = delete;

    // Opens a fresh pty and the TCP port and starts serving them. False
    // (with errno set when a line could not be opened) when the options are
    // invalid (model index outside 0..12, a listen address that does not
    // parse, neither pty nor TCP) or a line cannot be set up; true when the
    // printer is already running.
    bool Start();
    // Stops serving and closes the pty and the TCP port; the host then sees
    // the line hang up. DevicePath() and TcpAddress() keep reporting the last
    // ones. Start() may be called again and serves a new pty (and a new TCP
    // port when the options asked for any free one).
    void Stop();
    // Pulls the line away from the host. A printer that listens on TCP
    // closes the connection it serves (if any) and waits for the next one:
    // a network printer that dropped its host. A printer on a pty alone
    // stops, as Stop() does: one switched off or unplugged. Returns once
    // done; must not be called from a receipt listener.
    void HangUp();
    bool Running() const;

    const std::string& DevicePath() const;  // slave path such as /dev/pts/7; empty without a pty
    // The TCP address as a host names it, "tcp://127.0.0.1:9100" or
    // "tcp://[::1]:9100", with the port picked when the options gave 0;
    // empty when the printer has not listened.
    std::string TcpAddress() const;
    uint16_t TcpPort() const;  // 0 when the printer has not listened
    const Options& GetOptions() const;

    // Reads what the printer holds: calls inspect with a view of it (and
    // with args after the view), under the printer's lock, and returns what
    // inspect returns, copied before the lock is let go. Every reading in
    // one call sees the same moment, while the host goes on talking. A
    // reading of the view can be named directly:
    //     printer.Inspect(&PrinterView::Cuts)
    //     printer.Inspect(&PrinterView::Received, 1)
    // inspect must not call the printer (the lock is held).
    template <typename Inspector, typename... Args>
    auto Inspect(Inspector&& inspect, Args&&... args) const;

    void SetFaults(const Faults& faults);
    void SetSensorByte(uint8_t sensor);
    // Runs the paper out, trips the near-end sensor, loads a fresh roll,
    // opens or closes the cover. What was kept while printing was stopped
    // prints as soon as it can go on.
    void ChangePaper(PaperChange change);

    // Makes the device hold bytes for the host on a channel: the framed
    // printer hands them out on fetch requests; the raw printer (channel 0)
    // writes them to the line at once.
    void QueueForHost(int channel, std::span<const uint8_t> bytes);

    // Empties the logs, the printed page and the unknown-command notes, and
    // resets the counters (see PrinterView). What the printer keeps in force
    // (modes, margin, code page, density, barcode settings, stored logo)
    // stays.
    void ClearLog();

    // Ends the receipt in progress and writes it; its path, or empty when
    // there is no output folder or nothing was printed since the last cut.
    std::string WriteReceiptNow();

    // The peripherals, driven from outside while the printer runs (a
    // printer in raw mode has none: these change nothing it shows).
    void QueueSwipe(const Swipe& swipe);
    void QueueScan(const Scan& scan);
    void SetSmartCardInserted(bool inserted);
    void SetContactlessCard(bool present);

    // Sleep until the log holds at least that many frames / received bytes on
    // a channel, or the time limit passes. True when the count was reached.
    bool WaitForFrames(std::size_t count, std::chrono::milliseconds limit) const;
    bool WaitForReceived(int channel, std::size_t count, std::chrono::milliseconds limit) const;
    // Sleep until a host is connected over TCP (connected true) or none is,
    // or the time limit passes. True when it came to that.
    bool WaitForTcpHost(bool connected, std::chrono::milliseconds limit) const;

private:
    friend class PrinterView;
    class Impl;

    // Calls visit with a view of the printer under its lock.
    void Visit(const std::function<void(const PrinterView&)>& visit) const;

    std::unique_ptr<Impl> impl_;
};

// The printer's state as VirtualPrinter::Inspect hands it over; valid only
// during that call.
class PrinterView {
public:
    PrinterView(const PrinterView&) = delete;
    PrinterView& operator=(const PrinterView&) = delete;

    // The faults in force, with the counters as far as they have been used up.
    Faults CurrentFaults() const;

    // Raw mode: every byte received, on channel 0. Framed mode: the accepted
    // payload of the data frames for that channel (1 printer, 16 peripherals).
    std::vector<uint8_t> Received(int channel) const;
    // Framed mode: every request frame as received (header and payload), in order.
    std::vector<std::vector<uint8_t>> Frames() const;
    // Bytes the command interpreter took as text: characters and line
    // controls, without commands, their arguments or image data.
    std::vector<uint8_t> Printed() const;
    int IdentityRequests() const;  // ESC Z interpreted (answered or ignored) since ClearLog
    int SelfTests() const;         // ESC . interpreted since ClearLog

    // What the printing commands printed on the receipt in progress, in
    // paper order. A receipt's items are let go once it ends (a cut, or a
    // tear-off model's host closing the line) or, with an output folder,
    // once it is written, so a printer that runs for long holds no more than
    // one receipt; the readings below that read the page see the same.
    std::vector<PageItem> PageItems() const;
    // The raster bands (ESC *) stacked top to bottom on a picture as wide as
    // the paper, each at the left margin it was printed with.
    Bitmap Picture() const;
    std::vector<TextRun> TextRuns() const;
    std::vector<BarcodeRecord> Barcodes() const;
    std::vector<int> Feeds() const;  // ESC J distances in order
    int Cuts() const;                // ESC i and GS V since ClearLog
    int LogoPrints() const;          // GS / since ClearLog
    int LastLogoMode() const;        // mode of the latest GS /; -1 when none since ClearLog
    // The logo as last downloaded with GS *, decoded in the model's format;
    // empty when none was downloaded since the printer was made.
    Bitmap StoredLogo() const;
    int CodePage() const;          // latest ESC t / ESC u argument; -1 when none came
    char CodePageCommand() const;  // 't' or 'u' for the command that set it; 0 when none came
    int Density() const;           // latest ESC Y argument; -1 when none came
    // The paper and the cover, and the bytes kept while printing is stopped.
    bool PaperOut() const;
    bool PaperNearEnd() const;
    bool CoverOpen() const;
    std::int64_t PaperLeftDots() const;  // -1 for an endless roll
    std::size_t HeldBytes() const;
    uint8_t SensorByte() const;  // the answer to ESC v as it stands
    // A note per ESC or GS sequence the printer does not know, such as
    // "ESC 70"; those two bytes were skipped, the rest went on as usual.
    // Only the latest 16 notes are kept, oldest first; the count says how
    // many sequences were unknown since ClearLog.
    std::vector<std::string> UnknownCommands() const;
    std::uint64_t UnknownCommandCount() const;

    // The printer's configuration as it stands, by setting name.
    std::map<std::string, std::string> Configuration() const;
    // What a host that loads the settings of this model reads back: the
    // settings the model reports, by name, with their values.
    std::map<std::string, std::string> ReportedSettings() const;
    // Configuration writes the printer could not apply, by command ("GS c"),
    // since ClearLog; their values are never noted.
    std::vector<std::string> RejectedWrites() const;
    int Stores() const;  // store commands since ClearLog

    // The receipt in progress (what was printed since the last cut, or since
    // ClearLog), rendered now at the paper width, one pixel per dot.
    Bitmap RenderReceipt() const;
    // Paths of the receipts written so far, in order.
    std::vector<std::string> WrittenReceipts() const;

    std::size_t QueuedSwipes() const;
    std::size_t QueuedScans() const;
    // The MIFARE card's memory and serial, as the card holds them.
    std::array<uint8_t, 16> ContactlessBlock(int block) const;
    uint32_t ContactlessSerial() const;
    // A record of the smart card's application (1 or 2).
    std::vector<uint8_t> SmartCardRecord(int number) const;

private:
    friend class VirtualPrinter;
    explicit PrinterView(const VirtualPrinter::Impl& printer) : printer_(printer) {}

    const VirtualPrinter::Impl& printer_;
};

template <typename Inspector, typename... Args>
auto VirtualPrinter::Inspect(Inspector&& inspect, Args&&... args) const {
    // A reference into the printer would outlive the lock: results are copied.
    using Result = std::remove_cvref_t<std::invoke_result_t<Inspector&, const PrinterView&, Args&...>>;
    if constexpr (std::is_void_v<Result>) {
        Visit([&](const PrinterView& view) { std::invoke(inspect, view, args...); });
    } else {
        std::optional<Result> result;
        Visit([&](const PrinterView& view) { result.emplace(std::invoke(inspect, view, args...)); });
        return std::move(*result);
    }
}

}  // namespace morvane::virtualprinter
