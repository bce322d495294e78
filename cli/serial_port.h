// A serial port for korvex-cli send: POSIX, raw 8N1, held exclusively, read and written without
// blocking the streaming loop.
#pragma once

#include "model/error.h"

#include <string>
#include <string_view>

namespace korvex::cli {

// The port has gone: unplugged, or the device closed under us. Nothing more can pass.
class PortGoneError : public Error {
  public:
    using Error::Error;
};

class SerialPort {
  public:
    // Opens `path` at `baud`, refusing it while another program has it open. Throws Error:
    // "PATH: no such port", "PATH is busy: another program has it open", a baud rate the port
    // cannot take, or the system's own words.
    SerialPort(const std::string& path, int baud);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Waits up to `timeoutMs` for bytes to read; true when some have come. Throws PortGoneError.
    bool wait(int timeoutMs);
    // What has arrived, possibly nothing. Throws PortGoneError.
    std::string read();
    // Writes every byte, waiting while the port's output is full. Throws PortGoneError.
    void write(std::string_view bytes);

  private:
    // Gone for an empty `why`; otherwise the system's words.
    [[noreturn]] void gone(std::string_view why) const;

    std::string path_;
    int fd_ = -1;
};

} // namespace korvex::cli
