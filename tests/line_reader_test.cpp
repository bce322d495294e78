// Line ends, Ctrl-Z, reading past the end and refills, in memory, from files and from pipes; the
// size limit that ends a stream which never ends.
#include "files/line_reader.h"
#include "model/error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvex {
namespace {

// Every line, a long one put together from its pieces.
std::vector<std::string> allLines(LineReader& r) {
    std::vector<std::string> lines;
    while (!r.atEnd()) {
        lines.emplace_back(r.readLine());
        while (r.lineContinues())
            lines.back() += r.readMore();
    }
    return lines;
}

// Named after the test too: tests that share a case table run at the same time under ctest -j.
std::filesystem::path tempFile(const std::string& name, const std::string& content) {
    const auto path =
        std::filesystem::temp_directory_path() /
        ("korvex_lr_" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {"crlf", "a\r\nbc\r\n", {"a", "bc"}},
        {"lf", "a\nbc\n", {"a", "bc"}},
        {"cr", "a\rbc\r", {"a", "bc"}},
        {"mixed", "a\r\n\nb\r\rc", {"a", "", "b", "", "c"}},
        {"lf_cr_is_two_ends", "a\n\rb", {"a", "", "b"}},
        {"no_final_end", "abc", {"abc"}},
        {"empty", "", {}},
        {"one_empty_line", "\r\n", {""}},
        {"ctrl_z_mid_line",
         "ab\r\ncd\x1a"
         "ef\r\ngh\r\n",
         {"ab", "cd"}},
        {"ctrl_z_at_line_start",
         "ab\r\n\x1a"
         "cd\r\n",
         {"ab"}},
        {"nul_bytes_are_text", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    return c;
}

TEST(LineReader, line_ends_and_ctrl_z_in_memory) {
    ASSERT_FALSE(cases().empty());
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        auto r = LineReader::fromMemory(c.text);
        EXPECT_EQ(allLines(r), c.lines);
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(r.readLine(), "") << "a line read at the end is empty";
    }
}

TEST(LineReader, line_ends_and_ctrl_z_from_file) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto path = tempFile(c.name, c.text);
        LineReader r(path.string());
        EXPECT_EQ(allLines(r), c.lines);
        EXPECT_EQ(r.readLine(), "");
        std::filesystem::remove(path);
    }
}

// Lines longer than the read buffer, and a CR LF split across two reads.
TEST(LineReader, reads_lines_across_buffer_refills) {
    const std::size_t chunk = 256 * 1024;
    std::string big(chunk - 1, 'x');
    const std::string text = big + "\r\n" + std::string(3 * chunk, 'y') + "\rend";
    const auto path = tempFile("refill", text);
    LineReader r(path.string());
    const auto lines = allLines(r);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], big);
    EXPECT_EQ(lines[1], std::string(3 * chunk, 'y'));
    EXPECT_EQ(lines[2], "end");
    std::filesystem::remove(path);
}

constexpr std::size_t kBuffer = 256 * 1024;
// The reader gathers at most 64 KiB of a line before a refill and adds one buffer to it.
constexpr std::size_t kMostHeld = 64 * 1024 + kBuffer;

// Texts with lines too long to hold, their line ends and Ctrl-Z placed at and around refills.
const std::vector<Case>& longLineCases() {
    static const std::vector<Case> c = [] {
        const std::string a(3 * kBuffer + 5, 'a');
        const std::string edge(kBuffer - 1, 'e'); // its end falls on the first refill
        const std::string spans(200'000, 's');    // gathered across a refill, then too long
        std::vector<Case> v = {
            {"one_line_no_end", a, {a}},
            {"long_then_short", a + "\r\nb\nc", {a, "b", "c"}},
            {"short_then_long", "b\r\n" + a + "\n", {"b", a}},
            {"cr_lf_split_by_refill", edge + "\r\nb", {edge, "b"}},
            {"cr_at_buffer_end_then_text", edge + "\rb", {edge, "b"}},
            {"cr_at_buffer_end_then_cr", edge + "\r\rb", {edge, "", "b"}},
            {"cr_ends_the_file_at_buffer_end", edge + "\r", {edge}},
            {"lf_at_buffer_end", edge + "\nb", {edge, "b"}},
            {"ctrl_z_first_after_refill",
             std::string(kBuffer, 'z') + "\x1a" + "never",
             {std::string(kBuffer, 'z')}},
            {"ctrl_z_inside_a_long_line", a + "\x1a" + "never\r\n", {a}},
            {"ctrl_z_last_before_refill", edge + "\x1a" + "never", {edge}},
            {"ends_exactly_at_a_refill",
             std::string(2 * kBuffer, 'x'),
             {std::string(2 * kBuffer, 'x')}},
            {"long_line_ended_at_refill",
             std::string(2 * kBuffer - 1, 'x') + "\n" + "y",
             {std::string(2 * kBuffer - 1, 'x'), "y"}},
            {"long_line_cr_lf_split_by_refill",
             std::string(2 * kBuffer - 1, 'x') + "\r\ny",
             {std::string(2 * kBuffer - 1, 'x'), "y"}},
            {"gathered_then_too_long",
             std::string(kBuffer - 60'000 - 2, 'p') + "\r\n" + spans + "\r\nq",
             {std::string(kBuffer - 60'000 - 2, 'p'), spans, "q"}},
            {"gathered_and_whole",
             std::string(kBuffer - 1000 - 1, 'p') + "\n" + std::string(5000, 'w') + "\nq",
             {std::string(kBuffer - 1000 - 1, 'p'), std::string(5000, 'w'), "q"}},
        };
        return v;
    }();
    return c;
}

TEST(LineReader, long_lines_come_in_bounded_pieces_that_make_the_whole_line) {
    ASSERT_FALSE(longLineCases().empty());
    for (const auto& c : longLineCases()) {
        SCOPED_TRACE(c.name);
        auto memory = LineReader::fromMemory(c.text);
        EXPECT_EQ(allLines(memory), c.lines);
        const auto path = tempFile(c.name, c.text);
        LineReader r(path.string());
        std::vector<std::string> lines;
        while (!r.atEnd()) {
            const std::string_view first = r.readLine();
            EXPECT_LE(first.size(), kMostHeld);
            lines.emplace_back(first);
            while (r.lineContinues()) {
                const std::string_view piece = r.readMore();
                EXPECT_LE(piece.size(), kMostHeld);
                lines.back() += piece;
            }
            EXPECT_EQ(r.readMore(), "") << "nothing follows the last piece";
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(r.readLine(), "");
        std::filesystem::remove(path);
    }
}

// A reader that wants only whole lines reads on: the rest of a long line is skipped, and
// atEnd() looks past it too.
TEST(LineReader, the_rest_of_a_long_line_is_skipped_by_the_next_read) {
    for (const auto& c : longLineCases()) {
        SCOPED_TRACE(c.name);
        const auto path = tempFile(c.name, c.text);
        LineReader r(path.string());
        std::size_t n = 0;
        while (!r.atEnd()) {
            ASSERT_LT(n, c.lines.size());
            const std::string_view line = r.readLine();
            if (r.lineContinues())
                EXPECT_EQ(line, std::string_view(c.lines[n]).substr(0, line.size()));
            else
                EXPECT_EQ(line, c.lines[n]);
            ++n;
        }
        EXPECT_EQ(n, c.lines.size());
        std::filesystem::remove(path);
    }
}

// Tiny buffers and long-line limits put refills and pieces at every place in small texts.
TEST(LineReader, tiny_buffers_and_limits_give_the_same_lines) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto path = tempFile(c.name, c.text);
        for (std::size_t buffer = 1; buffer <= 6; ++buffer) {
            for (std::size_t longLine = 0; longLine <= 4; ++longLine) {
                SCOPED_TRACE(std::to_string(buffer) + " byte buffer, long from " +
                             std::to_string(longLine));
                LineReader r(path.string(), buffer, longLine);
                EXPECT_EQ(allLines(r), c.lines);
                EXPECT_EQ(r.readLine(), "");
            }
        }
        std::filesystem::remove(path);
    }
}

TEST(LineReader, a_line_in_memory_comes_whole_however_long) {
    const std::string text = std::string(3 * kBuffer, 'm') + "\r\n" + std::string(kBuffer, 'n');
    auto r = LineReader::fromMemory(text);
    EXPECT_EQ(r.readLine().size(), 3 * kBuffer);
    EXPECT_FALSE(r.lineContinues());
    EXPECT_EQ(r.readLine().size(), kBuffer);
    EXPECT_FALSE(r.lineContinues());
    EXPECT_TRUE(r.atEnd());
}

TEST(LineReader, open_errors) {
    const auto dir = std::filesystem::temp_directory_path();
    auto messageFor = [](const std::string& path) -> std::string {
        try {
            LineReader r(path);
        } catch (const Error& e) {
            return e.message();
        }
        return "(opened)";
    };
    EXPECT_EQ(messageFor((dir / "korvex_missing_file.cut").string()), "File not found");
    EXPECT_EQ(messageFor((dir / "korvex_missing_dir" / "a.cut").string()), "Invalid filename");
    EXPECT_EQ(messageFor(dir.string()), "Access denied");
    EXPECT_EQ(messageFor(std::string(5000, 'n')), "Invalid filename");
}

// A FIFO in the temporary folder, named after the test.
class Fifo {
  public:
    explicit Fifo(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("korvex_lr_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "_" + name + ".fifo")) {
        std::filesystem::remove(path_);
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    }
    ~Fifo() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

// Another program writing into a FIFO: `pieces` once each, `pause` between them, then the end;
// or, endless, the one piece over and over until the reader goes away.
class Feeder {
  public:
    Feeder(std::string path, std::vector<std::string> pieces, bool endless,
           std::chrono::milliseconds pause = {})
        : path_(std::move(path)), thread_([this, pieces = std::move(pieces), endless, pause] {
              feed(pieces, endless, pause);
          }) {}

    // Joined here: a writer still waiting for its reader is let through by a reader that closes
    // at once, and then stops, as it does when the real reader has gone.
    ~Feeder() { join(); }

    void join() {
        if (!thread_.joinable())
            return;
        if (const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
            ::close(fd);
        thread_.join();
    }

    // After join(): what the writer got into the pipe, and what the pipe holds at most.
    std::uint64_t written() const { return written_; }
    std::uint64_t pipeSize() const { return pipeSize_; }

  private:
    void feed(const std::vector<std::string>& pieces, bool endless,
              std::chrono::milliseconds pause) {
        // A write after the reader has gone then fails with EPIPE instead of ending the tests.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        pipeSize_ = static_cast<std::uint64_t>(::fcntl(fd, F_GETPIPE_SZ));
        // Bounded all the same, so that a reader that never stops fails the test instead of
        // hanging it.
        constexpr std::uint64_t kGiveUp = std::uint64_t{1} << 31;
        // Endless: the piece repeated into writes the size of a pipe, as a program's buffered
        // output comes.
        std::string chunk;
        while (endless && chunk.size() < 64 * 1024)
            chunk += pieces[0];
        bool open = true;
        for (std::size_t i = 0; open && written_ < kGiveUp; ++i) {
            if (!endless && i == pieces.size())
                break;
            if (i > 0)
                std::this_thread::sleep_for(pause);
            const std::string& piece = endless ? chunk : pieces[i];
            for (std::size_t done = 0; done < piece.size();) {
                const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
                if (n < 0) {
                    open = errno == EINTR;
                    if (!open)
                        break;
                    continue;
                }
                done += static_cast<std::size_t>(n);
                written_ += static_cast<std::uint64_t>(n);
            }
        }
        ::close(fd);
    }

    std::string path_;
    std::uint64_t written_ = 0;
    std::uint64_t pipeSize_ = 0;
    std::thread thread_;
};

// The lines a reader that wants only whole lines reads (the rest of a long one is skipped), as
// "N lines", or the error that stopped it, opening included.
template <class Open> std::string skim(Open open) {
    return test::errorOf([&] {
        LineReader r = open();
        std::uint64_t n = 0;
        while (!r.atEnd()) {
            r.readLine();
            ++n;
        }
        throw Error(std::to_string(n) + " lines");
    });
}

TEST(LineReader, a_fifo_carrying_a_small_file_reads_as_the_file_does) {
    ASSERT_FALSE(cases().empty());
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        Fifo fifo(c.name);
        Feeder feeder(fifo.path(), {c.text}, false);
        LineReader r(fifo.path());
        EXPECT_EQ(allLines(r), c.lines);
        EXPECT_EQ(r.readLine(), "");
    }
}

// Endless streams, of bytes that never end a line or of lines that never end the text, end at
// the size limit with its message; the reader has taken no more than the limit and a buffer.
TEST(LineReader, a_stream_that_never_ends_stops_at_the_size_limit) {
    constexpr std::uint64_t kLimit = 1 << 20;
    const struct {
        const char* name;
        std::string piece;
    } streams[] = {
        {"nul_bytes", std::string(4096, '\0')},
        {"short_lines", "T:0 XG:0 YG:0 XD:0 YD:0\r\n"},
        {"long_lines", std::string(100'000, 'x') + "\n"},
        {"blank_lines", "\r\n"},
    };
    for (const auto& s : streams) {
        SCOPED_TRACE(s.name);
        Fifo fifo(s.name);
        Feeder feeder(fifo.path(), {s.piece}, true);
        EXPECT_EQ(skim([&] { return LineReader(fifo.path(), kBuffer, 64 * 1024, kLimit); }),
                  kTextTooLarge);
        feeder.join();
        EXPECT_GT(feeder.written(), kLimit);
        EXPECT_LE(feeder.written(), kLimit + kBuffer + feeder.pipeSize());
    }
}

// The real limit, on the endless device a mistaken file name most often reaches.
TEST(LineReader, dev_zero_stops_at_the_real_size_limit) {
    EXPECT_EQ(skim([] { return LineReader("/dev/zero"); }), kTextTooLarge);
}

// Exactly the limit reads, one byte more does not: a file is refused on opening, a stream once
// the byte past the limit arrives.
TEST(LineReader, the_size_limit_holds_to_the_byte) {
    constexpr std::uint64_t kLimit = 1000;
    const std::string line = "0123456789\n";
    std::string atLimit;
    while (atLimit.size() < kLimit)
        atLimit += line;
    atLimit.resize(kLimit);
    const struct {
        const char* name;
        std::string text;
        std::string outcome;
    } sizes[] = {
        {"at_the_limit", atLimit, std::to_string(kLimit / line.size() + 1) + " lines"},
        {"one_byte_over", atLimit + "x", kTextTooLarge},
    };
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.name);
        const auto path = tempFile(c.name, c.text);
        EXPECT_EQ(skim([&] { return LineReader(path.string(), 64, 16, kLimit); }), c.outcome);
        std::filesystem::remove(path);
        Fifo fifo(c.name);
        Feeder feeder(fifo.path(), {c.text}, false);
        EXPECT_EQ(skim([&] { return LineReader(fifo.path(), 64, 16, kLimit); }), c.outcome);
    }
}

// The real limit on files: a sparse file of the limit opens, one byte more is refused at once.
TEST(LineReader, a_file_over_the_real_limit_is_refused_on_opening) {
    const auto path = tempFile("sparse", "");
    std::filesystem::resize_file(path, kMostTextBytes);
    EXPECT_EQ(test::errorOf([&] { LineReader r(path.string()); }), "(no error)");
    std::filesystem::resize_file(path, kMostTextBytes + 1);
    EXPECT_EQ(test::errorOf([&] { LineReader r(path.string()); }), kTextTooLarge);
    std::filesystem::remove(path);
}

// The start of a pipe written in pieces, looked at before the first line, and then every line
// from the first; in memory and from a file the same.
TEST(LineReader, peek_start_takes_no_line) {
    const std::vector<std::string> pieces = {"  0\r\n", "SECTION\r\n", "  2\r\nENTITIES"};
    std::string text;
    for (const std::string& p : pieces)
        text += p;
    const std::vector<std::string> lines = {"  0", "SECTION", "  2", "ENTITIES"};

    Fifo fifo("pieces");
    Feeder feeder(fifo.path(), pieces, false, std::chrono::milliseconds(20));
    LineReader piped(fifo.path());
    EXPECT_EQ(piped.peekStart(12), text.substr(0, 12));
    EXPECT_EQ(piped.peekStart(1000), text) << "read on to the end of the pipe";
    EXPECT_EQ(allLines(piped), lines);

    const auto path = tempFile("text", text);
    LineReader file(path.string());
    EXPECT_EQ(file.peekStart(7), text.substr(0, 7));
    EXPECT_EQ(allLines(file), lines);
    LineReader tiny(path.string(), 4, 2);
    EXPECT_EQ(tiny.peekStart(1000), text.substr(0, 4)) << "no more than the buffer holds";
    EXPECT_EQ(allLines(tiny), lines);
    std::filesystem::remove(path);

    auto memory = LineReader::fromMemory(text);
    EXPECT_EQ(memory.peekStart(7), text.substr(0, 7));
    EXPECT_EQ(allLines(memory), lines);
}

} // namespace
} // namespace korvex
