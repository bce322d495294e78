// Safe save: temporary file in the target's folder, flushed to disk, then renamed over it.
#include "files/safe_file_writer.h"

#include "files/io_error.h"
#include "model/number_text.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/file.h>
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

// Interrupts that end a process by default. A save must not leave its temporary file (as big as
// the new content) behind when one of them ends it, so while a save runs their handler removes the
// temporary files, gives the signal back its former disposition and raises it again: the process
// still dies of that signal, as whoever started it expects.
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary files a handler removes. A handler may not allocate or lock, so each is a folder
// descriptor and a name in a fixed table; the descriptor, stored last, publishes the entry. More
// saves at once than entries go without the clean-up.
struct PendingTemporary {
    std::atomic<int> folder{-1};
    char name[NAME_MAX + 1];
};
static_assert(std::atomic<int>::is_always_lock_free, "read from signal handlers");
constexpr int kMaxPending = 16;
PendingTemporary g_pending[kMaxPending];

struct Disposition {
    int signal;
    struct sigaction previous;
    bool replaced;
};
// SIGXFSZ is ignored during a save so that passing the file-size limit makes write() fail with
// EFBIG, reported like any other failed write, instead of killing the process silently.
Disposition g_dispositions[] = {
    {SIGINT, {}, false}, {SIGTERM, {}, false}, {SIGHUP, {}, false}, {SIGXFSZ, {}, false}};

std::mutex g_mutex; // guards everything below and the claiming of table entries
int g_saves = 0;
bool g_claimed[kMaxPending] = {};
// A child forked during a save inherits the handler but must not remove its parent's file.
pid_t g_owner = 0;

void removeTemporariesAndDie(int signal) {
    if (::getpid() == g_owner) {
        for (PendingTemporary& p : g_pending) {
            const int folder = p.folder.load(std::memory_order_acquire);
            if (folder >= 0)
                ::unlinkat(folder, p.name, 0);
        }
    }
    for (const Disposition& d : g_dispositions) {
        if (d.signal == signal)
            ::sigaction(signal, &d.previous, nullptr);
    }
    ::raise(signal); // delivered, now with the former disposition, when the handler returns
}

using Handler = void (*)(int);

Handler ourHandler(int signal) {
    return signal == SIGXFSZ ? SIG_IGN : removeTemporariesAndDie;
}

bool isHandler(const struct sigaction& a, Handler handler) {
    return (a.sa_flags & SA_SIGINFO) == 0 && a.sa_handler == handler;
}

// Only a signal left at its default is taken over: a program with its own handler (or one that
// ignores SIGHUP under nohup) has decided what the signal does, and destructors clean up when
// that handler lets the program end normally.
void startGuarding() {
    const std::lock_guard lock(g_mutex);
    if (g_saves++ > 0)
        return;
    g_owner = ::getpid();
    for (Disposition& d : g_dispositions) {
        d.replaced = false;
        struct sigaction current {};
        if (::sigaction(d.signal, nullptr, &current) != 0 || !isHandler(current, SIG_DFL))
            continue;
        d.previous = current;
        struct sigaction ours {};
        ours.sa_handler = ourHandler(d.signal);
        sigemptyset(&ours.sa_mask);
        for (const int s : kCleanupSignals)
            sigaddset(&ours.sa_mask, s);
        ours.sa_flags = SA_RESTART;
        d.replaced = ::sigaction(d.signal, &ours, nullptr) == 0;
    }
}

void stopGuarding() {
    const std::lock_guard lock(g_mutex);
    if (--g_saves > 0)
        return;
    for (Disposition& d : g_dispositions) {
        struct sigaction current {};
        // A disposition set by someone else meanwhile is theirs to keep.
        if (d.replaced && ::sigaction(d.signal, nullptr, &current) == 0 &&
            isHandler(current, ourHandler(d.signal)))
            ::sigaction(d.signal, &d.previous, nullptr);
        d.replaced = false;
    }
}

int claimPending() {
    const std::lock_guard lock(g_mutex);
    for (int i = 0; i < kMaxPending; ++i) {
        if (!g_claimed[i]) {
            g_claimed[i] = true;
            return i;
        }
    }
    return -1;
}

void publishPending(int slot, int folder, const std::string& name) {
    if (slot < 0 || name.size() > NAME_MAX)
        return;
    PendingTemporary& p = g_pending[slot];
    p.folder.store(-1, std::memory_order_release);
    std::memcpy(p.name, name.c_str(), name.size() + 1);
    p.folder.store(folder, std::memory_order_release);
}

void withdrawPending(int slot) {
    if (slot >= 0)
        g_pending[slot].folder.store(-1, std::memory_order_release);
}

void releasePending(int slot) {
    if (slot < 0)
        return;
    withdrawPending(slot);
    const std::lock_guard lock(g_mutex);
    g_claimed[slot] = false;
}

// ".NAME.korvex-PID-N". The decorated name must still fit the folder's name limit, so a long
// NAME is cut; the pid and counter alone keep it unique. The cut backs off to a whole UTF-8
// character, as some file systems refuse names that are not valid UTF-8.
std::string decoratedName(const std::string& name, std::size_t nameMax, pid_t pid,
                          unsigned counter) {
    const std::string tail = ".korvex-" + integerText(pid) + "-" + integerText(counter);
    std::size_t keep = name.size();
    if (1 + keep + tail.size() > nameMax) {
        keep = nameMax > 1 + tail.size() ? nameMax - 1 - tail.size() : 0;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
    }
    std::string temp;
    temp.reserve(1 + keep + tail.size());
    temp += '.';
    temp.append(name, 0, keep);
    temp += tail;
    return temp;
}

std::string temporaryName(const std::string& name, std::size_t nameMax) {
    static std::atomic<unsigned> counter{0};
    return decoratedName(name, nameMax, ::getpid(), counter++);
}

std::size_t nameMaxOf(int folder) {
    const long nameMax = ::fpathconf(folder, _PC_NAME_MAX);
    return nameMax > 0 ? static_cast<std::size_t>(nameMax) : NAME_MAX;
}

// The process that made `entry` as a temporary file for `name`: only a name that a save of
// exactly this file would make, digit for digit.
std::optional<pid_t> temporaryOwner(std::string_view entry, const std::string& name,
                                    std::size_t nameMax) {
    constexpr std::string_view kMark = ".korvex-";
    const std::size_t mark = entry.rfind(kMark);
    if (entry.empty() || entry.front() != '.' || mark == std::string_view::npos)
        return std::nullopt;
    const char* end = entry.data() + entry.size();
    pid_t pid = 0;
    unsigned counter = 0;
    const auto [dash, pidError] = std::from_chars(entry.data() + mark + kMark.size(), end, pid);
    if (pidError != std::errc() || dash == end || *dash != '-' || pid <= 0)
        return std::nullopt;
    const auto [last, counterError] = std::from_chars(dash + 1, end, counter);
    if (counterError != std::errc() || last != end ||
        decoratedName(name, nameMax, pid, counter) != entry)
        return std::nullopt;
    return pid;
}

// A save cannot clean up after SIGKILL (or a crash), so its temporary file stays, as big as
// what it had written. The next save of the same file removes those whose process is gone:
// kill() finds no such process, and nobody holds the lock each save keeps on its temporary
// file (which also covers a saver whose PID means nothing here, in another PID namespace or on
// another computer sharing the folder). A live process with that PID, another Korvex saving or
// an unrelated one that took the number over, keeps the file: leaving it is the safe side.
void removeLeftTemporaries(int folder, const std::string& name) {
    const std::size_t nameMax = nameMaxOf(folder);
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return; // a folder that cannot be listed keeps what it has
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    std::vector<std::string> left;
    while (const dirent* entry = ::readdir(dir)) {
        const auto pid = temporaryOwner(entry->d_name, name, nameMax);
        if (pid && ::kill(*pid, 0) != 0 && errno == ESRCH)
            left.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& temp : left) {
        // Nothing but a plain file is opened: opening a device may act on it.
        struct stat st {};
        if (::fstatat(folder, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        // NFS locks a file only through a descriptor open for writing.
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        int file = ::openat(folder, temp.c_str(), O_RDWR | kFlags);
        if (file < 0)
            file = ::openat(folder, temp.c_str(), O_RDONLY | kFlags);
        if (file < 0)
            continue;
        if (::flock(file, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, temp.c_str(), 0);
        ::close(file);
    }
}

// For the existing file it replaces, the temporary file starts private and takes the file's
// mode afterwards; a new file gets the mode a plain open would give it (umask, default ACL).
// The name is published for the signal handlers before the file exists, so that no moment has the
// file without a handler that knows it.
int createTemporary(int folder, const std::string& name, const struct stat* existing, int slot,
                    std::string& temp) {
    const std::size_t nameMax = nameMaxOf(folder);
    const mode_t mode = existing != nullptr ? 0600 : 0666;
    for (int attempt = 0;; ++attempt) {
        temp = temporaryName(name, nameMax);
        publishPending(slot, folder, temp);
        const int fd =
            ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            // Held until the descriptor closes, however the process ends; a file system
            // without locks keeps its leftovers.
            [[maybe_unused]] const int locked = ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST || attempt == 100)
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

// The file that replaces an old one takes its owner, group and mode. Only root may give a file
// away; another user keeps at least the group where a member of it, and otherwise the file
// becomes theirs, which beats not saving. A file system without Unix owners and modes (FAT)
// refuses even root; the content is what the save is for, so no refusal fails it. The owner
// goes first because fchown clears the set-ID bits.
void keepOwnerAndMode(int fd, const struct stat& old) {
    [[maybe_unused]] const bool owned = ::fchown(fd, old.st_uid, old.st_gid) == 0 ||
                                        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
    [[maybe_unused]] const bool moded = ::fchmod(fd, old.st_mode & 07777) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

SafeFileWriter::SafeFileWriter(const std::string& path) {
    startGuarding();
    guarding_ = true;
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
    removeLeftTemporaries(folder_, name_);
    slot_ = claimPending();
    fd_ = createTemporary(folder_, name_, exists ? &st : nullptr, slot_, temp_);
    if (fd_ < 0) {
        const int err = errno;
        temp_.clear();
        if (!exists || (err != EACCES && err != EPERM))
            throwIoError(err, target_);
        // A folder that takes no new file still lets its writable file be written, as before
        // there was a temporary file: in place, without the all-or-nothing of the rename.
        releasePending(slot_);
        slot_ = -1;
        ::close(folder_);
        folder_ = -1;
        fd_ = openOrThrow(target_, O_WRONLY | O_TRUNC);
        return;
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
    releasePending(slot_); // before the folder descriptor the handler would use is closed
    slot_ = -1;
    if (folder_ >= 0)
        ::close(folder_);
    folder_ = -1;
    if (guarding_)
        stopGuarding();
    guarding_ = false;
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
    // A pipe, FIFO or character device has nothing to flush to disk and says EINVAL or EROFS.
    if (::fsync(fd_) != 0 && (folder_ >= 0 || (errno != EINVAL && errno != EROFS)))
        throwIoError(errno, target_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        throwIoError(errno, target_);
    if (folder_ >= 0 && ::renameat(folder_, temp_.c_str(), folder_, name_.c_str()) != 0)
        throwIoError(errno, target_);
    withdrawPending(slot_);
    temp_.clear();
    finish();
}

void writeWholeFile(const std::string& path, std::string_view text) {
    SafeFileWriter file(path);
    std::memcpy(file.reserve(text.size()), text.data(), text.size());
    file.advance(text.size());
    file.commit();
}

} // namespace korvex
