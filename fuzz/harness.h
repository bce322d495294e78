// What the fuzz targets and their regression replay run on one input: any input must either
// read or fail with the program's own error, leaving the toolpath as it was.
#pragma once

#include <string>
#include <string_view>

namespace korvex::fuzz {

// Each returns "" when all held, or a description of what broke.
std::string exerciseCutReader(std::string_view data);
std::string exerciseDxfImport(std::string_view data);
// The full DXF reader, then flattening, chaining and normalising what it read.
std::string exerciseDxfDrawing(std::string_view data);
// A job file's text: whatever reads, written back, must read back to the same job.
std::string exerciseJobFile(std::string_view data);
// A machine profile's text: whatever reads writes a program of every kind of step within its
// travel, refused only for a line too long for the controller, with every number of its moves
// and dwells plain and in range, and every line it makes one the sender can time.
std::string exerciseMachineProfile(std::string_view data);
// Reads the input from a file and compares every line, and what the cut reader and the DXF
// import make of them, with the same text read from memory. The first byte picks the reader:
// the real one with the input placed across its first refill (and what leads up to it), or one
// with a tiny buffer and long-line limit.
std::string exerciseLineReader(std::string_view data);

} // namespace korvex::fuzz
