#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/base_printer.h"
#include "tarvPPMorvane.h"
#include "transport/coalescing_stream.h"
#include "transport/protocol_stream.h"
#include "transport/rs232_stream.h"

namespace morvane {

// Which export family asks: they share one connection but differ in a few
// steps of the open and in how results are reported.
enum class ExportFamily { kOld, kNew };

// How the line to the printer stands, as an application is told.
enum class LinkState {
    kConnected,    // up, as far as anyone has found
    kLost,         // found gone, and not opened again
    kReconnected,  // found gone, then opened again onto the same model
};

class StepTimer;

// One printer connection: the serial port, the two framed channels on it,
// and the printer object of the model found at open. Every time limit
// counts on the clock given here, which must outlive the connection.
class Connection {
public:
    explicit Connection(std::unique_ptr<transport::SerialBackend> backend = transport::CreatePlatformSerialBackend(),
                        transport::Clock& clock = transport::SystemClock());
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The open sequence. Results as the newer family reports them: 0, -5
    // port already open (nothing changed), -3 port failed, -6 no identity,
    // -7 not recognised.
    int Open(ExportFamily family, int port, int baudRate, int hardwareFlow);
    // The same open for a printer by address ("COM3", "/dev/ttyUSB0",
    // "tcp://host:9100"): a numbered port opens as above; a device or a TCP
    // stream carries the same detection and identification. -9 for a
    // malformed address (nothing changed), -7 when this platform cannot
    // reach that kind of address, -3 when it cannot be reached.
    int OpenAt(ExportFamily family, std::string_view address, int baudRate, int hardwareFlow);
    // Closes the port; the printer object stays. Both closes send an open
    // print job first.
    void ClosePort();
    // Releases the printer object and closes the port.
    void CloseAndRelease();

    // A print job holds the printer's output from its begin to its end, so
    // that the operations in between share full frames and the job's last
    // frame goes out at its end: a receipt and its cut cost one exchange.
    // Begin: 0; -6 with no printer on an open line; -5 while a job is open
    // (that job goes on untouched).
    int BeginJob();
    // Sends the rest of the job: 0, or the code of the job's first send
    // that failed, even one an operation of the job was already told of;
    // -9 when no job is open.
    int EndJob();
    bool JobOpen() const { return jobOpen_; }

    printer::BasePrinter* Printer() const { return printer_.get(); }
    // Counts the printer objects this connection has made and released:
    // whoever keeps something for the printer object in place can tell
    // when it was replaced.
    std::uint64_t PrinterGeneration() const { return printerGeneration_; }
    // The line speed the last open asked for.
    int LineSpeed() const { return lineSpeed_; }
    transport::Stream* ActiveStream() const { return activeStream_; }
    const PrinterInfo& Info() const { return printerInfo_; }
    transport::RS232Stream& SerialPort() { return serialPort_; }
    transport::ProtocolStream& PeripheralChannel() { return peripheralChannel_; }
    // Whether the open found the framed protocol; the printer's output goes
    // through its printer channel then.
    bool Framed() const { return printerOutput_.Inner() == &printerChannel_; }
    // The flags of the printer channel's last reply (framed only).
    int LastReplyFlags() const { return printerChannel_.LastFlags(); }
    transport::ProtocolStream& PrinterChannel() { return printerChannel_; }
    // Opens the line of the last successful open again (same address,
    // speed and flow control) after it was found gone, and identifies the
    // printer anew. Only the same model counts: the new printer object,
    // fresh as the printer after power-on, takes the old one's place and
    // the link reads reconnected. On any failure the port is left closed
    // and the old object stays, so every later call fails until the next
    // reopen or open; -6 no identity (or nothing to reopen), -3 port
    // failed, -7 another model answered.
    int Reopen();
    // Whether the line found its other end gone: true when that is found
    // only now (the link then reads lost until an open or a reopen).
    bool FindLinkLoss();
    // Looks at the open line for a hang-up without sending anything.
    void ProbeLink();
    LinkState GetLinkState() const { return linkState_; }
    // The state as an application reads it: once read, reconnected turns
    // back to connected.
    LinkState TakeLinkState();
    // Whether the printer on the open port answers the framed protocol;
    // asked anew on each call (every failure of the probe counts as no).
    bool ProbeFramed();

private:
    // Writes the bytes with the plain write loop; the result is not checked.
    void WriteUnchecked(const std::uint8_t* bytes, int n);
    bool Identify(std::uint8_t* reply);
    // The open sequence from the line's open on, once the port knows what
    // to open.
    int OpenLine(ExportFamily family, int baudRate, int hardwareFlow);
    // Opens the port with the line settings and finds out which stream the
    // printer talks on; 0 or the port's failure.
    int StartLine(int baudRate, int flag, StepTimer& timer);
    // Makes the printer object for printerInfo_ and brings the printer to
    // its start-up state.
    void StartPrinter(ExportFamily family, StepTimer& timer);
    void ReleasePrinter();

    transport::RS232Stream serialPort_;
    // The back end the numbered ports open through, set aside while an
    // address of another kind has the line.
    std::unique_ptr<transport::SerialBackend> portBackend_;
    transport::ProtocolStream printerChannel_;
    transport::ProtocolStream peripheralChannel_;
    // What the printer object writes to: collects an operation's bytes in
    // front of the serial port or the framed printer channel.
    transport::CoalescingStream printerOutput_;
    transport::Stream* activeStream_ = nullptr;
    PrinterInfo printerInfo_{};
    std::unique_ptr<printer::BasePrinter> printer_;
    std::uint64_t printerGeneration_ = 0;
    int lineSpeed_ = 0;
    // What the last successful open asked for, for a reopen.
    int lineFlow_ = 0;
    ExportFamily family_ = ExportFamily::kNew;
    LinkState linkState_ = LinkState::kConnected;
    bool jobOpen_ = false;
};

}  // namespace morvane
