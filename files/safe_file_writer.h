// Writes a file so that it replaces the old one only when the whole new content is on disk.
#pragma once

#include <string>
#include <vector>

namespace korvex {

// Buffers into a temporary file beside the target; commit() renames it over the target.
// Without commit() (an error on the way) the temporary file is removed and the target is
// left exactly as it was.
class SafeFileWriter {
  public:
    explicit SafeFileWriter(const std::string& path);
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;
    ~SafeFileWriter();

    // Room for at least `n` bytes at the returned pointer; advance() says how many were used.
    char* reserve(std::size_t n);
    void advance(std::size_t n) { used_ += n; }

    void commit();

  private:
    void flush();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

} // namespace korvex
