// Driving a running virtual printer from outside: one command a line, as
// typed by a person or sent by a test, over a Unix stream socket.
//
//   swipe <tracks>        queue a card swipe, e.g. swipe %B4111...^DOE/J^2512101?;4111...=2512101?
//   scan <type> <data>    queue a barcode for the scanner, e.g. scan 8 4006381333931
//   insert-card           put a card in the contact slot
//   remove-card           take it out
//   contactless on|off    put the MIFARE card in the reader's field or take it away
//   hangup                drop the TCP host (a printer on a pty alone stops)
//   status                what is queued and inserted
//   help                  this list
//
// Every command is answered with one line: "ok" (or the status), or
// "error: <why>". A client that does not read its answers is dropped once
// 64 KiB of them wait for it; beyond 32 clients a new one is told "error:
// too many clients" and let go.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace morvane::virtualprinter {

class VirtualPrinter;

// Runs one command line against the printer; the answer line without its
// line end.
std::string RunControlCommand(VirtualPrinter& printer, std::string_view line);

// Listens on a Unix socket at a path and runs the commands of every
// client that connects, on a thread of its own, until destroyed.
class ControlServer {
public:
    ControlServer(VirtualPrinter& printer, std::string path);
    ~ControlServer();  // stops listening and removes the socket file
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Binds and starts serving; false (with errno set) when the socket
    // cannot be made. An older socket file at the path is replaced.
    bool Start();
    const std::string& Path() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace morvane::virtualprinter
