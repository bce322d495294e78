// The cut file: one record line per step, "T:.. XG:.. YG:.. XD:.. YD:..", lines ended by CR LF.
#pragma once

#include "files/line_reader.h"
#include "model/vertex.h"

#include <array>
#include <string>
#include <string_view>

namespace korvex {

class SafeFileWriter;

// The record's keys and fields in line order; both the writer and the reader follow it.
struct RecordField {
    std::string_view key;
    double TVertex::*field;
};
inline constexpr std::array<RecordField, 5> kRecordFields{{{"T", &TVertex::T},
                                                           {"XG", &TVertex::XG},
                                                           {"YG", &TVertex::YG},
                                                           {"XD", &TVertex::XD},
                                                           {"YD", &TVertex::YD}}};

// Appends the step's record line, without its line end.
void appendRecordLine(std::string& out, const TVertex& step);

// Writes the toolpath to `path`; the file is replaced only once it is completely written.
void writeCutFile(const std::string& path, const TVertexArray& toolpath);

// The same into a writer the caller commits, so that several files are saved all or none.
void writeCutFile(SafeFileWriter& file, const TVertexArray& toolpath);

// Reads every record line of `lines` into a new toolpath. Lines not starting with 'T' are
// skipped; a value that is not a number throws the conversion error, whose detailed words
// name the line.
TVertexArray readCutLines(LineReader& lines);

// Reads `path` into `toolpath` and returns the total time. On any error the toolpath keeps
// what it held before.
double readCutFile(const std::string& path, TVertexArray& toolpath);

// Sum of all step times, first to last.
double totalTime(const TVertexArray& toolpath);

std::string totalTimeMessage(double total);

} // namespace korvex
