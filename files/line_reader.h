// Reads a text file line by line: LF, CR or CR LF end a line, Ctrl-Z ends the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

class LineReader {
  public:
    // Opens a file for reading; throws the input/output error when it cannot.
    explicit LineReader(const std::string& path);
    // Reads lines from text held in memory (tests and fuzzing); the text must outlive the reader.
    static LineReader fromMemory(std::string_view text);

    LineReader(LineReader&& other) noexcept;
    LineReader& operator=(LineReader&&) = delete;
    LineReader(const LineReader&) = delete;
    ~LineReader();

    // True when no line is left: the data is used up or a Ctrl-Z was reached.
    bool atEnd();
    // The next line without its line end, valid until the next call; empty once at the end.
    std::string_view readLine();
    // Size of the file in bytes (the text's length in memory), for reserving ahead.
    std::uint64_t sizeHint() const { return size_; }

  private:
    LineReader() = default;
    bool fill();
    std::string_view finishLine(const char* stop);

    int fd_ = -1;
    std::string path_;
    std::vector<char> buffer_;
    const char* cur_ = nullptr;
    const char* end_ = nullptr;
    std::string carry_; // a line that spans buffer refills
    bool ended_ = false;
    std::uint64_t size_ = 0;
};

} // namespace korvex
