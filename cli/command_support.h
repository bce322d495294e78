// What several korvex-cli commands share: standard output that fails the command, error lines,
// files named in failures, the machine lookup and PNG output.
#pragma once

#include "machine/machine_profile.h"
#include "model/failure.h"
#include "view/raster.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace korvex::cli {

void printLine(std::FILE* to, std::string_view text);

// Standard output is how job and profile files are made (job --new, machines --show) and what
// scripts read: a write that fails there fails the command, as a failed save does.
void writeOut(std::string_view text);
void printOut(std::string_view text);
// Before anything else happens, so that no output file follows output that was lost.
void flushOut();
// At the end of every command: what is still buffered, then the close, which is where a file
// system may report a write it could not make.
void closeOut();

// Messages carry file contents and names from outside; none of their bytes may drive the terminal.
void printError(std::string_view message);

// Runs a step on the file at `path` and names that file, as the user typed it, in the step's
// failure: with two profiles and an output the user must see which one failed. The words
// after the name are the core's own.
template <class Step> void onFile(const std::string& path, Step&& step) {
    korvex::withPlace({.file = path}, step);
}

// A drawing's unit is chosen here with --units: the advice of the reports that doubt one.
std::string chooseUnitByOption(std::string_view plausibleUnit);

// A built-in machine or a profile file, named in its errors. A text that is neither is a wrong
// argument.
korvex::MachineProfile machineFor(const std::string& nameOrPath);

void writePng(const std::string& path, const korvex::Raster& raster);

bool endsWith(std::string_view text, std::string_view end);

// Today as YYYY-MM-DD, in UTC: the day a material was measured or a program written, near enough.
std::string today();

} // namespace korvex::cli
