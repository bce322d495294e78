// grbl-family reports: status fields, build options and the error and alarm tables.
#include "machine/grbl_reports.h"

#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace korvex {

namespace {

// The letters after X, Y and Z, in the order builds with more axes number them.
constexpr std::string_view kFurtherAxes = "ABCUVW";

// The parts are views into `text`, so they last only as long as the characters behind it. Empty
// parts are kept and there is at least one part: "a,,b" gives "a", "" and "b", and an empty text
// gives one empty part. That is why readGrblStatus may read fields[0] unchecked.
std::vector<std::string_view> split(std::string_view text, char by) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(by);
        // With no separator left, `at` is npos and substr takes the whole remainder, so the last
        // part is stored before the return below.
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

// The numbers of a comma list, all of them or none.
std::optional<std::vector<double>> numbers(std::string_view list) {
    std::vector<double> values;
    for (const std::string_view part : split(list, ',')) {
        const auto value = decimalNumber(part);
        // One unreadable part drops the whole list: callers pick numbers by their place, and
        // leaving one out would shift those after it to the wrong axis.
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

} // namespace

ControllerState controllerState(std::string_view word) {
    // "Door:1" splits into "Door" and "1". Without a colon, substr(0, npos) keeps the whole word
    // as the name and the substate stays empty.
    const std::size_t colon = word.find(':');
    const std::string_view name = word.substr(0, colon);
    const std::string_view sub = colon == std::string_view::npos ? "" : word.substr(colon + 1);
    struct Name {
        std::string_view word;
        ControllerState state;
    };
    static constexpr Name kNames[] = {
        {"Idle", ControllerState::Idle},   {"Run", ControllerState::Run},
        {"Jog", ControllerState::Jog},     {"Home", ControllerState::Home},
        {"Alarm", ControllerState::Alarm}, {"Door", ControllerState::Door},
        {"Check", ControllerState::Check}, {"Sleep", ControllerState::Sleep},
        {"Tool", ControllerState::Tool},
    };
    // Hold stands apart from the table because it is the one word whose substate changes the
    // result; "Door:0" and "Door:1" both read as Door.
    if (name == "Hold")
        // grbl 1.1: Hold:0 once at rest, Hold:1 while slowing down. grbl 0.9 gives no
        // substate and says Hold only once the hold has begun: taken as at rest, as before.
        return sub == "0" || sub.empty() ? ControllerState::HoldDone : ControllerState::Hold;
    for (const Name& n : kNames)
        if (name == n.word)
            return n.state;
    return ControllerState::Unknown;
}

std::optional<int> reportWhole(std::string_view text) {
    // The bounds below are written as negated comparisons so that a NaN, which compares false with
    // everything, is refused too.
    const auto value = decimalNumber(text);
    // The range first: converting a double beyond int's range is undefined.
    if (!value || !(*value >= std::numeric_limits<int>::min()) ||
        !(*value <= std::numeric_limits<int>::max()) || *value != std::trunc(*value))
        return std::nullopt;
    // The value is whole and within range here, so the cast loses nothing.
    return static_cast<int>(*value);
}

std::optional<std::array<int, 4>> grblAxisIndices(const std::array<char, 4>& axes) {
    // The further axes a build has are those the profile names; each takes the next number.
    std::string further;
    // The walk follows kFurtherAxes, not the profile, so the numbering does not depend on the
    // order the profile lists its letters in. Axes X, Y, U, A give "AU" here, and so the indices
    // 0, 1, 4, 3.
    for (const char c : kFurtherAxes)
        if (std::find(axes.begin(), axes.end(), c) != axes.end())
            further += c;
    std::array<int, 4> indices{};
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const std::size_t xyz = std::string_view("XYZ").find(axes[i]);
        if (xyz != std::string_view::npos) {
            indices[i] = static_cast<int>(xyz);
            continue;
        }
        const std::size_t at = further.find(axes[i]);
        // GrblProtocol keeps this empty result and reads reports with the plain order 0, 1, 2, 3
        // instead.
        if (at == std::string::npos)
            return std::nullopt;
        // Further axes start at 3 even when the profile names no Z, since X, Y and Z hold places 0
        // to 2 in the report regardless.
        indices[i] = 3 + static_cast<int>(at);
    }
    return indices;
}

// A line that is not a report leaves both `status` and `workOffset` untouched. `workOffset` must
// be the same array from one call to the next, because most reports carry no WCO and their second
// position is worked out from the last one kept.
bool readGrblStatus(std::string_view line, const std::array<int, 4>& indices,
                    std::array<double, 4>& workOffset, ControllerStatus& status) {
    // The length test comes first because front() and back() are undefined on an empty view.
    if (line.size() < 2 || line.front() != '<' || line.back() != '>')
        return false;
    const std::vector<std::string_view> fields = split(line.substr(1, line.size() - 2), '|');
    // Starting from the old status lets what this report does not mention, such as workKnown or
    // the feed, carry over from earlier ones.
    ControllerStatus next = status;
    next.stateWord = std::string(fields[0]);
    next.state = controllerState(fields[0]);
    // Positions are only set aside during the loop and worked out after it, so a WCO that follows
    // MPos in the same report already counts for it.
    std::optional<std::vector<double>> machine, work;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = field.substr(0, colon), value = field.substr(colon + 1);
        // A value that is not purely numbers, as in "Pn:XY", skips the field before its name is
        // looked at.
        const auto values = numbers(value);
        if (!values)
            continue;
        if (name == "MPos")
            machine = values;
        else if (name == "WPos")
            work = values;
        else if (name == "WCO") {
            next.workKnown = true;
            // An axis whose index lies past the end of the list keeps its former offset.
            for (std::size_t a = 0; a < 4; ++a)
                if (static_cast<std::size_t>(indices[a]) < values->size())
                    workOffset[a] = (*values)[static_cast<std::size_t>(indices[a])];
        } else if ((name == "FS" || name == "F") && !values->empty())
            next.feed = values->front();
        else if (name == "Bf") {
            // Only whole counts a buffer can hold: anything else is no count at all.
            const std::vector<std::string_view> counts = split(value, ',');
            // Both counts must be there: "Bf:15,128" gives 15 and 128, while "Bf:15" gives -1 for
            // both. checkReportedBuffer takes a negative count as not reported and makes no
            // comparison.
            const auto planner = counts.size() >= 2 ? reportWhole(counts[0]) : std::nullopt;
            const auto buffer = counts.size() >= 2 ? reportWhole(counts[1]) : std::nullopt;
            next.plannerFree = planner && *planner >= 0 ? *planner : -1;
            next.bufferFree = buffer && *buffer >= 0 ? *buffer : -1;
        }
    }
    // A report gives one kind of position; the other follows from the work offset.
    auto take = [&](const std::vector<double>& from, std::array<double, 4>& to) {
        for (std::size_t a = 0; a < 4; ++a) {
            const auto i = static_cast<std::size_t>(indices[a]);
            // A list of three numbers cannot serve an axis with index 3, so such a report does not
            // set hasPosition.
            if (i >= from.size())
                return false;
            to[a] = from[i];
        }
        return true;
    };
    // MPos wins if both kinds are present. With an offset of 4, MPos 10 gives work 6, and WPos 6
    // gives machine 10. workKnown is not set here, since the offset used may date from before a
    // reset; only a WCO vouches for it.
    if (machine && take(*machine, next.machine)) {
        for (std::size_t a = 0; a < 4; ++a)
            next.work[a] = next.machine[a] - workOffset[a];
        next.hasPosition = true;
    } else if (work && take(*work, next.work)) {
        for (std::size_t a = 0; a < 4; ++a)
            next.machine[a] = next.work[a] + workOffset[a];
        next.hasPosition = true;
        // Work positions came straight from the controller, so they are known even if no WCO has
        // been seen.
        next.workKnown = true;
    }
    status = std::move(next);
    return true;
}

std::optional<int> grblReceiveBuffer(std::string_view line) {
    constexpr std::string_view kOpt = "[OPT:";
    if (!line.starts_with(kOpt) || !line.ends_with("]"))
        return std::nullopt;
    // The subtraction cannot wrap: a line with this prefix that also ends in "]" has at least six
    // characters. "[OPT:V,15,128]" leaves "V", "15" and "128".
    const std::vector<std::string_view> fields =
        split(line.substr(kOpt.size(), line.size() - kOpt.size() - 1), ',');
    // An empty options field still counts as a field, so "[OPT:,15,128]" is read as well. Fields
    // after the third are ignored.
    if (fields.size() < 3)
        return std::nullopt;
    const auto size = reportWhole(fields[2]);
    if (!size || *size <= 0)
        return std::nullopt;
    return size;
}

// The place in the table is the error number, so the empty entries at 0, 18 and 19 must stay to
// keep the later ones aligned. Neighbouring string literals join into one entry: a comma lost or
// added shifts every meaning after it.
std::string grblErrorMeaning(int code) {
    static constexpr std::string_view kMeanings[] = {
        "",
        "G-code words consist of a letter and a value. Letter was not found.",
        "Numeric value format is not valid or missing an expected value.",
        "Grbl '$' system command was not recognized or supported.",
        "Negative value received for an expected positive value.",
        "Homing cycle is not enabled via settings.",
        "Minimum step pulse time must be greater than 3usec.",
        "EEPROM read failed. Reset and restored to default values.",
        "Grbl '$' command cannot be used unless Grbl is IDLE. Ensures smooth operation during a "
        "job.",
        "G-code locked out during alarm or jog state.",
        "Soft limits cannot be enabled without homing also enabled.",
        "Max characters per line exceeded. Line was not processed and executed.",
        "Grbl '$' setting value exceeds the maximum step rate supported.",
        "Safety door detected as opened and door state initiated.",
        "Build info or startup line exceeded EEPROM line length limit.",
        "Jog target exceeds machine travel. Command ignored.",
        "Jog command with no '=' or contains prohibited g-code.",
        "Laser mode requires PWM output.",
        "",
        "",
        "Unsupported or invalid g-code command found in block.",
        "More than one g-code command from same modal group found in block.",
        "Feed rate has not yet been set or is undefined.",
        "G-code command in block requires an integer value.",
        "Two G-code commands that both require the use of the XYZ axis words were detected in "
        "the block.",
        "A G-code word was repeated in the block.",
        "A G-code command implicitly or explicitly requires XYZ axis words in the block, but "
        "none were detected.",
        "N line number value is not within the valid range of 1 - 9,999,999.",
        "A G-code command was sent, but is missing some required P or L value words in the "
        "line.",
        "Grbl supports six work coordinate systems G54-G59. G59.1, G59.2, and G59.3 are not "
        "supported.",
        "The G53 G-code command requires either a G0 seek or G1 feed motion mode to be active. "
        "A different motion was active.",
        "There are unused axis words in the block and G80 motion mode cancel is active.",
        "A G2 or G3 arc was commanded but there are no XYZ axis words in the selected plane to "
        "trace the arc.",
        "The motion command has an invalid target. G2, G3, and G38.2 generates this error, if "
        "the arc is impossible to generate or if the probe target is the current position.",
        "A G2 or G3 arc, traced with the radius definition, had a mathematical error when "
        "computing the arc geometry.",
        "A G2 or G3 arc, traced with the offset definition, is missing the IJK offset word in "
        "the selected plane to trace the arc.",
        "There are unused, leftover G-code words that aren't used by any command in the block.",
        "The G43.1 dynamic tool length offset command cannot apply an offset to an axis other "
        "than its configured axis.",
        "Tool number greater than max supported value.",
    };
    // GrblProtocol passes 0 when the number could not be read, which ends up as unknown, as do the
    // gaps at 18 and 19 and anything from 39 up.
    if (code > 0 && static_cast<std::size_t>(code) < std::size(kMeanings) &&
        !kMeanings[code].empty())
        return std::string(kMeanings[code]);
    return "unknown to grbl 1.1";
}

std::string grblAlarmMeaning(int code) {
    static constexpr std::string_view kMeanings[] = {
        "",
        "Hard limit triggered. Machine position is likely lost due to sudden and immediate halt. "
        "Re-homing is highly recommended.",
        "G-code motion target exceeds machine travel. Machine position safely retained. Alarm "
        "may be unlocked.",
        "Reset while in motion. Grbl cannot guarantee position. Lost steps are likely. "
        "Re-homing is highly recommended.",
        "Probe fail. The probe is not in the expected initial state before starting probe "
        "cycle.",
        "Probe fail. Probe did not contact the workpiece within the programmed travel.",
        "Homing fail. Reset during active homing cycle.",
        "Homing fail. Safety door was opened during active homing cycle.",
        "Homing fail. Cycle failed to clear limit switch when pulling off.",
        "Homing fail. Could not find limit switch within search distance.",
    };
    // No test for an empty entry is needed: the only one is at 0, which `code > 0` already rules
    // out. A gap added among 1 to 9 would need the test grblErrorMeaning has.
    if (code > 0 && static_cast<std::size_t>(code) < std::size(kMeanings))
        return std::string(kMeanings[code]);
    return "unknown to grbl 1.1";
}

} // namespace korvex
