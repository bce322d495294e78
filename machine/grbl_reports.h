// What grbl-family controllers say: status reports, build options, and the meanings of their
// error and alarm numbers.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korvex {

// The controller's state, as grbl names it. HoldDone: in a feed hold with the wire at rest;
// Hold: still slowing down. Unknown: a word it does not define, or before it has answered.
enum class ControllerState {
    Unknown,
    Idle,
    Run,
    Hold,
    HoldDone,
    Jog,
    Home,
    Alarm,
    Door,
    Check,
    Sleep,
    Tool
};

// grbl's state word ("Idle", "Hold:0", "Door:1", "Alarm", ...), read as its state.
ControllerState controllerState(std::string_view word);

// What the controller last reported of itself.
struct ControllerStatus {
    std::string stateWord; // grbl's own word, for display; "" before a report, and for Marlin
    ControllerState state = ControllerState::Unknown;
    std::array<double, 4> machine{}; // machine positions of the wire-end axes, in Axis order
    std::array<double, 4> work{};    // work positions: machine positions less the work offset
    bool hasPosition = false;
    // Whether `work` is known: grbl reported work positions, or a work offset since the last
    // reset; Marlin reported its position.
    bool workKnown = false;
    double feed = 0;      // the feed now, machine units per minute
    int plannerFree = -1; // planner blocks free, -1 where not reported (or not a whole number)
    int bufferFree = -1;  // receive buffer bytes free, -1 where not reported (or not one)
    friend bool operator==(const ControllerStatus&, const ControllerStatus&) = default;
};

// The index of each wire-end axis's number in a grbl status report's position lists, from the
// profile's axis letters: X, Y and Z come first in every build, then its further axes in the
// order A, B, C, U, V, W. None for a letter outside them.
std::optional<std::array<int, 4>> grblAxisIndices(const std::array<char, 4>& axes);

// Reads a status report ("<Idle|MPos:1.000,2.000,0.000,4.000|Bf:15,128|FS:500,0>") into
// `status`, keeping the work offset (WCO, sent now and then) in `workOffset` so that machine
// and work positions both follow from either. False for a line that is not a status report;
// fields it does not know are skipped.
bool readGrblStatus(std::string_view line, const std::array<int, 4>& indices,
                    std::array<double, 4>& workOffset, ControllerStatus& status);

// The receive buffer's size in bytes from a build options line ("[OPT:V,15,128]": options,
// planner blocks, receive buffer); none for any other line, or a size that is no whole number
// above 0 within int's range.
std::optional<int> grblReceiveBuffer(std::string_view line);

// A whole number as a controller writes one in a report ("15", "-3", "1e2"), within int's range;
// none for any other text, so that no report's number is converted out of range.
std::optional<int> reportWhole(std::string_view text);

// grbl 1.1's meaning of "error:N" and "ALARM:N", as its documentation states them; a number it
// does not define is "unknown to grbl 1.1" (later builds add their own).
std::string grblErrorMeaning(int code);
std::string grblAlarmMeaning(int code);

} // namespace korvex
