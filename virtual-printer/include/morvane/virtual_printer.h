// A Morvane printer simulated on a pseudo-terminal.
//
// The printer serves one pty: the host opens the slave side (DevicePath())
// like a serial port and talks to it exactly as to a real printer, either in
// the framed multi-channel protocol or in plain ESC/POS. Everything the
// printer receives is logged so that tests can check what the host sent, and
// a set of fault switches makes the printer misbehave on purpose. The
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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morvane/printed_page.h"
#include "morvane/virtual_peripherals.h"

namespace morvane::virtualprinter {

// How a model takes the logo download (GS *): rows of bytes with the
// leftmost dot in the most or the least significant bit, or columns of
// bytes with the topmost dot in the most significant bit.
enum class LogoFormat { kRowsMsbLeft, kRowsLsbLeft, kColumns };

// One printer model: the name shown to people, the name the printer itself
// reports in its identity reply, its printable width, its logo format and
// whether it has no knife: such a model only feeds the paper to a tear-off
// edge and is never sent ESC i or GS V.
struct ModelSpec {
    const char* modelName;
    const char* identityName;
    int paperWidth;  // dots
    LogoFormat logoFormat;
    bool tearOff = false;
    // The code page command whose table "Print:CodePage" is a position of:
    // 't' (ESC t) or 'u' (ESC u).
    char codePageCommand = 't';
};

// The thirteen models; the position in the list is the model index.
const std::vector<ModelSpec>& Models();

// Model index for a model name or identity name ("HX-41", "zl13"), compared
// without regard to case; -1 when no model has that name.
int ModelIndexByName(std::string_view name);

// The 32-byte answer to ESC Z: name padded with spaces to 22 bytes (cut at
// 22), three firmware bytes (cut at 3, padded with '0'), two zero bytes,
// capability bytes, a zero byte, configuration bytes.
std::vector<uint8_t> IdentityReply(std::string_view name, std::string_view firmware, const uint8_t (&capability)[2],
                                   const uint8_t (&config)[2]);

// Reads a configuration file: a JSON object of setting names and text
// values, added to values. False with a reason when it cannot be read or
// is not such an object.
bool ReadConfigurationFile(const std::string& path, std::map<std::string, std::string>& values, std::string& error);

struct Options {
    int model = 4;                   // model index 0..12
    std::string identityName;        // empty: the model's own identity name
    bool framed = true;              // framed protocol, or raw ESC/POS
    std::string firmware = "100";    // identity reply bytes 22-24, sent as given
    uint8_t capability[2] = {0, 0};  // identity reply bytes 27, 28
    uint8_t config[2] = {0, 0};      // identity reply bytes 30, 31
    uint8_t sensor = 0;              // answer to ESC v
    std::string outputDir;           // receipts are written here as PNG files; empty: none
    // Pacing, to measure a host against a real line: with a baud rate the
    // printer takes the host's bytes no faster than the line carries them
    // (10 bits a byte); every reply leaves latencyMs after the bytes that
    // asked for it have arrived. 0: as fast as the pseudo-terminal goes.
    int baud = 0;
    int latencyMs = 0;
    PeripheralOptions peripherals;  // card readers and scanner (framed printers only)
    // The printer's own configuration (settings by name, such as
    // "Print:Density" or "WiFi:IPAddress", with text values) starts from the
    // model's defaults and these values; with a configuration file, the
    // file's values (when it exists) come on top, and the whole
    // configuration is written back to it as JSON on every store command.
    // The file is for its owner only (mode 0600) and is replaced whole: a
    // store that cannot be written leaves the old file as it was, is noted
    // among the rejected writes and, on a framed line, answered as failed.
    std::map<std::string, std::string> settings;
    std::string configFile;
};

// A receipt written as receipt-NNNN.png, numbered on from the receipts an
// earlier run left in the folder: every cut ends one; on a tear-off
// model the host closing the line ends one too (when anything was printed).
// A receipt taller than one PNG file holds (a million rows) is written as
// parts from the top, receipt-NNNN-001.png, receipt-NNNN-002.png, ...
struct WrittenReceipt {
    int number = 0;                  // in the order ended, after the highest already in the folder
    std::string path;                // outputDir/receipt-0001.png, ...; the first part
    int width = 0;                   // dots
    std::int64_t height = 0;         // the whole receipt, all parts
    std::vector<std::string> paths;  // every file written, top part first
};

// Deliberate misbehaviour; may be changed at any time while the printer runs.
struct Faults {
    bool silent = false;             // log what arrives but interpret and answer nothing
    int ignoreIdentityRequests = 0;  // this many ESC Z go unanswered before the next is answered
    int busyReplies = 0;             // the next N data frames are answered busy and their payload dropped
    int replyDelayMs = 0;            // every reply leaves this much later
    bool failFlag = false;           // framed replies carry flag bit 0 (request failed)
    bool errorFlag = false;          // framed replies carry flag bit 2 (error)
};

class VirtualPrinter {
public:
    // Told about every receipt written, from the thread that wrote it (the
    // serving thread, or the caller of WriteReceiptNow).
    using ReceiptListener = std::function<void(const WrittenReceipt&)>;

    explicit VirtualPrinter(Options options, ReceiptListener onReceipt = {});
    ~VirtualPrinter();  // stops and closes the pty
    VirtualPrinter(const VirtualPrinter&) = delete;
    VirtualPrinter& operator=(const VirtualPrinter&) = delete;

    // Opens a fresh pty and starts serving it. False when the options are
    // invalid (model index outside 0..12) or the pty cannot be set up; true
    // when the printer is already running.
    bool Start();
    // Stops serving and closes the pty; the host then sees the line hang up.
    // DevicePath() keeps reporting the last path. Start() may be called again
    // and serves a new pty.
    void Stop();
    // Pulls the line away from the host: the same as Stop(), named for tests
    // that simulate a printer that is switched off or unplugged.
    void HangUp();
    bool Running() const;

    const std::string& DevicePath() const;  // slave path such as /dev/pts/7
    const Options& GetOptions() const;

    void SetFaults(const Faults& faults);
    // The faults in force, with the counters as far as they have been used up.
    Faults CurrentFaults() const;
    void SetSensorByte(uint8_t sensor);

    // Makes the device hold bytes for the host on a channel: the framed
    // printer hands them out on fetch requests; the raw printer (channel 0)
    // writes them to the line at once.
    void QueueForHost(int channel, std::span<const uint8_t> bytes);

    // Raw mode: every byte received, on channel 0. Framed mode: the accepted
    // payload of the data frames for that channel (1 printer, 16 peripherals).
    std::vector<uint8_t> Received(int channel) const;
    // Framed mode: every request frame as received (header and payload), in order.
    std::vector<std::vector<uint8_t>> Frames() const;
    // Bytes the command interpreter took as text: characters and line
    // controls, without commands, their arguments or image data.
    std::vector<uint8_t> Printed() const;
    // Empties the logs above, the printed page and the unknown-command notes,
    // and resets the counters below. What the printer keeps in force (modes,
    // margin, code page, density, barcode settings, stored logo) stays.
    void ClearLog();
    int IdentityRequests() const;  // ESC Z interpreted (answered or ignored)
    int SelfTests() const;         // ESC . interpreted

    // What the printing commands printed on the receipt in progress, in
    // paper order. A receipt's items are let go once it ends (a cut, or a
    // tear-off model's host closing the line) or, with an output folder,
    // once it is written, so a printer that runs for long holds no more than
    // one receipt; the accessors below that read the page see the same.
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
    // Ends the receipt in progress and writes it; its path, or empty when
    // there is no output folder or nothing was printed since the last cut.
    std::string WriteReceiptNow();

    // The peripherals, driven from outside while the printer runs (a
    // printer in raw mode has none: these change nothing it shows).
    void QueueSwipe(const Swipe& swipe);
    void QueueScan(const Scan& scan);
    void SetSmartCardInserted(bool inserted);
    void SetContactlessCard(bool present);
    std::size_t QueuedSwipes() const;
    std::size_t QueuedScans() const;
    // The MIFARE card's memory and serial, as the card holds them.
    std::array<uint8_t, 16> ContactlessBlock(int block) const;
    uint32_t ContactlessSerial() const;
    // A record of the smart card's application (1 or 2).
    std::vector<uint8_t> SmartCardRecord(int number) const;

    // Sleep until the log holds at least that many frames / received bytes on
    // a channel, or the time limit passes. True when the count was reached.
    bool WaitForFrames(std::size_t count, std::chrono::milliseconds limit) const;
    bool WaitForReceived(int channel, std::size_t count, std::chrono::milliseconds limit) const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace morvane::virtualprinter
