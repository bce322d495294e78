// Reads a text file line by line: LF, CR or CR LF end a line, Ctrl-Z ends the file.
#pragma once

#include "files/byte_scan.h"
#include "model/error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// No drawing, airfoil table or cut file comes near this size: a cut file of a million steps, the
// most the program is built for, is 141 MB even at the longest record, and the same points as a
// release 12 drawing take about 70 MB. A stream that never ends (a device such as /dev/zero, or a
// runaway program feeding a pipe) passes it within a second or two and is refused with
// kTextTooLarge, as a file this large is refused on opening.
inline constexpr std::uint64_t kMostTextBytes = std::uint64_t{1} << 30;
inline constexpr const char* kTextTooLarge =
    "Too large for a drawing, an airfoil table or a cut file (over 1 GiB)";

// The refusal of a text over kMostTextBytes, so that a reader of another kind of file can word
// it for its own.
class TextTooLargeError : public Error {
  public:
    TextTooLargeError() : Error(kTextTooLarge) {}
};

// A line is handed over whole, except one too long to hold (only malformed files have them):
// that one comes in pieces, so memory stays bounded whatever the file holds.
//
//     std::string_view piece = lines.readLine();
//     ... piece ...
//     while (lines.lineContinues())
//         ... lines.readMore() ...
//
// A reader that wants only short lines just reads the next line: the rest of a long one is
// skipped.
class LineReader {
  public:
    // Opens a file for reading; throws the input/output error when it cannot, and kTextTooLarge
    // for a file over kMostTextBytes. Reading past kMostTextBytes of a pipe or a device throws
    // kTextTooLarge too.
    explicit LineReader(const std::string& path);
    // The same with a smaller buffer, long-line limit and size limit, so that tests and fuzzing
    // reach refills, long lines and the size limit with small texts.
    LineReader(const std::string& path, std::size_t bufferSize, std::size_t longLine,
               std::uint64_t mostBytes = kMostTextBytes);
    // Reads lines from text held in memory (tests and fuzzing); the text must outlive the reader.
    // Its lines always come whole.
    static LineReader fromMemory(std::string_view text);
    static LineReader fromMemory(const char* text) { return fromMemory(std::string_view(text)); }
    static LineReader fromMemory(std::string&&) = delete; // would outlive its text

    LineReader(LineReader&& other) noexcept;
    LineReader& operator=(LineReader&&) = delete;
    LineReader(const LineReader&) = delete;
    ~LineReader();

    // True when no line is left: the data is used up or a Ctrl-Z was reached.
    bool atEnd();

    // The next line without its line end, or the first piece of a long one; valid until the next
    // call. Empty once at the end.
    std::string_view readLine();
    // Whether the line last read goes on: readMore() hands over the rest.
    bool lineContinues() const { return continues_; }
    // The next piece of the line, valid until the next call; empty when nothing of it is left.
    std::string_view readMore();

    // Size of the file in bytes (the text's length in memory), for reserving ahead.
    std::uint64_t sizeHint() const { return size_; }

    // Up to `most` bytes from the start of the file (fewer only when it is shorter, or when the
    // buffer is), taking no line: the first readLine() still returns the first line. For telling
    // formats apart by their first lines in a pipe, which can be read only once. Only before the
    // first line is read.
    std::string_view peekStart(std::size_t most);

  private:
    LineReader() = default;
    bool fill();
    std::size_t readSome(char* to, std::size_t room);
    bool atEndSlow();
    std::string_view readLineSlow();
    std::string_view finishLine(const char* stop);

    int fd_ = -1;
    std::string path_;
    std::vector<char> buffer_;
    const char* cur_ = nullptr;
    const char* end_ = nullptr;
    std::string carry_; // a line that spans buffer refills, up to longLine_
    std::size_t longLine_ = 0;
    bool continues_ = false; // then cur_ == end_: the fast paths below leave it to the slow ones
    bool ended_ = false;
    bool drained_ = false; // the file gave its last byte
    std::uint64_t size_ = 0;
    std::uint64_t read_ = 0; // bytes taken from the file
    std::uint64_t mostBytes_ = kMostTextBytes;
};

inline bool LineReader::atEnd() {
    if (cur_ != end_ && *cur_ != detail::kCtrlZ) [[likely]]
        return false;
    return atEndSlow();
}

inline std::string_view LineReader::readLine() {
    // Most lines lie whole in the buffer, ended by LF, or by CR with the next byte at hand.
    const char* stop = detail::findLineStop(cur_, end_);
    if (stop != end_ && stop + 1 != end_ && *stop != detail::kCtrlZ) [[likely]] {
        const std::string_view line(cur_, static_cast<std::size_t>(stop - cur_));
        cur_ = stop + (*stop == '\r' && stop[1] == '\n' ? 2 : 1);
        return line;
    }
    return readLineSlow();
}

} // namespace korvex
