// Machine profiles: the built-in TOML texts, and reading a profile with exact, positioned errors.
#include "machine/machine_profile.h"

#include "files/toml_table.h"
#include "machine/machine_profile_embedded.h"
#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

namespace korvex {

namespace {

constexpr std::size_t kMinLineLength = 40;

// What a number below its range is told: that it must be above 0, 0 or more, at least the low
// end, or (None) the whole range.
enum class Floor { None, AboveZero, ZeroOrMore, AtLeast };

// The range of every number of a profile, in machine units (mm or inches), minutes and seconds:
// wide enough for any hot-wire cutter in either unit, narrow enough that every number the
// program writes from them is a plain one (no F0, no dwell of years, no 300-digit word).
struct NumberRange {
    std::string_view key; // an axis's keys share their table's entry
    double low;
    double high;
    Floor floor;
};

constexpr NumberRange kNumberRanges[] = {
    // Machine units per drawing unit: a drawing in micrometres to one in metres.
    {"scale", 0.001, 1000, Floor::AboveZero},
    // Past 9 a position's digits are below any machine's step, and no fixed text stays short.
    {"decimals", 0, 9, Floor::None},
    // From a position line's worth to well past any controller's line buffer.
    {"max_line_length", kMinLineLength, 4096, Floor::AtLeast},
    // Units per minute: 0.1 writes as F0.1, and 100 m a minute is beyond any wire's motion.
    {"feed.travel", 0.1, 100000, Floor::AboveZero},
    {"feed.max_speed_g", 0.1, 100000, Floor::AboveZero},
    {"feed.max_speed_d", 0.1, 100000, Floor::AboveZero},
    {"feed.inverse_time_floor", 0, 100000, Floor::ZeroOrMore},
    // From a slow board that reads a block a second to far past any servo rate.
    {"feed.blocks_per_second", 1, 100000, Floor::AtLeast},
    // Units per second squared, each axis.
    {"acceleration", 0.01, 100000, Floor::AboveZero},
    // Machine units: a micrometre to a centimetre, from a corner held sharp to one rounded off.
    {"acceleration.junction_deviation", 0.001, 10, Floor::AboveZero},
    // The S word: PWM steps (255), per cent, or a spindle speed in revolutions per minute.
    {"heat.power", 0, 1000000, Floor::ZeroOrMore},
    // Seconds: no wire takes ten minutes to heat.
    {"heat.preheat", 0, 600, Floor::ZeroOrMore},
    // Each soft limit, and the Z of LinuxCNC's preview planes: 100 m either way of home.
    {"travel", -100000, 100000, Floor::None},
    {"display.xy_z", -100000, 100000, Floor::None},
    {"display.uv_z", -100000, 100000, Floor::None},
    // Bytes: a line of the shortest length allowed with its line end, up to 1 MiB.
    {"stream.rx_buffer", kMinLineLength + 1, 1 << 20, Floor::None},
    // The rates a serial port takes: no USB serial chip runs outside them.
    {"stream.baud", 300, 4000000, Floor::None},
};

// Each axis's travel, max less min: no machine's is shorter, and one this long holds a position
// at any decimals, so rounding never takes the wire outside.
constexpr double kMinTravel = 1;

const NumberRange& rangeOf(std::string_view key) {
    for (const NumberRange& r : kNumberRanges)
        if (r.key == key)
            return r;
    throw std::logic_error("no range for the profile key " + std::string(key));
}

// `text` is the value as the message gives it.
void checkRange(const TomlTable& t, const toml::node& at, const std::string& what,
                std::string_view key, double value, const std::string& text) {
    const NumberRange& r = rangeOf(key);
    if (value >= r.low && value <= r.high)
        return;
    if (r.floor == Floor::AboveZero && !(value > 0))
        t.fail(at, what + " must be above 0, not " + text);
    if (r.floor == Floor::ZeroOrMore && value < 0)
        t.fail(at, what + " must be 0 or more, not " + text);
    if (r.floor == Floor::AtLeast && value < r.low)
        t.fail(at, what + " must be at least " + numberText(r.low) + ", not " + text);
    t.fail(at, what + " must be from " + numberText(r.low) + " to " + numberText(r.high) +
                   ", not " + text);
}

// The number `key` of the table, in its range: its own, or `range`'s (an axis of a table).
double rangedNumber(const TomlTable& t, std::string_view key, std::string_view range = {}) {
    const double value = t.number(key);
    checkRange(t, t.node(key), t.name(key), range.empty() ? t.path(key) : range, value,
               numberText(value));
    return value;
}

std::int64_t rangedInteger(const TomlTable& t, std::string_view key) {
    const std::int64_t value = t.integer(key);
    checkRange(t, t.node(key), t.name(key), t.path(key), static_cast<double>(value),
               integerText(value));
    return value;
}

// Word letters that mean something else in a line of G-code (the feed, a line number, a
// dwell's time, a spindle speed, a tool, an arc's centre, ...), so no axis may take them.
constexpr std::string_view kReservedLetters = "GMFNPSTEOLRQHDIJK";

// Start and end block lines and heat texts go into the program as lines of their own.
void checkLine(const TomlTable& t, const toml::node& at, const std::string& what,
               const std::string& line, std::size_t maxLength) {
    if (std::any_of(line.begin(), line.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u < 0x20 || u == 0x7f;
        }))
        t.fail(at, what + " must be one line without control characters");
    if (line.size() > maxLength)
        t.fail(at, what + lineTooLongText(line.size(), maxLength) + " (max_line_length)");
}

std::string lineText(const TomlTable& t, std::string_view key, std::size_t maxLength) {
    const std::string value = t.text(key);
    checkLine(t, t.node(key), t.name(key), value, maxLength);
    return value;
}

// Items are counted from 1 in messages, so the second bad line of start is "program.start item 2".
// An empty array gives an empty block.
std::vector<std::string> block(const TomlTable& t, std::string_view key, std::size_t maxLength) {
    std::vector<std::string> lines;
    const toml::array& items = t.array(key);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string what =
            t.name(key) + " item " + integerText(static_cast<std::int64_t>(i + 1));
        lines.push_back(t.textOf(items[i], what));
        checkLine(t, items[i], what, lines.back(), maxLength);
    }
    return lines;
}

// Fills p.axes in Axis order, which the search for repeats relies on: when axis i is read, only
// the entries before it hold letters from this profile.
void readAxes(const TomlTable& top, MachineProfile& p, std::string_view source) {
    const TomlTable t(top.table("axes"), "axes.", source, {kAxisKeys.begin(), kAxisKeys.end()});
    for (std::size_t i = 0; i < kAxisKeys.size(); ++i) {
        const std::string letter = t.text(kAxisKeys[i]);
        const toml::node& at = t.node(kAxisKeys[i]);
        // The size is tested first, so letter[0] is read only from a text of one byte. An empty
        // text, "XY" and a lower-case "x" all fail here.
        if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z')
            t.fail(at,
                   t.name(kAxisKeys[i]) + " must be one capital letter, not " + inQuotes(letter));
        // Of the capitals, this leaves A, B, C, U, V, W, X, Y and Z.
        if (kReservedLetters.find(letter[0]) != std::string_view::npos)
            t.fail(at, t.name(kAxisKeys[i]) + " cannot be " + inQuotes(letter) +
                           ": G-code reads that letter as another word");
        // With X, Y, X, Y the third axis fails at j = 0, and the message names both keys: axes.xd
        // repeats the letter of axes.xg.
        for (std::size_t j = 0; j < i; ++j)
            if (p.axes[j] == letter[0])
                t.fail(at, t.name(kAxisKeys[i]) + " repeats " + inQuotes(letter) + " of " +
                               t.name(kAxisKeys[j]));
        p.axes[i] = letter[0];
    }
}

void readFeed(const TomlTable& top, MachineProfile& p, std::string_view source) {
    const TomlTable t(top.table("feed"), "feed.", source,
                      {"mode", "length_rule", "travel", "max_speed_g", "max_speed_d",
                       "inverse_time_floor", "blocks_per_second"});
    p.feedMode = t.choice<FeedMode>(
        "mode", {{"inverse-time", FeedMode::InverseTime}, {"per-minute", FeedMode::PerMinute}});
    p.lengthRule = t.choice<LengthRule>("length_rule", {{"xyz-first", LengthRule::XyzFirst},
                                                        {"all-axes", LengthRule::AllAxes},
                                                        {"longer-plane", LengthRule::LongerPlane}});
    p.travelFeed = rangedNumber(t, "travel");
    p.maxSpeedG = rangedNumber(t, "max_speed_g");
    p.maxSpeedD = rangedNumber(t, "max_speed_d");
    p.inverseTimeFloor = rangedNumber(t, "inverse_time_floor");
    // Optional: profiles written before it get their family's once [stream] is read.
    p.blocksPerSecond = t.has("blocks_per_second") ? rangedNumber(t, "blocks_per_second") : 0;
}

void readAcceleration(const TomlTable& top, MachineProfile& p, std::string_view source) {
    std::vector<std::string_view> keys(kAxisKeys.begin(), kAxisKeys.end());
    keys.push_back("blend");
    keys.push_back("junction_deviation");
    const TomlTable t(top.table("acceleration"), "acceleration.", source, keys);
    for (std::size_t i = 0; i < kAxisKeys.size(); ++i)
        p.acceleration[i] = rangedNumber(t, kAxisKeys[i], "acceleration");
    p.blending =
        t.choice<Blending>("blend", {{"all", Blending::All}, {"xyz-only", Blending::XyzOnly}});
    // Optional: a profile written before it was read keeps grbl's default.
    if (t.has("junction_deviation"))
        p.junctionDeviation = rangedNumber(t, "junction_deviation");
}

void readHeat(const TomlTable& top, MachineProfile& p, std::string_view source) {
    const TomlTable t(top.table("heat"), "heat.", source,
                      {"on", "power", "off", "preheat", "dwell_unit"});
    p.heatOn = lineText(t, "on", p.maxLineLength);
    p.heatPower = rangedNumber(t, "power");
    p.heatOff = lineText(t, "off", p.maxLineLength);
    p.preheat = rangedNumber(t, "preheat");
    p.dwellUnit = t.choice<DwellUnit>(
        "dwell_unit", {{"seconds", DwellUnit::Seconds}, {"milliseconds", DwellUnit::Milliseconds}});
}

std::array<AxisRange, 4> readTravel(const TomlTable& top, std::string_view source) {
    const TomlTable t(top.table("travel"), "travel.", source, {kAxisKeys.begin(), kAxisKeys.end()});
    std::array<AxisRange, 4> travel{};
    for (std::size_t i = 0; i < kAxisKeys.size(); ++i) {
        const toml::array& range = t.array(kAxisKeys[i]);
        const std::string what = t.name(kAxisKeys[i]);
        if (range.size() != 2)
            t.fail(t.node(kAxisKeys[i]), what + " must be [min, max], not " +
                                             integerText(static_cast<std::int64_t>(range.size())) +
                                             " numbers");
        for (std::size_t end = 0; end < 2; ++end) {
            const std::string limit = what + (end == 0 ? " min" : " max");
            const double value = t.numberOf(range[end], limit);
            checkRange(t, range[end], limit, "travel", value, numberText(value));
            (end == 0 ? travel[i].min : travel[i].max) = value;
        }
        if (!(travel[i].min < travel[i].max))
            t.fail(t.node(kAxisKeys[i]), what + " min " + numberText(travel[i].min) +
                                             " must be below its max " + numberText(travel[i].max));
        if (travel[i].max - travel[i].min < kMinTravel)
            t.fail(t.node(kAxisKeys[i]), what + " max " + numberText(travel[i].max) +
                                             " must be at least " + numberText(kMinTravel) +
                                             " above its min " + numberText(travel[i].min));
    }
    return travel;
}

void readProgram(const TomlTable& top, MachineProfile& p, std::string_view source) {
    const TomlTable t(top.table("program"), "program.", source,
                      {"start", "end", "park", "end_code", "percent", "extension"});
    p.startBlock = block(t, "start", p.maxLineLength);
    p.endBlock = block(t, "end", p.maxLineLength);
    const toml::array& park = t.array("park");
    if (!park.empty() && park.size() != 4)
        t.fail(t.node("park"), t.name("park") + " must be [] or [xg, yg, xd, yd], not " +
                                   integerText(static_cast<std::int64_t>(park.size())) +
                                   " numbers");
    p.park.clear();
    for (std::size_t i = 0; i < park.size(); ++i) {
        const std::string what = t.name("park") + " " + std::string(kAxisKeys[i]);
        const double value = t.numberOf(park[i], what);
        // The program holds the park at the profile's decimals, and that must lie within too.
        const double written = fixedValue(value, p.decimals);
        const std::string travel = " travel." + std::string(kAxisKeys[i]) + " [" +
                                   numberText(p.travel[i].min) + ", " +
                                   numberText(p.travel[i].max) + "]";
        if (value < p.travel[i].min || value > p.travel[i].max)
            t.fail(park[i], what + " " + numberText(value) + " is outside" + travel);
        if (written < p.travel[i].min || written > p.travel[i].max)
            t.fail(park[i], what + " " + numberText(value) + " is written as " +
                                numberText(written) + ", outside" + travel);
        p.park.push_back(value);
    }
    p.endCode = t.choice<std::string>("end_code", {{"M2", "M2"}, {"M30", "M30"}, {"", ""}});
    p.percent = t.boolean("percent");
    // Optional: profiles written before it was known are given their controller's (profileFrom).
    p.extension.clear();
    if (!t.has("extension"))
        return;
    p.extension = t.text("extension");
    std::string list;
    for (std::size_t i = 0; i < kProgramExtensions.size(); ++i) {
        const std::string dotted = "." + std::string(kProgramExtensions[i]);
        if (p.extension == dotted)
            return;
        list += (i == 0                               ? ""
                 : i + 1 == kProgramExtensions.size() ? " or "
                                                      : ", ") +
                inQuotes(dotted);
    }
    t.fail(t.node("extension"),
           t.name("extension") + " must be " + list + ", not " + inQuotes(p.extension));
}

void readDisplay(const TomlTable& top, MachineProfile& p, std::string_view source) {
    const TomlTable t(top.table("display"), "display.", source, {"comments", "xy_z", "uv_z"});
    p.displayComments = t.boolean("comments");
    p.xyZ = rangedNumber(t, "xy_z");
    p.uvZ = rangedNumber(t, "uv_z");
}

// Optional: profiles written before streaming, and LinuxCNC's, have none.
void readStream(const TomlTable& top, MachineProfile& p, std::string_view source) {
    if (!top.has("stream"))
        return;
    const TomlTable t(top.table("stream"), "stream.", source,
                      {"protocol", "rx_buffer", "baud", "latched_errors", "unlock", "home"});
    StreamProfile& s = p.stream;
    s.protocol = t.choice<StreamProtocol>(
        "protocol", {{"grbl", StreamProtocol::Grbl}, {"marlin", StreamProtocol::Marlin}});
    s.rxBuffer = static_cast<std::size_t>(rangedInteger(t, "rx_buffer"));
    s.baud = static_cast<std::int32_t>(rangedInteger(t, "baud"));
    s.latchedErrors = t.boolean("latched_errors");
    s.unlock = t.boolean("unlock");
    s.home = t.boolean("home");
}

MachineProfile profileFrom(const toml::table& root, std::string_view source) {
    const TomlTable top(root, "", source,
                        {"description", "units", "scale", "decimals", "max_line_length", "axes",
                         "feed", "acceleration", "heat", "program", "travel", "display", "stream"});
    MachineProfile p;
    p.maxLineLength = static_cast<std::size_t>(rangedInteger(top, "max_line_length"));
    // The description is shown in a list, one line each.
    p.description = top.text("description");
    checkLine(top, top.node("description"), top.name("description"), p.description,
              std::string::npos);
    p.units = top.choice<Units>("units", {{"mm", Units::Millimetres}, {"inch", Units::Inches}});
    p.scale = rangedNumber(top, "scale");
    p.decimals = static_cast<int>(rangedInteger(top, "decimals"));
    readAxes(top, p, source);
    readFeed(top, p, source);
    readAcceleration(top, p, source);
    readHeat(top, p, source);
    // Before [program]: the park must lie within the travel.
    p.travel = readTravel(top, source);
    readProgram(top, p, source);
    readDisplay(top, p, source);
    readStream(top, p, source);
    if (p.blocksPerSecond == 0)
        p.blocksPerSecond = defaultBlocksPerSecond(p.stream.protocol);
    if (p.extension.empty())
        p.extension = defaultExtension(p.stream.protocol);
    return p;
}

// An exact, case-sensitive match. The pointer leads into the list embeddedProfiles() returns by
// reference, so callers read it and do not free it; null means no such name.
const detail::EmbeddedProfile* findBuiltIn(std::string_view name) {
    for (const detail::EmbeddedProfile& e : detail::embeddedProfiles())
        if (e.name == name)
            return &e;
    return nullptr;
}

const detail::EmbeddedProfile& builtInOrThrow(std::string_view name) {
    if (const detail::EmbeddedProfile* e = findBuiltIn(name))
        return *e;
    throw UnknownMachineError(name);
}

// A path, not a name, when it could not be a built-in name: then a missing file is reported
// as such instead of as an unknown name.
bool looksLikePath(std::string_view text) {
    // The size test also guards the subtraction, which would wrap for a shorter text and make
    // substr throw. "foam.toml" and "./foam" count as paths; "foam" does not, nor does a bare
    // ".toml" of exactly five characters.
    return text.find('/') != std::string_view::npos ||
           (text.size() > 5 && text.substr(text.size() - 5) == ".toml");
}

// True for a folder as well as a file; reading it then gives the error. Any failure of stat counts
// as not existing.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

// The message must be complete before the base class is constructed, hence the lambda. Every name
// is added with ", " after it and the last two characters are then cut, so names a and b give
// "choose a, b or a profile file".
UnknownMachineError::UnknownMachineError(std::string_view name)
    : Error([&] {
          std::string message = "Unknown machine " + inQuotes(name) + ": choose ";
          for (const std::string& known : builtInMachineNames())
              message += known + ", ";
          message.resize(message.size() - 2);
          return message + " or a profile file";
      }()) {}

std::vector<std::string> builtInMachineNames() {
    std::vector<std::string> names;
    for (const detail::EmbeddedProfile& e : detail::embeddedProfiles())
        names.emplace_back(e.name);
    return names;
}

bool isBuiltInMachine(std::string_view name) {
    return findBuiltIn(name) != nullptr;
}

std::string builtInMachineToml(std::string_view name) {
    return std::string(builtInOrThrow(name).toml);
}

// The built-in name serves as the source, so it becomes both the profile's name and the start of
// any error message in its text.
MachineProfile builtInMachine(std::string_view name) {
    const detail::EmbeddedProfile& e = builtInOrThrow(name);
    return parseMachineProfile(e.toml, e.name);
}

// The parsed table is a temporary that lives until profileFrom returns. The profile may outlive it
// because its texts are strings of its own.
MachineProfile parseMachineProfile(std::string_view toml, std::string_view source) {
    MachineProfile p = profileFrom(parseToml(toml, source), source);
    p.name = source;
    return p;
}

// The path is passed as the source so that errors in the text begin with it, and the name is then
// replaced. Only the last extension goes: "profiles/foam.v2.toml" is named "foam.v2".
MachineProfile readMachineProfile(const std::string& path) {
    MachineProfile p = parseMachineProfile(
        readTomlFile(path, kMaxMachineProfileSize, kMachineProfileTooLarge), path);
    p.name = std::filesystem::path(path).stem().string();
    return p;
}

// A built-in name wins over a file of the same name in the current folder; "./" before the name
// reaches the file.
MachineProfile machineProfile(std::string_view nameOrPath) {
    if (isBuiltInMachine(nameOrPath))
        return builtInMachine(nameOrPath);
    const std::string path(nameOrPath);
    // A text that looks like a path skips the test for existence and goes on to the reader, which
    // reports the missing file. A file with a plain name and no extension is still found.
    if (!looksLikePath(nameOrPath) && !exists(path))
        throw UnknownMachineError(nameOrPath);
    return readMachineProfile(path);
}

MachineProfile namedMachineProfile(std::string_view nameOrPath) {
    try {
        return machineProfile(nameOrPath);
    } catch (const UnknownMachineError&) {
        throw;
    } catch (Error& e) {
        // The text's own errors name the file, line and column already.
        e.withPlace({.file = std::string(nameOrPath)});
        throw;
    }
}

double defaultBlocksPerSecond(StreamProtocol protocol) {
    switch (protocol) {
    case StreamProtocol::Grbl:
        return 250; // what an 8-bit grbl board plans of short moves; the 32-bit ports do more
    case StreamProtocol::Marlin:
        return 50; // MIN_SEGMENT_TIME's default of 20 ms
    case StreamProtocol::None:
        break;
    }
    return 1000; // one block a servo period of 1 ms
}

std::string_view defaultExtension(StreamProtocol protocol) {
    switch (protocol) {
    case StreamProtocol::Grbl:
        return ".nc";
    case StreamProtocol::Marlin:
        return ".gcode";
    case StreamProtocol::None:
        break;
    }
    return ".ngc";
}

double shortestKeptMove(const MachineProfile& profile, Axis x, Axis y, double speed) {
    // The lesser acceleration is taken because a move may lie wholly along the weaker axis.
    // Dividing by scale, machine units per drawing unit, brings it to the drawing units that speed
    // is in.
    const double a = std::min(profile.acceleration[static_cast<std::size_t>(x)],
                              profile.acceleration[static_cast<std::size_t>(y)]) /
                     profile.scale;
    // With 50 on both axes, scale 1 and speed 5, this gives 2 * 25 / 50 = 1: a move of 1 lasts 0.2
    // s and needs 2 * 1 / 0.04 = 50, just what the axis has. Twice the speed needs four times the
    // length.
    return 2 * speed * speed / a;
}

std::string lineTooLongText(std::size_t length, std::size_t limit) {
    return " is " + integerText(static_cast<std::int64_t>(length)) +
           " characters long: the controller takes lines up to " +
           integerText(static_cast<std::int64_t>(limit));
}

std::string lineExcerpt(std::string_view text) {
    return "\"" + std::string(text.substr(0, 40)) + (text.size() > 40 ? "...\"" : "\"");
}

} // namespace korvex
