// Marlin's serial protocol: numbered lines with checksums, resend requests and position reports.
#pragma once

#include "machine/grbl_reports.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvex {

// The checksum Marlin checks a numbered line against: every byte before the '*' XORed.
int marlinChecksum(std::string_view text);

// A line as Marlin takes it with its number and checksum: "N12 G1 X10*71".
std::string marlinNumberedLine(std::int64_t number, std::string_view line);

// The line Marlin asks for again: "Resend: 12", "Resend:12" or "rs N12"; none for any other
// line, or a number beyond std::int64_t (marlinResendRequest tells those apart).
std::optional<std::int64_t> marlinResend(std::string_view line);

// Whether the line is a resend request at all, readable or not.
bool marlinResendRequest(std::string_view line);

// Reads an M114 answer ("X:1.00 Y:2.00 Z:0.00 U:3.00 V:4.00 E:0.00 Count X:100 ...") into the
// status's positions for the profile's axis letters; its counts (after "Count") are steps, not
// positions, and are left alone. False for a line that lacks any of the four.
bool readMarlinPosition(std::string_view line, const std::array<char, 4>& axes,
                        ControllerStatus& status);

} // namespace korvex
