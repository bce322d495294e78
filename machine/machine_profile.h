// A controller's G-code dialect and limits: what the G-code writer needs to know of a machine.
#pragma once

#include "model/error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// The four wire-end axes in toolpath order.
enum class Axis { XG = 0, YG = 1, XD = 2, YD = 3 };
inline constexpr std::array<std::string_view, 4> kAxisKeys{"xg", "yg", "xd", "yd"};

enum class Units { Millimetres, Inches };

// How a controller takes F. Inverse time (G93) states each move's duration; feed per minute
// (G94) states a speed along a length that each controller measures its own way.
enum class FeedMode { InverseTime, PerMinute };

// The length a G94 feed is measured along:
//   XyzFirst    LinuxCNC: the XYZ length when X, Y or Z move, else the UVW length
//   AllAxes     the grbl family: the length over all axes
//   LongerPlane Marlin: the longer of the two towers' lengths
enum class LengthRule { XyzFirst, AllAxes, LongerPlane };

// How the controller blends a move into the next, running on without stopping (the wire starts
// from rest only at the first move and after a dwell, and stops before a dwell and at the end):
//   All      the grbl family and Marlin: every move, at the speed its junction deviation gives
//   XyzOnly  LinuxCNC: a move that travels on X, Y and Z alone by a tangent or an arc; one that
//            moves U, V or W (or A, B, C) only parabolically, both moves at half their
//            acceleration and the XYZ corner within the G64 P tolerance
enum class Blending { All, XyzOnly };

// How a dwell's P word is written.
enum class DwellUnit { Seconds, Milliseconds };

struct AxisRange {
    double min = 0;
    double max = 0;

    bool operator==(const AxisRange&) const = default;
};

// How a program is streamed to the controller over USB serial:
//   None    not streamed (LinuxCNC runs its own files)
//   Grbl    the grbl family: character counting against the receive buffer, `ok` or `error:N`
//           for each line, real-time bytes for status (?), feed hold (!), cycle start (~) and
//           soft reset (0x18)
//   Marlin  one numbered line with a checksum in flight, `ok` to advance, `Resend: N`
enum class StreamProtocol { None, Grbl, Marlin };

struct StreamProfile {
    StreamProtocol protocol = StreamProtocol::None;
    std::size_t rxBuffer = 128; // bytes of the controller's serial receive buffer (grbl family)
    std::int32_t baud = 115200; // the rate the port is opened at unless the operator chooses one
    bool latchedErrors = false; // grblHAL: an error holds until an empty line or a reset
    bool unlock = false;        // $X is offered to leave an alarm
    bool home = false;          // $H is offered
    bool operator==(const StreamProfile&) const = default;
};

struct MachineProfile {
    std::string name;        // the built-in name, or the file's name without its extension
    std::string description; // one line, shown by `korvex-cli machines`

    std::array<char, 4> axes{}; // the letter of each wire-end axis, in Axis order
    Units units = Units::Millimetres;
    double scale = 1; // machine units per drawing unit
    int decimals = 4; // of positions; F is written with as many as its exactness needs
    std::size_t maxLineLength = 255;

    FeedMode feedMode = FeedMode::InverseTime;
    LengthRule lengthRule = LengthRule::XyzFirst;
    double travelFeed = 600; // machine units per minute, for the approach and the park
    // The fastest each tower's wire end may move, machine units per minute.
    double maxSpeedG = 1200;
    double maxSpeedD = 1200;
    // LinuxCNC runs a G93 move no slower than this many machine units per minute of its XYZ
    // length whenever X or Y move; 0 for controllers without such a floor.
    double inverseTimeFloor = 0;
    // How many blocks (moves and dwells) a second the controller reads and plans; a program whose
    // steps come faster for longer than its planner holds starves it, and the wire stops.
    double blocksPerSecond = 1000;

    // Each axis's acceleration, machine units per second², in Axis order: a step that starts
    // from rest or stops at its end cannot keep a time shorter than its travel allows at it.
    std::array<double, 4> acceleration{50, 50, 50, 50};
    Blending blending = Blending::All;
    // How far the grbl family's and Marlin's junctions may cut a corner, machine units ($11 in
    // grbl): with the acceleration it sets the speed a corner is passed at.
    double junctionDeviation = 0.01;

    std::string heatOn; // "{power}" stands for heatPower
    double heatPower = 0;
    std::string heatOff;
    double preheat = 0; // seconds of dwell after heat on
    DwellUnit dwellUnit = DwellUnit::Seconds;

    std::vector<std::string> startBlock; // lines after the units and absolute mode
    std::vector<std::string> endBlock;   // lines after the park, before the end code
    std::vector<double> park;            // four positions in machine units, or none
    std::string endCode = "M2";          // M2, M30, or empty for none (Marlin has neither)
    bool percent = false;                // '%' as first and last line
    // The ending its controller's programs usually carry, a dot and one of kProgramExtensions:
    // what a program's file name is offered with.
    std::string extension = ".ngc";

    std::array<AxisRange, 4> travel{}; // machine units, in Axis order

    // LinuxCNC's AXIS preview of a foam machine: (AXIS,XY_Z_POS,..) and (AXIS,UV_Z_POS,..).
    bool displayComments = false;
    double xyZ = 0;
    double uvZ = 0;
    // From the optional [stream] table; a profile without one is not streamed.
    StreamProfile stream;

    bool operator==(const MachineProfile&) const = default;
};

// The endings a G-code program's file may carry, without their dot as globs and completions take
// them: LinuxCNC's .ngc, the grbl family's .nc, Marlin's .gcode, and the .tap of older
// controllers.
inline constexpr std::array<std::string_view, 4> kProgramExtensions{"ngc", "nc", "gcode", "tap"};

// The ending a profile without `program.extension` gets, by how it is streamed: .nc for the grbl
// family, .gcode for Marlin, .ngc for a controller that runs its own files (LinuxCNC).
std::string_view defaultExtension(StreamProtocol protocol);

// The largest profile file read: a profile is a page of text, so anything bigger is not one.
inline constexpr std::size_t kMaxMachineProfileSize = 1024 * 1024;
inline constexpr const char* kMachineProfileTooLarge =
    "Too large for a machine profile (over 1 MiB)";

// A machine name that is neither built in nor a file: for korvex-cli a usage error, unlike a
// profile file that cannot be read. Its message lists the built-in names.
class UnknownMachineError : public Error {
  public:
    explicit UnknownMachineError(std::string_view name);
};

// The shortest move a tower (its two axes, `x` and `y`) can make in its time at `speed` (drawing
// units per second) when it starts or stops at rest: a move of d in T needs 2 d / T² of its
// axis's acceleration, so at v = d / T it needs d of at least 2 v² / a, with the lesser
// acceleration of the two axes. In drawing units.
double shortestKeptMove(const MachineProfile& profile, Axis x, Axis y, double speed);

// The blocks a second a profile without `feed.blocks_per_second` is held to, by how it is
// streamed: a grbl-family board's, Marlin's, or for a controller that runs its own files (LinuxCNC)
// its servo rate's.
double defaultBlocksPerSecond(StreamProtocol protocol);

// The names of the built-in profiles, in the order `korvex-cli machines` lists them.
std::vector<std::string> builtInMachineNames();

bool isBuiltInMachine(std::string_view name);

// A built-in profile as TOML text, for the user to copy and edit: the profile file itself,
// comments included. Throws UnknownMachineError for an unknown name.
std::string builtInMachineToml(std::string_view name);

// A built-in profile; throws UnknownMachineError for an unknown name.
MachineProfile builtInMachine(std::string_view name);

// Reads a profile from TOML text. `source` names the text in messages (a file's path). An
// unknown key, a value of the wrong type or out of range, or a missing key throws Error with
// "SOURCE:LINE:COLUMN: " and what is wrong; for a missing key the position is the table's that
// should hold it. The profile's name is `source`.
MachineProfile parseMachineProfile(std::string_view toml, std::string_view source);

// Reads a profile file; its name is the file's name without its extension. Errors in the text
// begin with the path as given ("PATH:LINE:COLUMN: "); errors of the file itself carry the
// message alone, as every reader of the core gives them, and the caller names the file: the
// input/output messages of files/io_error.h (a folder is "Access denied") and
// kMachineProfileTooLarge for a file over kMaxMachineProfileSize.
MachineProfile readMachineProfile(const std::string& path);

// A built-in name, or else a path to a TOML file. Throws UnknownMachineError for a text that
// is neither a built-in name nor an existing file, unless it has a '/' or ends in ".toml": that
// is meant as a path, and a missing file is reported as readMachineProfile reports it.
MachineProfile machineProfile(std::string_view nameOrPath);

// machineProfile with every error of a profile file naming it: "PATH:LINE:COLUMN: " for its
// text's, "PATH: " for the file's own. UnknownMachineError passes as it is.
MachineProfile namedMachineProfile(std::string_view nameOrPath);

// The one wording of a line longer than the controller takes, to follow what names the line
// ("Line 7", "Step 2: its line", a quoted excerpt): " is N characters long: the controller
// takes lines up to L".
std::string lineTooLongText(std::size_t length, std::size_t limit);

// A line as a message quotes it: its first 40 characters, "..." marking the cut.
std::string lineExcerpt(std::string_view text);

} // namespace korvex
