#include "device/fd_transport.h"
#include "device/sdk.h"
#include "device/transports.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vorn {

namespace {
speed_t speedOf(int baud) {
    switch (baud) {
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B0;
    }
}

/// Opens a character device for exclusive use: flock as well as TIOCEXCL where given, because
/// TIOCEXCL does not keep root out and a second program on the same printer port mixes jobs.
int openExclusiveDevice(const std::string& path, int flags, int& fd) {
    fd = ::open(path.c_str(), flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ResultFromErrno(errno, IoPhase::Open);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        fd = -1;
        return SdkBadPortString;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        fd = -1;
        return ResultFromErrno(err, IoPhase::Open);
    }
    return SdkOk;
}
} // namespace

std::unique_ptr<Transport> OpenSerialTransport(const std::string& path, int baud, int& result) {
    speed_t speed = speedOf(baud);
    if (speed == B0) {
        result = SdkBadPortString;
        return nullptr;
    }
    int fd = -1;
    result = openExclusiveDevice(path, O_RDWR, fd);
    if (result != SdkOk)
        return nullptr;
    auto fail = [&](int code) {
        ::close(fd);
        result = code;
        return nullptr;
    };
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return fail(errno == ENOTTY ? SdkBadPortString : ResultFromErrno(errno, IoPhase::Open));
    if (::ioctl(fd, TIOCEXCL) != 0)
        return fail(ResultFromErrno(errno, IoPhase::Open));
    // Raw 8N1: printer data is binary (bitmaps, parameter blocks, firmware), so no byte may be
    // translated, swallowed as XON/XOFF or echoed.
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // VMIN 1 with a non-blocking descriptor: an empty line reads as EAGAIN and poll waits for a
    // byte. With VMIN 0 the terminal reports input ready at all times and a read of 0 bytes could
    // not be told from a hang-up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 ||
        ::tcsetattr(fd, TCSANOW, &tio) != 0)
        return fail(ResultFromErrno(errno, IoPhase::Open));
    // Bytes left over from an earlier exchange would be taken for the answer to the next one.
    ::tcflush(fd, TCIFLUSH);
    result = SdkOk;
    return std::make_unique<FdTransport>(fd, FdTransport::Kind::Serial, QuietGapsForSerial(baud));
}

std::unique_ptr<Transport> OpenParallelTransport(const std::string& path, int& result) {
    // The USB printer-class driver (/dev/usb/lp*) answers reads and poll; the old parallel driver
    // does neither, so it is opened for writing only.
    const bool usbPrinter = path.starts_with("/dev/usb/");
    int fd = -1;
    result = openExclusiveDevice(path, usbPrinter ? O_RDWR : O_WRONLY, fd);
    if (result != SdkOk)
        return nullptr;
    return std::make_unique<FdTransport>(fd, FdTransport::Kind::Parallel, QuietGapsForParallel(), usbPrinter,
                                         usbPrinter);
}

} // namespace vorn
