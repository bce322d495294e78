// Safe save: temporary file in the target's folder, flushed to disk, then renamed over it.
#include "files/safe_file_writer.h"

#include "files/io_error.h"
#include "model/number_text.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvex {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
// The kernel's own limit on links followed while opening one path.
constexpr int kMaxLinks = 40;

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path of the file that opening `path` would write: links followed one at a time, a
// relative target taken from the link's own folder, until a name that is no link or does not
// exist yet (a dangling link creates its target, as opening it would).
std::string followLinks(std::string path) {
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        if (links == kMaxLinks)
            throwIoError(ELOOP, path);
        char to[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), to, sizeof to);
        if (n < 0)
            throwIoError(errno, path);
        if (static_cast<std::size_t>(n) == sizeof to)
            throwIoError(ENAMETOOLONG, path);
        const std::string target(to, static_cast<std::size_t>(n));
        const auto slash = path.find_last_of('/');
        path = target.front() == '/' || slash == std::string::npos
                   ? target
                   : path.substr(0, slash + 1) + target;
    }
}

// ".NAME.korvex-PID-N". The decorated name must still fit the folder's name limit, so a long
// NAME is cut; the pid and counter alone keep it unique. The cut backs off to a whole UTF-8
// character, as some file systems refuse names that are not valid UTF-8.
std::string temporaryName(const std::string& name, std::size_t nameMax) {
    static std::atomic<unsigned> counter{0};
    const std::string tail = ".korvex-" + integerText(::getpid()) + "-" + integerText(counter++);
    std::size_t keep = name.size();
    if (1 + keep + tail.size() > nameMax) {
        keep = nameMax > 1 + tail.size() ? nameMax - 1 - tail.size() : 0;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
    }
    return "." + name.substr(0, keep) + tail;
}

// For the existing file it replaces, the temporary file starts private and takes the file's
// mode afterwards; a new file gets the mode a plain open would give it (umask, default ACL).
int createTemporary(int folder, const std::string& name, const struct stat* existing,
                    std::string& temp) {
    long nameMax = ::fpathconf(folder, _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    const mode_t mode = existing != nullptr ? 0600 : 0666;
    for (int attempt = 0;; ++attempt) {
        temp = temporaryName(name, static_cast<std::size_t>(nameMax));
        const int fd =
            ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST || attempt == 100)
            return fd;
    }
}

int openOrThrow(const std::string& path, int flags) {
    for (;;) {
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
        if (fd >= 0)
            return fd;
        if (errno != EINTR) // a FIFO's open waits for a reader and may be interrupted
            throwIoError(errno, path);
    }
}

// A file system without Unix modes (FAT) refuses fchmod even to root; the content is what the
// save is for, so a refusal leaves the temporary file private rather than failing.
void keepOwnerAndMode(int fd, const struct stat& old) {
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

SafeFileWriter::SafeFileWriter(const std::string& path) {
    try {
        open(path);
    } catch (...) {
        finish();
        throw;
    }
    buffer_.resize(kBufferSize);
}

void SafeFileWriter::open(const std::string& path) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        throwIoError(errno, path);
    target_ = path;
    if (exists && S_ISDIR(st.st_mode))
        throwIoError(EISDIR, path);
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or FIFO takes the bytes itself; renaming a file over it would destroy it.
        fd_ = openOrThrow(path, O_WRONLY);
        return;
    }
    target_ = followLinks(path);
    struct stat resolved {};
    if (exists && (::lstat(target_.c_str(), &resolved) != 0 || !sameFile(st, resolved))) {
        // A link that names no path, as /proc/self/fd/N of a deleted file: only the open
        // path reaches the file, so it is written in place.
        target_ = path;
        fd_ = openOrThrow(path, O_WRONLY | O_TRUNC);
        return;
    }
    // Refuse what opening the file for writing would refuse, before anything is written.
    if (exists && ::access(target_.c_str(), W_OK) != 0)
        throwIoError(errno, target_);
    folder_ = ::open(folderOf(target_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0)
        throwIoError(errno, target_);
    name_ = nameOf(target_);
    fd_ = createTemporary(folder_, name_, exists ? &st : nullptr, temp_);
    if (fd_ < 0) {
        const int err = errno;
        temp_.clear();
        throwIoError(err, target_);
    }
    if (exists)
        keepOwnerAndMode(fd_, st);
}

SafeFileWriter::~SafeFileWriter() {
    finish();
}

void SafeFileWriter::finish() noexcept {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlinkat(folder_, temp_.c_str(), 0);
    temp_.clear();
    if (folder_ >= 0)
        ::close(folder_);
    folder_ = -1;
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
    // A pipe or character device has nothing to flush to disk and says EINVAL.
    if (::fsync(fd_) != 0 && (errno != EINVAL || folder_ >= 0))
        throwIoError(errno, target_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        throwIoError(errno, target_);
    if (folder_ >= 0 && ::renameat(folder_, temp_.c_str(), folder_, name_.c_str()) != 0)
        throwIoError(errno, target_);
    temp_.clear();
    finish();
}

} // namespace korvex
