#pragma once
// Turns operating-system and libusb failures into SDK result codes. Every transport classifies
// through these two functions, so what counts as "busy" or "gone" is decided in one place.

namespace vorn {

/// What the transport was doing when the failure happened; the same errno means different things
/// at open time (ENOENT: no such port) and during a transfer (EIO: the device went away).
enum class IoPhase { Open, Connect, Write, Read };

/// Result code for an errno value. EINTR is never passed here: callers retry it.
int ResultFromErrno(int err, IoPhase phase);

/// Result code for a libusb error code (LIBUSB_ERROR_*).
int ResultFromLibusb(int libusbError, IoPhase phase);

} // namespace vorn
