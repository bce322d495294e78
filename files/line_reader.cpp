// Streaming line reader shared by the cut file reader and the DXF import.
#include "files/line_reader.h"

#include "files/io_error.h"
#include "model/error.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvex {

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
// A line spanning a refill is gathered whole up to this size; a longer one comes in pieces.
// Real files' lines are under a hundred bytes.
constexpr std::size_t kLongLine = 64 * 1024;
using detail::kCtrlZ;

} // namespace

LineReader::LineReader(const std::string& path) : LineReader(path, kBufferSize, kLongLine) {}

LineReader::LineReader(const std::string& path, std::size_t bufferSize, std::size_t longLine,
                       std::uint64_t mostBytes)
    : path_(path), longLine_(longLine), mostBytes_(mostBytes) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throwIoError(errno, path);
    struct stat st {};
    if (::fstat(fd_, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            throwIoError(EISDIR, path);
        }
        if (S_ISREG(st.st_mode))
            size_ = static_cast<std::uint64_t>(st.st_size);
        if (size_ > mostBytes_) {
            ::close(fd_);
            fd_ = -1;
            throw TextTooLargeError();
        }
    }
    buffer_.resize(std::max<std::size_t>(bufferSize, 1));
    cur_ = end_ = buffer_.data();
}

LineReader LineReader::fromMemory(std::string_view text) {
    LineReader r;
    r.cur_ = text.data();
    r.end_ = text.data() + text.size();
    r.size_ = text.size();
    return r;
}

LineReader::LineReader(LineReader&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), buffer_(std::move(other.buffer_)),
      cur_(other.cur_), end_(other.end_), carry_(std::move(other.carry_)),
      longLine_(other.longLine_), continues_(other.continues_), ended_(other.ended_),
      drained_(other.drained_), size_(other.size_), read_(other.read_),
      mostBytes_(other.mostBytes_) {
    other.fd_ = -1;
}

LineReader::~LineReader() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Every byte of the file comes through here, so that the size limit holds for a stream whatever
// the reader above does with its lines.
std::size_t LineReader::readSome(char* to, std::size_t room) {
    for (;;) {
        const ssize_t n = ::read(fd_, to, room);
        if (n >= 0) {
            read_ += static_cast<std::uint64_t>(n);
            if (read_ > mostBytes_)
                throw TextTooLargeError();
            drained_ = n == 0;
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR)
            throwIoError(errno, path_);
    }
}

bool LineReader::fill() {
    if (fd_ < 0 || drained_)
        return false;
    const std::size_t n = readSome(buffer_.data(), buffer_.size());
    if (n == 0)
        return false;
    cur_ = buffer_.data();
    end_ = cur_ + n;
    return true;
}

std::string_view LineReader::peekStart(std::size_t most) {
    if (fd_ >= 0) {
        assert(read_ == static_cast<std::uint64_t>(end_ - buffer_.data()) &&
               cur_ == buffer_.data() && "peekStart before the first line");
        most = std::min(most, buffer_.size());
        // A pipe hands over what its writer has written so far: read on until enough is here.
        std::size_t held = static_cast<std::size_t>(end_ - cur_);
        while (held < most && !drained_)
            held += readSome(buffer_.data() + held, most - held);
        end_ = cur_ + held;
    }
    return {cur_, std::min(most, static_cast<std::size_t>(end_ - cur_))};
}

bool LineReader::atEndSlow() {
    while (continues_)
        readMore(); // the rest of a long line
    if (ended_)
        return true;
    if (cur_ == end_ && !fill()) {
        ended_ = true;
        return true;
    }
    if (*cur_ == kCtrlZ) {
        ended_ = true;
        cur_ = end_; // nothing after it is read
    }
    return ended_;
}

std::string_view LineReader::readLineSlow() {
    if (atEnd())
        return {};
    carry_.clear();
    for (;;) {
        const char* stop = detail::findLineStop(cur_, end_);
        if (stop != end_)
            return finishLine(stop);
        std::string_view piece(cur_, static_cast<std::size_t>(end_ - cur_));
        cur_ = end_;
        if (fd_ < 0) {
            // Text in memory: nothing follows, and the line is there to be handed over whole.
            ended_ = true;
            return piece;
        }
        if (carry_.size() + piece.size() > longLine_) {
            // Too long to gather: this is the first piece.
            if (!carry_.empty()) {
                carry_.append(piece);
                piece = carry_;
            }
            continues_ = true;
            return piece;
        }
        // No line end in this buffer: keep the piece and read on.
        carry_.append(piece);
        if (!fill()) {
            ended_ = true;
            return carry_;
        }
    }
}

std::string_view LineReader::readMore() {
    if (!continues_)
        return {};
    // The piece before ended with the buffer.
    carry_.clear();
    if (!fill()) {
        continues_ = false;
        ended_ = true;
        return {};
    }
    const char* stop = detail::findLineStop(cur_, end_);
    if (stop == end_) {
        const std::string_view piece(cur_, static_cast<std::size_t>(end_ - cur_));
        cur_ = end_;
        return piece;
    }
    continues_ = false;
    return finishLine(stop);
}

std::string_view LineReader::finishLine(const char* stop) {
    std::string_view line(cur_, static_cast<std::size_t>(stop - cur_));
    if (!carry_.empty()) {
        carry_.append(line);
        line = carry_;
    }
    const char c = *stop;
    cur_ = stop + 1;
    if (c == kCtrlZ) {
        ended_ = true;
        cur_ = end_;
    } else if (c == '\r') {
        // A CR directly followed by LF is one line end, even across a refill.
        if (cur_ == end_) {
            if (carry_.empty()) {
                carry_.assign(line);
                line = carry_;
            }
            if (!fill())
                return line;
        }
        if (*cur_ == '\n')
            ++cur_;
    }
    return line;
}

} // namespace korvex
