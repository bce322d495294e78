// The serial port on POSIX calls: exclusive open, raw 8N1 termios, non-blocking reads and
// writes, and the signs of a port that has gone.
#include "cli/serial_port.h"

#include "machine/serial_settings.h"
#include "model/number_text.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace korvex::cli {

namespace {

// The termios constant of each rate in the table; B0 for one without, set through termios2
// (Marlin's default of 250000 has none; Linux takes it as a rate of its own).
speed_t speedConstant(int rate) {
    switch (rate) {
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
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 500000:
        return B500000;
    case 576000:
        return B576000;
    case 921600:
        return B921600;
    case 1000000:
        return B1000000;
    case 1152000:
        return B1152000;
    case 1500000:
        return B1500000;
    case 2000000:
        return B2000000;
    case 2500000:
        return B2500000;
    case 3000000:
        return B3000000;
    case 3500000:
        return B3500000;
    case 4000000:
        return B4000000;
    default:
        return B0;
    }
}

#ifdef __linux__
// The kernel's termios2 (asm/termbits.h cannot be included beside termios.h): a rate by number.
struct LinuxTermios2 {
    tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed, c_ospeed;
};
constexpr tcflag_t kBaudOther = 0010000; // BOTHER

bool setOtherRate(int fd, int rate) {
    LinuxTermios2 t{};
    if (::ioctl(fd, _IOR('T', 0x2A, LinuxTermios2), &t) != 0) // TCGETS2
        return false;
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD);
    t.c_cflag |= kBaudOther;
    t.c_ispeed = t.c_ospeed = static_cast<speed_t>(rate);
    return ::ioctl(fd, _IOW('T', 0x2B, LinuxTermios2), &t) == 0; // TCSETS2
}
#else
bool setOtherRate(int, int) {
    errno = EINVAL;
    return false;
}
#endif

std::string systemText(int error) {
    return std::strerror(error);
}

bool goneErrno(int error) {
    return error == EIO || error == ENXIO || error == ENODEV || error == EBADF;
}

} // namespace

SerialPort::SerialPort(const std::string& path, int baud) : path_(path) {
    // The rate is one of the table's: readBaudRate() is the one reading of a rate.
    const speed_t constant = speedConstant(readBaudRate(integerText(baud)));
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENXIO || e == ENODEV)
            throw Error(portTroubleText(PortTrouble::NoSuchPort, path));
        if (e == EBUSY) // another program holds it with TIOCEXCL
            throw Error(portTroubleText(PortTrouble::Busy, path));
        if (e == EACCES || e == EPERM)
            throw Error(portTroubleText(PortTrouble::Denied, path));
        throw Error(portTroubleText(PortTrouble::Other, path, systemText(e)));
    }
    // From here on the destructor does not run: close on every error. The reason follows the
    // port's name, as the failure's place.
    auto fail = [&](std::string reason) {
        ::close(fd_);
        fd_ = -1;
        throw Error(portTroubleText(PortTrouble::Other, path, reason));
    };
    // flock finds those who had it before us; TIOCEXCL, set only once it is ours, keeps others
    // from opening it after us.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        if (e == EWOULDBLOCK) {
            ::close(fd_);
            fd_ = -1;
            throw Error(portTroubleText(PortTrouble::Busy, path));
        }
        fail(systemText(e));
    }
    if (::ioctl(fd_, TIOCEXCL) != 0 && errno != ENOTTY)
        fail(systemText(errno));
    termios t{};
    if (::tcgetattr(fd_, &t) != 0)
        fail(systemText(errno));
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
    t.c_cflag |= CS8;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (constant != B0 && (::cfsetispeed(&t, constant) != 0 || ::cfsetospeed(&t, constant) != 0))
        fail(systemText(errno));
    if (::tcsetattr(fd_, TCSANOW, &t) != 0)
        fail(systemText(errno));
    if (constant == B0 && !setOtherRate(fd_, baud)) {
        const int e = errno;
        ::close(fd_);
        fd_ = -1;
        throw Error(portTroubleText(PortTrouble::BaudRefused, path, systemText(e), baud));
    }
    // Whatever the controller said before we listened is stale.
    ::tcflush(fd_, TCIOFLUSH);
}

SerialPort::~SerialPort() {
    if (fd_ >= 0)
        ::close(fd_);
}

void SerialPort::gone(std::string_view why) const {
    throw PortGoneError(why.empty() ? portTroubleText(PortTrouble::Gone, path_)
                                    : portTroubleText(PortTrouble::Other, path_, why));
}

bool SerialPort::wait(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    const int n = ::poll(&p, 1, timeoutMs);
    if (n < 0) {
        if (errno == EINTR) // a signal: the loop looks at its flag
            return false;
        gone(systemText(errno));
    }
    if (n == 0)
        return false;
    if (p.revents & POLLIN)
        return true; // read what is left first; the hang-up shows after
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
        gone({});
    return false;
}

std::string SerialPort::read() {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) // a terminal in raw mode without VMIN: nothing there
            return bytes;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return bytes;
        if (goneErrno(errno)) {
            if (!bytes.empty())
                return bytes; // the last words; the loss shows at the next read
            gone({});
        }
        gone(systemText(errno));
    }
}

void SerialPort::write(std::string_view bytes) {
    using Clock = std::chrono::steady_clock;
    // A port that takes nothing for this long is as good as gone.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            if (goneErrno(errno))
                gone({});
            gone(systemText(errno));
        }
        if (Clock::now() >= deadline)
            gone("the port takes no more bytes");
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 50) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            gone({});
    }
}

} // namespace korvex::cli
