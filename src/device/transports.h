#pragma once
// Opening the four kinds of port. Each returns the open transport, or nullptr with `result` set to
// the SDK result code of the failure.

#include "device/transport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vorn {

/// TCP to a dotted IPv4 address; the connect gives up after `connectMs`.
std::unique_ptr<Transport> OpenTcpTransport(const std::string& host, std::uint16_t port, int connectMs,
                                            int& result);

/// A serial device, raw 8N1 at `baud`, exclusively (TIOCEXCL and flock, so root is kept out too),
/// never as controlling terminal. Anything but a terminal device is refused.
std::unique_ptr<Transport> OpenSerialTransport(const std::string& path, int baud, int& result);

/// A parallel device (/dev/lp*, or /dev/usb/lp* which can also be read); exclusive.
std::unique_ptr<Transport> OpenParallelTransport(const std::string& path, int& result);

/// The first attached USB device with a printer-class interface; `vidPid` gets its
/// "VID_hhhh&PID_hhhh".
std::unique_ptr<Transport> OpenUsbPrinterTransport(int& result, std::string& vidPid);

} // namespace vorn
