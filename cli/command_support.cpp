// What several korvex-cli commands share: standard output that fails the command, error lines,
// files named in failures, the machine lookup and PNG output.
#include "cli/command_support.h"

#include "cli/command_options.h"
#include "cli/terminal_text.h"
#include "files/io_error.h"
#include "files/safe_file_writer.h"
#include "model/error.h"
#include "model/number_text.h"
#include "qimage/raster_image.h"

#include <QBuffer>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace korvex::cli {

namespace {

// Callers pass errno as the argument, so it is read right after the failed call, before building
// the message can change it.
[[noreturn]] void standardOutputFailed(int err) {
    throw Error(std::string("standard output: ") + korvex::ioErrorDetail(err, ""));
}

} // namespace

// Write results are ignored here, unlike in writeOut(): a line that cannot be written raises no
// error.
void printLine(std::FILE* to, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fputc('\n', to);
}

void writeOut(std::string_view text) {
    // With an item size of 1, fwrite returns the bytes taken, so a smaller count is a failure. An
    // empty text compares 0 with 0 and passes.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        standardOutputFailed(errno);
}

void printOut(std::string_view text) {
    writeOut(text);
    writeOut("\n");
}

void flushOut() {
    if (std::fflush(stdout) != 0)
        standardOutputFailed(errno);
}

// A standard output that was never open had nothing written to it, or flushOut() would have
// failed.
void closeOut() {
    flushOut();
    if (std::fclose(stdout) != 0 && errno != EBADF)
        standardOutputFailed(errno);
}

void printError(std::string_view message) {
    printLine(stderr, "korvex-cli: " + korvex::cli::terminalSafe(message));
}

std::string chooseUnitByOption(std::string_view plausibleUnit) {
    return plausibleUnit.empty() ? std::string() : "--units " + std::string(plausibleUnit);
}

// Only UnknownMachineError becomes a UsageError; any other exception from the lookup passes
// through unchanged.
korvex::MachineProfile machineFor(const std::string& nameOrPath) {
    try {
        return korvex::namedMachineProfile(nameOrPath);
    } catch (const korvex::UnknownMachineError& e) {
        throw UsageError{e.message()};
    }
}

void writePng(const std::string& path, const korvex::Raster& raster) {
    // The picture is encoded into memory first, so an encoding failure throws before a writer for
    // `path` exists.
    const QImage image = korvex::imageOf(raster);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw Error("The picture could not be encoded as PNG");
    korvex::SafeFileWriter file(path);
    std::memcpy(file.reserve(static_cast<std::size_t>(png.size())), png.constData(),
                static_cast<std::size_t>(png.size()));
    file.advance(static_cast<std::size_t>(png.size()));
    file.commit();
}

bool endsWith(std::string_view text, std::string_view end) {
    // The size test must come first: with a longer `end` the unsigned subtraction would wrap and
    // substr() would throw. An empty `end` matches any text.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string today() {
    const auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    const std::chrono::year_month_day date{days};
    // Pads to two digits, so 7 gives "07" and 12 stays "12".
    const auto two = [](unsigned value) {
        return std::string(value < 10 ? "0" : "") + korvex::integerText(value);
    };
    return korvex::integerText(static_cast<int>(date.year())) + "-" +
           two(static_cast<unsigned>(date.month())) + "-" + two(static_cast<unsigned>(date.day()));
}

} // namespace korvex::cli
