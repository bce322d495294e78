// The serial port on POSIX calls: exclusive open, raw 8N1 termios, non-blocking reads and
// writes, and the signs of a port that has gone.
#include "cli/serial_port.h"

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

struct BaudRate {
    int rate;
    speed_t constant; // B0 for a rate without one, set through termios2
};

// Marlin's default of 250000 has no B constant; Linux takes it as a rate of its own.
constexpr BaudRate kBaudRates[] = {
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {250000, B0},        {460800, B460800},
    {500000, B500000},   {576000, B576000},   {921600, B921600},   {1000000, B1000000},
    {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000},
    {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000}};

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

std::string baudRatesText() {
    std::string text;
    for (const BaudRate& b : kBaudRates)
        text += (text.empty() ? "" : ", ") + integerText(b.rate);
    return text;
}

SerialPort::SerialPort(const std::string& path, int baud) : path_(path) {
    const BaudRate* rate = nullptr;
    for (const BaudRate& b : kBaudRates)
        if (b.rate == baud)
            rate = &b;
    if (!rate)
        throw Error(integerText(baud) + " is not a baud rate korvex-cli sets: it takes " +
                    baudRatesText());
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENXIO || e == ENODEV)
            throw Error(korvex::Place{.file = path}, "no such port");
        if (e == EBUSY) // another program holds it with TIOCEXCL
            throw Error(path + " is busy: another program has it open");
        throw Error(korvex::Place{.file = path}, systemText(e));
    }
    // From here on the destructor does not run: close on every error. The reason follows the
    // port's name, as the failure's place.
    auto fail = [&](std::string reason) {
        ::close(fd_);
        fd_ = -1;
        throw Error(korvex::Place{.file = path}, std::move(reason));
    };
    // flock finds those who had it before us; TIOCEXCL, set only once it is ours, keeps others
    // from opening it after us.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        if (e == EWOULDBLOCK) {
            ::close(fd_);
            fd_ = -1;
            throw Error(path + " is busy: another program has it open");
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
    if (rate->constant != B0 &&
        (::cfsetispeed(&t, rate->constant) != 0 || ::cfsetospeed(&t, rate->constant) != 0))
        fail(systemText(errno));
    if (::tcsetattr(fd_, TCSANOW, &t) != 0)
        fail(systemText(errno));
    if (rate->constant == B0 && !setOtherRate(fd_, baud))
        fail("the port does not take " + integerText(baud) + " baud: " + systemText(errno));
    // Whatever the controller said before we listened is stale.
    ::tcflush(fd_, TCIOFLUSH);
}

SerialPort::~SerialPort() {
    if (fd_ >= 0)
        ::close(fd_);
}

void SerialPort::gone(std::string_view why) const {
    throw PortGoneError(path_ + ": " + std::string(why));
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
        gone("the port has gone");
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
            gone("the port has gone");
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
                gone("the port has gone");
            gone(systemText(errno));
        }
        if (Clock::now() >= deadline)
            gone("the port takes no more bytes");
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 50) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            gone("the port has gone");
    }
}

} // namespace korvex::cli
