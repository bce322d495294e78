// Writes a file so that it replaces the old one only when the whole new content is on disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// A regular file (existing or new) is written as a temporary file in its folder, which commit()
// renames over it; without commit() (an error on the way) the temporary file is removed and the
// file is left exactly as it was. Anything else is written as opening the path would: a device
// or FIFO directly, a link through to its target. While the writer lives, SIGINT, SIGTERM and
// SIGHUP (where left at their default) remove the temporary file before the process dies of
// them, and a file-size limit is a failed write rather than a silent death.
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
    void open(const std::string& path);
    void flush();
    void finish() noexcept;

    std::string target_; // the file errors are reported against
    int folder_ = -1;    // the target's folder, when saving by rename
    std::string name_;   // the target's name in folder_
    std::string temp_;   // the temporary file's name in folder_, while it exists
    int fd_ = -1;
    int slot_ = -1; // where signal handlers find the temporary file
    bool guarding_ = false;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

// The whole of `text` written to `path` through a SafeFileWriter and committed.
void writeWholeFile(const std::string& path, std::string_view text);

} // namespace korvex
