/*
 * Supplies the shared PeripheralReaders, built on first call and kept thereafter, the connection's
 * peripheral channel, and whether the serial port's detected protocol is framed.
 */
#include "peripherals/peripheral_readers.h"

#include "core/connection.h"
#include "transport/protocol_stream.h"

namespace morvane::peripherals {

PeripheralReaders& Readers() {
    static PeripheralReaders readers;
    return readers;
}

transport::Stream& PeripheralStream() { return Connection::Instance().PeripheralChannel(); }

bool PrinterIsFramed() {
    bool framed = false;
    transport::DetectProtocol(Connection::Instance().SerialPort(), framed);
    return framed;
}

}  // namespace morvane::peripherals
