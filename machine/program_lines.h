// A G-code program as a streamer sends it: its lines without comments or blanks, each with its
// line number in the file and the seconds the machine takes over it.
#pragma once

#include "machine/machine_profile.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

struct ProgramLine {
    std::string text;       // what is sent, without its line end
    std::size_t number = 0; // its line in the program, from 1
    double seconds = 0;     // how long the machine takes over it: a move's time, a dwell's
    friend bool operator==(const ProgramLine&, const ProgramLine&) = default;
};

// The longest line a controller of `profile` takes when its receive buffer holds `rxBuffer`
// bytes: the profile's line length, and for the grbl family the line and its end within the
// buffer less the byte that grbl's ring keeps free.
std::size_t streamLineLimit(const MachineProfile& profile, std::size_t rxBuffer);

// What a Marlin checksum ("N12 G1 X1*71") at a line's end is to the timing: to a streamer, which
// numbers and sums each line afresh, a word that is not a number; to a reader of programs that
// other senders wrote, the frame of the line, which the reader checks itself.
enum class Checksums { Refused, Framing };

// The lines of `program` to send to a controller of `profile`. Throws Error naming the line
// ("Line 57: ...") for a line longer than the controller takes, or one that cannot be timed.
std::vector<ProgramLine> programLines(std::string_view program, const MachineProfile& profile,
                                      Checksums checksums = Checksums::Refused);

// The refusal of a program file over the line reader's size limit.
inline constexpr const char* kProgramTooLarge = "Too large for a G-code program (over 1 GiB)";

// The same for a program file, read with the one line reader; its errors name the file, and
// one over the size limit is refused with kProgramTooLarge.
std::vector<ProgramLine> readProgramLines(const std::string& path, const MachineProfile& profile,
                                          Checksums checksums = Checksums::Refused);

} // namespace korvex
