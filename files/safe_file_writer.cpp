// Safe save: temporary file in the target's folder, flushed to disk, then renamed over it.
#include "files/safe_file_writer.h"

#include "files/io_error.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvex {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

// Writing through a link writes the file it points to, so the new file goes beside that.
std::string resolveTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr)
            return resolved;
    }
    return path;
}

// Refuse what opening the target for writing would refuse, before anything is written.
void checkTargetWritable(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT)
            throwIoError(errno, target);
        return; // a new file; its folder is checked when the temporary file is created
    }
    if (S_ISDIR(st.st_mode))
        throwIoError(EISDIR, target);
    if (::access(target.c_str(), W_OK) != 0)
        throwIoError(errno, target);
}

mode_t newFileMode(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string tempNameFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const auto slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "." + name + ".korvex-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter++);
}

} // namespace

SafeFileWriter::SafeFileWriter(const std::string& path) : target_(resolveTarget(path)) {
    checkTargetWritable(target_);
    const mode_t mode = newFileMode(target_);
    for (int attempt = 0; fd_ < 0; ++attempt) {
        temp_ = tempNameFor(target_);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd_ < 0 && (errno != EEXIST || attempt > 100))
            throwIoError(errno, path);
    }
    ::fchmod(fd_, mode); // open() applied the umask; keep the old file's permissions
    buffer_.resize(kBufferSize);
}

SafeFileWriter::~SafeFileWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.c_str());
    }
}

char* SafeFileWriter::reserve(std::size_t n) {
    if (buffer_.size() - used_ < n) {
        flush();
        if (buffer_.size() < n)
            buffer_.resize(n);
    }
    return buffer_.data() + used_;
}

void SafeFileWriter::flush() {
    const char* p = buffer_.data();
    std::size_t left = used_;
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwIoError(errno, target_);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    used_ = 0;
}

void SafeFileWriter::commit() {
    flush();
    if (::fsync(fd_) != 0)
        throwIoError(errno, target_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        throwIoError(err, target_);
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        throwIoError(err, target_);
    }
}

} // namespace korvex
