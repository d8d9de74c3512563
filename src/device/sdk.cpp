/*
 * Turns errors from the operating system and libusb into the SDK's own result codes, and those
 * codes into text for messages. One table feeds both the text lookup and the list of codes, so a
 * row added there appears in both. The two error mappers also take the I/O phase, because the same
 * system error means one thing while a port is being opened and another in mid-transfer. What the
 * libusb mapper does not settle itself goes on to the errno mapper.
 */
#include "device/sdk.h"

#include "device/io_result.h"

#include <cerrno>
#include <libusb.h>

namespace vorn {

namespace {
struct ResultRow {
    int code;
    const char* text;
};

// The texts follow a code in an error message, so each says what happened and, where the user can
// do something about it, what.
constexpr ResultRow kResultTable[] = {
    {SdkOk, "success"},
    {SdkStillOpen, "port still open"},
    {SdkNoPrinterObject, "no printer object: select the printer again"},
    {SdkBadPortString, "invalid port setting: edit the printer's port"},
    {SdkNotFound, "printer or port not found: check that it is connected and switched on"},
    {SdkPermissionDenied,
     "permission denied: install the udev rule 60-vorn-printers.rules (USB) or join the dialout group "
     "(serial), then reconnect the printer"},
    {SdkBusy, "port busy: another program is using it"},
    {SdkRefused, "connection refused: check the printer's address and that its network port is enabled"},
    {SdkTimedOut, "timed out: the printer did not respond"},
    {SdkWriteFailed, "sending to the printer failed"},
    {SdkReadFailed, "reading from the printer failed"},
    {SdkDisconnected, "printer disconnected"},
    {SdkNotOpen, "port not open"},
    {SdkOpenFailed, "the port could not be opened"},
    {SdkBadArgument, "invalid argument"},
};
} // namespace

// Built from the table on the first call and kept for the rest of the run, so callers may hold the
// reference.
const std::vector<int>& AllResultCodes() {
    static const std::vector<int> codes = [] {
        std::vector<int> v;
        for (const auto& row : kResultTable)
            v.push_back(row.code);
        return v;
    }();
    return codes;
}

std::string ResultCodeText(int code) {
    for (const auto& row : kResultTable)
        if (row.code == code)
            return row.text;
    return "unknown error";
}

SdkKind SdkKindOfProtocol(int protocol) {
    switch (protocol) {
    case 0:
        return SdkKind::Esc;
    case 3:
        return SdkKind::Cpcl;
    default:
        return SdkKind::Tspl;
    }
}

int ResultFromErrno(int err, IoPhase phase) {
    switch (err) {
    case 0:
        return SdkOk;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EHOSTUNREACH:
    case ENETUNREACH:
        // At open time the port or host is not there; mid-transfer the device went away.
        return phase == IoPhase::Open || phase == IoPhase::Connect ? SdkNotFound : SdkDisconnected;
    case EACCES:
    case EPERM:
        return SdkPermissionDenied;
    case EBUSY:
    case EWOULDBLOCK:
        // flock(LOCK_NB) and TIOCEXCL answer EWOULDBLOCK/EBUSY for a port held by another program.
        return phase == IoPhase::Open ? SdkBusy : SdkTimedOut;
    case ECONNREFUSED:
        return SdkRefused;
    case ETIMEDOUT:
        return SdkTimedOut;
    case EPIPE:
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN:
    case ESHUTDOWN:
        return SdkDisconnected;
    // The phase decides: EIO while opening gives SdkOpenFailed (-20), in any other phase
    // SdkDisconnected (-18).
    case EIO:
        return phase == IoPhase::Open ? SdkOpenFailed : SdkDisconnected;
    case EINVAL:
        return phase == IoPhase::Open ? SdkBadPortString : SdkBadArgument;
    default:
        break;
    }
    // Errors without a case of their own are named after the step that failed. Read leaves the
    // switch and shares the final return, so every path yields a code.
    switch (phase) {
    case IoPhase::Open:
    case IoPhase::Connect:
        return SdkOpenFailed;
    case IoPhase::Write:
        return SdkWriteFailed;
    case IoPhase::Read:
        break;
    }
    return SdkReadFailed;
}

int ResultFromLibusb(int libusbError, IoPhase phase) {
    switch (libusbError) {
    case LIBUSB_SUCCESS:
        return SdkOk;
    case LIBUSB_ERROR_ACCESS:
        return SdkPermissionDenied;
    case LIBUSB_ERROR_NO_DEVICE:
        return phase == IoPhase::Open ? SdkNotFound : SdkDisconnected;
    case LIBUSB_ERROR_NOT_FOUND:
        return SdkNotFound;
    case LIBUSB_ERROR_BUSY:
        return SdkBusy;
    case LIBUSB_ERROR_TIMEOUT:
        return SdkTimedOut;
    case LIBUSB_ERROR_IO:
        return ResultFromErrno(EIO, phase);
    case LIBUSB_ERROR_INVALID_PARAM:
        return SdkBadArgument;
    default:
        break;
    }
    // -1 equals no errno constant, so it passes all the cases there and lands in the fallback by
    // phase: an unlisted libusb error during Write becomes SdkWriteFailed (-16), during Read
    // SdkReadFailed (-17).
    return ResultFromErrno(-1, phase);
}

} // namespace vorn
