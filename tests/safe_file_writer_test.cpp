// Safe save: what each kind of target becomes, interrupted saves, long names, owners and modes.
#include "files/safe_file_writer.h"
#include "folder_test.h"
#include "model/error.h"
#include "model/number_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvex {
namespace {

namespace fs = std::filesystem;

// Bytes that differ from line to line, so a shifted or partial copy does not compare equal.
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

// Through reserve/advance in pieces smaller than the writer's buffer, as the cut writer does.
void save(const std::string& path, std::string_view content) {
    SafeFileWriter file(path);
    constexpr std::size_t kPiece = 64 * 1024;
    for (std::size_t at = 0; at < content.size(); at += kPiece) {
        const std::size_t n = std::min(kPiece, content.size() - at);
        std::memcpy(file.reserve(n), content.data() + at, n);
        file.advance(n);
    }
    file.commit();
}

std::string saveMessage(const std::string& path, std::string_view content) {
    return test::errorOf([&] { save(path, content); });
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string readAll(int fd) {
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            out.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            return out;
    }
}

// Reads a pipe to its end on a thread of its own, so a writer bigger than the pipe can finish.
class PipeReader {
  public:
    explicit PipeReader(int fd) : fd_(fd), thread_([this] { text_ = readAll(fd_); }) {}
    ~PipeReader() { finish(); }
    const std::string& finish() {
        if (thread_.joinable()) {
            thread_.join();
            ::close(fd_);
        }
        return text_;
    }

  private:
    int fd_;
    std::string text_;
    std::thread thread_;
};

struct ChildEnd {
    int status = -1; // as waitpid() gives it
    std::string text;
};

// Runs `f` in a forked child (dispositions, limits and identity changes stay there) and tells how
// the child ended and what `f` returned, or the message of the Error it threw.
ChildEnd inChild(const std::function<std::string()>& f) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        std::string text;
        try {
            text = f();
        } catch (const Error& e) {
            text = "Error: " + e.message();
        }
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t n = ::write(ends[1], text.data() + at, text.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    ChildEnd end;
    if (pid > 0) {
        end.text = readAll(ends[0]);
        ::waitpid(pid, &end.status, 0);
    }
    ::close(ends[0]);
    return end;
}

bool diedOf(const ChildEnd& end, int signal) {
    return WIFSIGNALED(end.status) && WTERMSIG(end.status) == signal;
}

bool exitedNormally(const ChildEnd& end) {
    return WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
}

class SafeSave : public test::FolderTest {
  protected:
    // Everything under the folder, relative to it: a temporary file left anywhere shows here.
    std::set<std::string> tree() const {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            names.insert(e.path().lexically_relative(dir_).string());
        return names;
    }
};

TEST_F(SafeSave, writes_into_a_fifo_and_keeps_it_a_fifo) {
    const std::string fifo = path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading and writing, it lets the reader open without waiting and gives it
    // its end of file only when closed after the save, whatever the save did.
    const int keeper = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(keeper, 0);
    const int in = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    PipeReader reader(in);
    const std::string content = pattern(300000); // more than a pipe holds: the writer must wait

    EXPECT_EQ(saveMessage(fifo, content), "(no error)");
    ::close(keeper);
    EXPECT_TRUE(reader.finish() == content) << reader.finish().size() << " bytes arrived";
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(tree(), std::set<std::string>{"pipe"});
}

// How korvex-cli's "-o /dev/stdout" reaches a pipe: a link to an open descriptor in /proc.
TEST_F(SafeSave, writes_through_a_link_to_an_open_pipe) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    PipeReader reader(ends[0]);
    const std::string link = path("out");
    const std::string descriptor = "/proc/self/fd/" + integerText(ends[1]);
    ASSERT_EQ(::symlink(descriptor.c_str(), link.c_str()), 0);
    const std::string content = pattern(200000);

    EXPECT_EQ(saveMessage(link, content), "(no error)");
    ::close(ends[1]);
    EXPECT_TRUE(reader.finish() == content) << reader.finish().size() << " bytes arrived";
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link).string(), descriptor);
    EXPECT_EQ(tree(), std::set<std::string>{"out"});
}

// Never the machine's own /dev/null: a save that replaced the device would break the system.
TEST_F(SafeSave, writes_into_a_character_device_and_keeps_it_one) {
    const std::string device = path("null");
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "making a device node was refused: " << std::strerror(errno);
    const int probe = ::open(device.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0)
        GTEST_SKIP() << "device nodes cannot be opened here: " << std::strerror(errno);
    ::close(probe);

    EXPECT_EQ(saveMessage(device, pattern(5000)), "(no error)");
    struct stat st {};
    ASSERT_EQ(::lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    EXPECT_EQ(tree(), std::set<std::string>{"null"});
}

// A save through links writes the file at the end of the chain, as opening the path would; the
// links stay links and the temporary file lives (and goes) in the final file's folder.
TEST_F(SafeSave, writes_through_links_to_the_final_file) {
    struct Link {
        const char* at;
        const char* to; // '@' stands for the test's folder, making the target absolute
    };
    struct Case {
        const char* name;
        std::vector<Link> links;
        const char* final;
        bool exists;
    };
    const Case cases[] = {
        {"dangling link, relative target", {{"a.cut", "b.cut"}}, "b.cut", false},
        {"dangling link, absolute target", {{"a.cut", "@/out/b.cut"}}, "out/b.cut", false},
        {"dangling chain, each target relative to its link's folder",
         {{"links/a.cut", "../more/b.cut"}, {"more/b.cut", "../out/c.cut"}},
         "out/c.cut",
         false},
        {"link to an existing file in another folder", {{"a.cut", "out/c.cut"}}, "out/c.cut", true},
        {"chain to an existing file",
         {{"links/a.cut", "../more/b.cut"}, {"more/b.cut", "@/out/c.cut"}},
         "out/c.cut",
         true},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        std::set<std::string> expected = {c.final};
        for (const char* folder : {"links", "more", "out"}) {
            fs::create_directories(dir_ / folder);
            expected.insert(folder);
        }
        for (const Link& l : c.links) {
            std::string to = l.to;
            if (to.front() == '@')
                to = dir_.string() + to.substr(1);
            fs::create_symlink(to, dir_ / l.at);
            expected.insert(l.at);
        }
        if (c.exists)
            file(c.final, "old content, longer than the new one");

        EXPECT_EQ(saveMessage(path(c.links.front().at), "new"), "(no error)");
        EXPECT_EQ(slurp(dir_ / c.final), "new");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / c.final)));
        for (const Link& l : c.links)
            EXPECT_TRUE(fs::is_symlink(dir_ / l.at)) << l.at;
        EXPECT_EQ(tree(), expected);
    }
}

TEST_F(SafeSave, refuses_what_opening_the_path_would_refuse) {
    fs::create_directories(dir_ / "folder");
    fs::create_symlink("folder", dir_ / "to_folder");
    fs::create_symlink("loop_b", dir_ / "loop_a");
    fs::create_symlink("loop_a", dir_ / "loop_b");
    fs::create_symlink("missing/a.cut", dir_ / "to_missing_folder");
    struct Case {
        const char* target;
        const char* message;
    };
    const Case cases[] = {
        {"folder", "Access denied"},
        {"to_folder", "Access denied"},
        {"loop_a", "Unknown Run-Time error : 040"}, // ELOOP
        {"to_missing_folder", "Invalid filename"},
        {"missing/a.cut", "Invalid filename"},
    };
    ASSERT_GT(std::size(cases), 0u);
    const std::set<std::string> before = tree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(saveMessage(path(c.target), "new"), c.message);
    }
    EXPECT_EQ(tree(), before);
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir_ / "folder")));
}

// The temporary name adds a prefix and a suffix; a name near the 255-byte limit must save all
// the same, new and over an existing file.
TEST_F(SafeSave, saves_names_up_to_the_name_limit) {
    const std::size_t lengths[] = {240, 250, 255};
    ASSERT_GT(std::size(lengths), 0u);
    for (const std::size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".cut";
        for (const char* content : {"first", "second, over the first"}) {
            EXPECT_EQ(saveMessage(path(name), content), "(no error)");
            EXPECT_EQ(slurp(path(name)), content);
            EXPECT_EQ(tree(), std::set<std::string>{name});
        }
        fs::remove(path(name));
    }
    // Two-byte characters cut at the limit, the name part of the temporary name with them.
    std::string wide = "n";
    while (wide.size() + 2 <= 255)
        wide += "\xc3\xa9";
    EXPECT_EQ(saveMessage(path(wide), "wide"), "(no error)");
    EXPECT_EQ(slurp(path(wide)), "wide");
    EXPECT_EQ(tree(), std::set<std::string>{wide});
}

TEST_F(SafeSave, name_beyond_the_limit_is_an_invalid_filename) {
    EXPECT_EQ(saveMessage(path(std::string(256, 'n')), "new"), "Invalid filename");
    EXPECT_TRUE(tree().empty());
}

// An interrupt in the middle of a save, with megabytes already in the temporary file: the process
// still dies of the signal, and leaves the old file and no temporary file.
TEST_F(SafeSave, interrupted_save_leaves_no_temporary_file) {
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    ASSERT_GT(std::size(signals), 0u);
    for (const int signal : signals) {
        SCOPED_TRACE(::strsignal(signal));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string target = file("keep.cut", "old content\r\n");
        const ChildEnd child = inChild([&] {
            std::signal(signal, SIG_DFL);
            SafeFileWriter writer(target);
            constexpr std::size_t kPiece = 64 * 1024;
            for (int i = 0; i < 48; ++i) { // past the writer's buffer, so the bytes are on disk
                std::memset(writer.reserve(kPiece), 'x', kPiece);
                writer.advance(kPiece);
            }
            if (tree().size() != 2)
                return std::string("no temporary file before the signal");
            ::raise(signal);
            return std::string("lived on after the signal");
        });
        EXPECT_TRUE(diedOf(child, signal)) << "status " << child.status << ": " << child.text;
        EXPECT_EQ(slurp(target), "old content\r\n");
        EXPECT_EQ(tree(), std::set<std::string>{"keep.cut"});
    }
}

// Without its own disposition for SIGXFSZ, a process over its file-size limit would die silently
// in the middle of write(); the save fails with the write's error instead.
TEST_F(SafeSave, file_size_limit_is_a_failed_save_not_a_silent_death) {
    const std::string target = file("keep.cut", "old content\r\n");
    const ChildEnd child = inChild([&] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
            return std::string("getrlimit failed");
        limit.rlim_cur = 4096;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return std::string("setrlimit failed");
        const auto save3M = [&] { save(target, pattern(3 << 20)); };
        return failureOf(save3M).value_or("(saved)") + "|" +
               failureOf(save3M, Wording::Detailed).value_or("(saved)");
    });
    EXPECT_TRUE(exitedNormally(child)) << "status " << child.status;
    // EFBIG: the window's Save keeps its words, the detailed ones say what happened.
    EXPECT_EQ(child.text,
              "Unknown Run-Time error : 027|Too large for the system's file-size limit");
    EXPECT_EQ(slurp(target), "old content\r\n");
    EXPECT_EQ(tree(), std::set<std::string>{"keep.cut"});
}

// A PID no process has: a child that has ended and been reaped.
pid_t endedPid() {
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// SIGKILL gives a save no chance to clean up: its temporary file, megabytes of it, stays. The
// next save of the same file removes it, also where the name was cut to fit the name limit.
TEST_F(SafeSave, next_save_removes_what_a_killed_save_left) {
    const std::string names[] = {"wing.cut", std::string(250, 'n') + ".cut"};
    ASSERT_GT(std::size(names), 0u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string target = file(name, "old content\r\n");
        int ready[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            try {
                SafeFileWriter writer(target);
                constexpr std::size_t kPiece = 64 * 1024;
                for (int i = 0; i < 48; ++i) { // past the writer's buffer, so on disk
                    std::memset(writer.reserve(kPiece), 'x', kPiece);
                    writer.advance(kPiece);
                }
                [[maybe_unused]] const ssize_t told = ::write(ready[1], "w", 1);
                for (;;)
                    ::pause();
            } catch (...) {
                ::_exit(1);
            }
        }
        ::close(ready[1]);
        char told = 0;
        const ssize_t n = ::read(ready[0], &told, 1);
        ::close(ready[0]);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_EQ(n, 1) << "the child's save did not start";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ASSERT_EQ(tree().size(), 2u) << "the killed save left no temporary file";

        EXPECT_EQ(saveMessage(target, "new content"), "(no error)");
        EXPECT_EQ(slurp(target), "new content");
        EXPECT_EQ(tree(), std::set<std::string>{name});
    }
}

// Only a temporary file this target's save would have named, of a process that no longer
// exists and whose lock nobody holds, is removed: a running process's (another save, or one that
// took over the PID), another file's, and near misses of the name stay.
TEST_F(SafeSave, removes_only_ended_saves_temporary_files_of_the_same_file) {
    const std::string dead = integerText(endedPid());
    const pid_t running = ::fork();
    if (running == 0) {
        for (;;)
            ::pause();
    }
    const std::string live = integerText(running);
    const std::string own = integerText(::getpid());
    struct Case {
        std::string name;
        bool removed;
        bool locked = false; // held by a save this process cannot see, as in another namespace
        bool folder = false;
    };
    const Case cases[] = {
        {".keep.cut.korvex-" + dead + "-0", true},
        {".keep.cut.korvex-" + dead + "-17", true},
        {".keep.cut.korvex-" + live + "-0", false},
        {".keep.cut.korvex-" + own + "-3", false},
        {".keep.cut.korvex-" + dead + "-1", false, true},
        {".keep.cut.korvex-" + dead + "-2", false, false, true},
        {".other.cut.korvex-" + dead + "-0", false},
        {".xkeep.cut.korvex-" + dead + "-0", false},
        {"keep.cut.korvex-" + dead + "-0", false},
        {".keep.cut.korvex-" + dead + "-0x", false},
        {".keep.cut.korvex-" + dead + "-", false},
        {".keep.cut.korvex-" + dead + "-0.cut", false},
        {".keep.cut.korvex-0" + dead + "-0", false},
        {".keep.cut.korvex-0-0", false}, // kill(0) would ask about this process's own group
        {".keep.cut.korvex--1-0", false},
    };
    ASSERT_GT(std::size(cases), 0u);
    const std::string target = file("keep.cut", "old");
    std::vector<int> locks;
    for (const Case& c : cases) {
        if (c.folder) {
            fs::create_directory(path(c.name));
            continue;
        }
        file(c.name, "partial");
        if (c.locked) {
            const int fd = ::open(path(c.name).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            locks.push_back(fd);
        }
    }
    EXPECT_EQ(saveMessage(target, "new"), "(no error)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(path(c.name)), !c.removed);
    }
    EXPECT_EQ(slurp(target), "new");
    for (const int fd : locks)
        ::close(fd);
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
}

void programsOwnHandler(int) {}

// A save takes over only signals left at their default, and gives each back as it found it: a
// program's own handler or an ignored SIGHUP (nohup) stays in force during and after the save.
TEST_F(SafeSave, keeps_the_signal_dispositions_it_found) {
    struct Case {
        const char* name;
        void (*handler)(int);
    };
    const Case cases[] = {
        {"default", SIG_DFL}, {"ignored", SIG_IGN}, {"program's own handler", programsOwnHandler}};
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
    ASSERT_GT(std::size(cases), 0u);
    auto handlerOf = [](int signal) {
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        return now.sa_handler;
    };
    for (const int signal : signals) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(::strsignal(signal)) + ", " + c.name);
            struct sigaction set {
            }, old{};
            set.sa_handler = c.handler;
            ASSERT_EQ(::sigaction(signal, &set, &old), 0);
            {
                SafeFileWriter writer(path("a.cut"));
                if (c.handler != SIG_DFL) {
                    EXPECT_EQ(handlerOf(signal), c.handler) << "taken over during the save";
                }
                writer.commit();
            }
            EXPECT_EQ(handlerOf(signal), c.handler) << "after a save";
            { SafeFileWriter abandoned(path("a.cut")); }
            EXPECT_EQ(handlerOf(signal), c.handler) << "after an abandoned save";
            ::sigaction(signal, &old, nullptr);
        }
    }
}

// The unprivileged user and group these tests hand files to and run saves as.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// A save renames a new file into place; the file must still belong to whom it belonged, with
// its group and mode (set-ID bits too, which a change of owner clears).
TEST_F(SafeSave, replacing_keeps_owner_group_and_mode) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    struct Case {
        const char* name;
        uid_t uid;
        gid_t gid;
        mode_t mode;
    };
    const Case cases[] = {
        {"another user's file", kNobody, kNogroup, 0640},
        {"root's file in another group, set-group-ID", 0, kNogroup, 02754},
        {"another user's file in root's group", kNobody, 0, 0604},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = file("a.cut", "old content");
        ASSERT_EQ(::chown(target.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);

        EXPECT_EQ(saveMessage(target, "new"), "(no error)");
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.uid);
        EXPECT_EQ(st.st_gid, c.gid);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(slurp(target), "new");
        EXPECT_EQ(tree(), std::set<std::string>{"a.cut"});
    }
}

// Saves by an unprivileged user where the folder or the file is not theirs. A folder that takes
// no new file (no temporary file either) still lets a writable file be saved in place.
TEST_F(SafeSave, saves_as_another_user_where_the_folder_or_file_is_not_theirs) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "running a save as another user needs root";
    struct Case {
        const char* name;
        bool folderWritable; // by everyone; otherwise root's and 0755
        bool fileExists;
        uid_t fileOwner;
        mode_t fileMode;
        const char* message;
        const char* content; // of the file afterwards
    };
    const Case cases[] = {
        {"read-only folder, the user's writable file", false, true, kNobody, 0644, "(no error)",
         "new"},
        {"read-only folder, no file", false, false, 0, 0, "Access denied", nullptr},
        {"read-only folder, root's file", false, true, 0, 0644, "Access denied", "old"},
        {"open folder, root's file open to all", true, true, 0, 0666, "(no error)", "new"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_EQ(::chmod(dir_.c_str(), c.folderWritable ? 0777 : 0755), 0);
        const std::string target = path("a.cut");
        if (c.fileExists) {
            file("a.cut", "old");
            ASSERT_EQ(::chown(target.c_str(), c.fileOwner, kNogroup), 0);
            ASSERT_EQ(::chmod(target.c_str(), c.fileMode), 0);
        }
        const ChildEnd child = inChild([&] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)
                return std::string("could not become nobody");
            return saveMessage(target, "new");
        });
        EXPECT_TRUE(exitedNormally(child)) << "status " << child.status;
        EXPECT_EQ(child.text, c.message);
        if (c.content != nullptr) {
            EXPECT_EQ(slurp(target), c.content);
            EXPECT_EQ(tree(), std::set<std::string>{"a.cut"});
        } else {
            EXPECT_TRUE(tree().empty());
        }
        struct stat st {};
        if (c.fileExists && !c.folderWritable && ::stat(target.c_str(), &st) == 0) {
            EXPECT_EQ(st.st_uid, c.fileOwner) << "written in place, the file keeps its owner";
            EXPECT_EQ(st.st_mode & 07777, c.fileMode);
        }
    }
}

} // namespace
} // namespace korvex
