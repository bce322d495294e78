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
// Profile import of an airfoil table or a drawing (the bytes after the first six, which pick the
// options; "\n====\n" parts a G file from a D file): it fails with the program's error, or
// pairs into as many G as D points, finite, timed by finite times of 0 or more.
std::string exerciseProfileImport(std::string_view data);
// A job file read with the examples' folder as its own, planned and checked against its
// machine: it fails with the program's error, or every step is finite with a time of 0 or more.
std::string exerciseJobPlan(std::string_view data);
// A machine profile's text: whatever reads writes a program of every kind of step within its
// travel, refused only for a line too long for the controller, with every number of its moves
// and dwells plain and in range, and every line it makes one the sender can time.
std::string exerciseMachineProfile(std::string_view data);
// Reads the input from a file and compares every line, and what the cut reader and the DXF
// import make of them, with the same text read from memory. The first byte picks the reader:
// the real one with the input placed across its first refill (and what leads up to it), or one
// with a tiny buffer and long-line limit.
std::string exerciseLineReader(std::string_view data);
// The program lines send reads, for each streamed machine: read, or refused with the program's
// own error, every line within its controller's length and timed.
std::string exerciseProgramLines(std::string_view data);
// Any program read into a toolpath for each built-in machine, and reported on: read, or refused
// with the program's own error; every step with its line, its heat and a finite time.
std::string exerciseProgramReader(std::string_view data);
// The stream engine run by a script: its first byte picks the machine, the rest are controller
// bytes, time and operator requests. Bytes in flight stay within the buffer the engine counts
// with, which stays within the profile's; lines go once each and in order, Marlin's again only
// within the resend limit; and with time and no more bytes, every stream ends.
std::string exerciseStreamEngine(std::string_view data);

} // namespace korvex::fuzz
