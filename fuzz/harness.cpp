// Fuzz harness: runs the readers, the profile import and job planning, and checks invariants.
#include "fuzz/harness.h"

#include "files/cut_file.h"
#include "files/dxf_drawing.h"
#include "files/dxf_import.h"
#include "geometry/chain.h"
#include "geometry/flatten.h"
#include "geometry/pairing.h"
#include "job/job_file.h"
#include "job/job_plan.h"
#include "machine/gcode_writer.h"
#include "machine/machine_profile.h"
#include "machine/program_lines.h"
#include "model/error.h"
#include "model/number_text.h"
#include "model/size_limits.h"
#include "profiles/profile_import.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>
#include <vector>

namespace korvex::fuzz {

namespace {

const TVertexArray kBefore = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}};

bool same(const TVertexArray& a, const TVertexArray& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(TVertex)) == 0);
}

std::string cutText(const TVertexArray& t) {
    std::string s;
    for (const auto& v : t) {
        appendRecordLine(s, v);
        s += "\r\n";
    }
    return s;
}

// What a value reads back as once written. The fifteen-digit text of the largest doubles
// (1.79769313486232E308) lies above the largest double, so they come back infinite: that is the
// file format. Every other value, NaN and infinities included, comes back with its own text.
double writtenAndReadBack(double v) {
    if (!std::isfinite(v))
        return v;
    char buf[kNumberTextMax];
    const char* end = writeNumberText(buf, v);
    const char* begin = buf[0] == '-' ? buf + 1 : buf;
    double parsed;
    if (std::from_chars(begin, end, parsed).ec == std::errc::result_out_of_range)
        return std::copysign(HUGE_VAL, v);
    return v;
}

} // namespace

std::string exerciseCutReader(std::string_view data) {
    TVertexArray steps;
    try {
        auto lines = LineReader::fromMemory(data);
        steps = readCutLines(lines);
    } catch (const Error&) {
        return "";
    }
    // Whatever was read writes out and reads back to the same text.
    const std::string once = cutText(steps);
    auto again = LineReader::fromMemory(once);
    TVertexArray back;
    try {
        back = readCutLines(again);
    } catch (const Error& e) {
        return std::string("written cut text does not read back: ") + e.message();
    }
    if (back.size() != steps.size())
        return "round trip changed the number of steps";
    TVertexArray expected = steps;
    for (TVertex& v : expected)
        for (const auto& f : kRecordFields)
            v.*f.field = writtenAndReadBack(v.*f.field);
    if (cutText(back) != cutText(expected))
        return "round trip changed the text";
    return "";
}

std::string exerciseDxfImport(std::string_view data) {
    // The first byte picks the timing reference and the speed, so both paths get explored.
    unsigned char pick = data.empty() ? 0 : static_cast<unsigned char>(data.front());
    if (!data.empty())
        data.remove_prefix(1);
    static const char* const timings[] = {"XG", "XD", "other"};
    static const double speeds[] = {2, 0, -1.5};
    ImportContext ctx{[&] { return std::string(timings[pick % 3]); }, [] {},
                      speeds[(pick / 3) % 3]};

    for (bool g : {true, false}) {
        TVertexArray t = kBefore;
        try {
            auto lines = LineReader::fromMemory(data);
            if (g)
                importXGLines(lines, ctx, t);
            else
                importXDLines(lines, ctx, t);
        } catch (const Error&) {
            if (!same(t, kBefore))
                return g ? "failed XG import changed the toolpath"
                         : "failed XD import changed the toolpath";
            continue;
        }
        if (!g && t.size() != kBefore.size())
            return "XD import changed the number of steps";
    }
    return "";
}

std::string exerciseDxfDrawing(std::string_view data) {
    Drawing drawing;
    try {
        auto lines = LineReader::fromMemory(data);
        drawing = readDxfDrawing(lines);
    } catch (const Error&) {
        return "";
    }
    std::vector<std::vector<Point2>> pieces;
    for (const DrawingEntity& e : drawing.entities) {
        try {
            pieces.push_back(flatten(e.curve, 0.01));
        } catch (const Error&) {
            continue; // too many points for the tolerance: refused, as it should be
        }
    }
    try {
        for (const Path& path : chain(pieces, 0.01)) {
            if (path.closed && !(path.points.front() == path.points.back()))
                return "a closed path does not end where it starts";
            const Profile p = normalised(Profile{path, {}, {}});
            if (p.path.points.size() != path.points.size())
                return "normalising changed the number of points";
        }
    } catch (const Error&) {
    }
    return "";
}

namespace {

// Paths are written relative to the job's folder, so they come back in another but equal form.
std::string samePlace(const std::string& path) {
    return path.empty() ? path : std::filesystem::absolute(path).lexically_normal().string();
}

Job withPlacesResolved(Job job) {
    for (JobPart& part : job.parts) {
        if (auto* panel = std::get_if<PanelPart>(&part.kind)) {
            panel->root.file = samePlace(panel->root.file);
            panel->tip.file = samePlace(panel->tip.file);
        } else {
            auto& shape = std::get<ShapePart>(part.kind);
            shape.g.file = samePlace(shape.g.file);
            shape.d.file = samePlace(shape.d.file);
        }
    }
    if (!isBuiltInMachine(job.setup.machine))
        job.setup.machine = samePlace(job.setup.machine);
    return job;
}

} // namespace

std::string exerciseJobFile(std::string_view data) {
    Job job;
    try {
        job = parseJob(data, "job.toml", "");
    } catch (const Error&) {
        return "";
    }
    Job back;
    try {
        back = parseJob(jobToml(job, ""), "job.toml", "");
    } catch (const Error& e) {
        return "written job does not read back: " + e.message();
    }
    if (!(withPlacesResolved(back) == withPlacesResolved(job)))
        return "writing and reading back changed the job";
    return "";
}

namespace {

// A point at fraction `g` of each G axis's travel and `d` of each D axis's, in drawing units,
// on the positions the profile writes, so that rounding keeps it within the travel.
TVertex pointWithin(const MachineProfile& p, double t, double g, double d) {
    double at[4];
    const double ten = std::pow(10.0, p.decimals);
    for (std::size_t k = 0; k < 4; ++k) {
        const double lo = std::ceil(p.travel[k].min * ten) / ten;
        const double hi = std::max(lo, std::floor(p.travel[k].max * ten) / ten);
        at[k] =
            std::clamp(fixedValue(lo + (k < 2 ? g : d) * (hi - lo), p.decimals), lo, hi) / p.scale;
    }
    return {t, at[0], at[1], at[2], at[3]};
}

// Every kind of step: a move, an untimed one, a dwell, a point given twice, one far too fast
// for the towers, a slow one and one too short to show at the profile's decimals.
TVertexArray toolpathWithin(const MachineProfile& p) {
    return {pointWithin(p, 0, 0.5, 0.5),    pointWithin(p, 2, 0.6, 0.55),
            pointWithin(p, 0, 0.7, 0.4),    pointWithin(p, 1.5, 0.7, 0.4),
            pointWithin(p, 0, 0.7, 0.4),    pointWithin(p, 0.001, 0.2, 0.9),
            pointWithin(p, 100, 0.21, 0.9), pointWithin(p, 0.5, 0.21 + 1e-12, 0.9)};
}

// What is wrong with a number of a move or a dwell the writer wrote, or "".
std::string badWord(std::string_view line, std::string_view word) {
    if (word.size() < 2)
        return "a word with no number: " + std::string(line);
    const char letter = word.front();
    const std::string_view digits = word.substr(1);
    const auto value = decimalNumber(digits);
    const bool plain = !digits.empty() && digits.size() <= 30 &&
                       digits.find_first_not_of("-.0123456789") == std::string_view::npos;
    if (!value || !plain || !std::isfinite(*value))
        return "a word that is no plain number: " + std::string(line);
    // Positions lie within 100 km, feeds and dwells below 1e6 (the profile's ranges).
    if (std::fabs(*value) > 1e6)
        return "a number out of every range: " + std::string(line);
    if ((letter == 'F' || letter == 'P') && !(*value > 0))
        return "a feed or dwell of 0: " + std::string(line);
    return "";
}

} // namespace

namespace {

// The program of the fixed toolpath, or what broke; a line too long for the controller is no
// fault of the writer's, and leaves `text` empty.
std::string written(const MachineProfile& profile, std::string& text) {
    GcodeOptions options;
    options.source = "fuzz.cut";
    try {
        text = gcodeProgram(toolpathWithin(profile), profile, options).text;
    } catch (const Error& e) {
        if (e.message().find(" the controller takes") == std::string::npos)
            return "a profile that reads writes no program: " + e.message();
    }
    return "";
}

} // namespace

std::string exerciseMachineProfile(std::string_view data) {
    MachineProfile profile;
    try {
        profile = parseMachineProfile(data, "machine.toml");
    } catch (const Error&) {
        return "";
    }
    std::string program;
    if (std::string broken = written(profile, program); !broken.empty())
        return broken;
    // The profile's own lines are the user's G-code, which the sender checks when it reads a
    // program: without them, every line is the writer's, its numbers are checked and the sender
    // must time it. The heat power stays, in a line of plain G-code. The receive buffer is not
    // what is tested here.
    MachineProfile plain = profile;
    plain.startBlock.clear();
    plain.endBlock.clear();
    plain.heatOn = "M3 S{power}";
    plain.heatOff = "M5";
    plain.stream.rxBuffer = 1 << 20;
    if (std::string broken = written(plain, program); !broken.empty())
        return broken;
    for (std::string_view text = program; !text.empty();) {
        const std::string_view line = text.substr(0, text.find('\n'));
        text.remove_prefix(std::min(text.size(), line.size() + 1));
        if (!line.starts_with("G1 ") && !line.starts_with("G4 "))
            continue;
        for (std::size_t at = 3; at <= line.size();) {
            const std::size_t end = std::min(line.find(' ', at), line.size());
            if (std::string broken = badWord(line, line.substr(at, end - at)); !broken.empty())
                return broken;
            at = end + 1;
        }
    }
    try {
        programLines(program, plain);
    } catch (const Error& e) {
        return "the sender cannot take the program written: " + e.message();
    }
    return "";
}

namespace {

constexpr std::size_t kRefill = 256 * 1024; // the file reader's buffer
// The most a file reader hands over at once: 64 KiB gathered before a refill and one buffer.
constexpr std::size_t kMostHeld = 64 * 1024 + kRefill;

// `size` bytes to put before the input. Each shape leads into the input differently: ended
// short lines, the start of a cut record, a DXF number line, or the input itself repeated.
std::string leadIn(unsigned shape, std::size_t size, std::string_view data) {
    std::string lead;
    switch (shape) {
    case 0:
        lead.assign(size, 'p');
        for (std::size_t i = 99; i < size; i += 100)
            lead[i] = '\n';
        if (size > 0)
            lead.back() = '\n';
        break;
    case 1:
        lead = "T:";
        break;
    case 2:
        lead = "VERTEX\r\n 10\r\n";
        break;
    default:
        while (!data.empty() && lead.size() < size)
            lead.append(data.substr(0, size - lead.size()));
        break;
    }
    lead.resize(size, ' ');
    return lead;
}

// Lines of `r` put together from their pieces, or what broke.
std::string readAll(LineReader& r, std::size_t mostHeld, std::vector<std::string>& lines) {
    while (!r.atEnd()) {
        std::string_view piece = r.readLine();
        lines.emplace_back(piece);
        while (r.lineContinues()) {
            if (piece.size() > mostHeld)
                return "a piece larger than the reader may hold";
            piece = r.readMore();
            lines.back() += piece;
        }
        if (piece.size() > mostHeld)
            return "a piece larger than the reader may hold";
    }
    if (!r.readLine().empty() || r.lineContinues())
        return "a line after the end";
    return "";
}

template <class Read> std::string outcome(Read read) {
    try {
        const TVertexArray steps = read();
        std::string bits(steps.size() * sizeof(TVertex), '\0');
        if (!steps.empty())
            std::memcpy(bits.data(), steps.data(), bits.size());
        return bits;
    } catch (const Error& e) {
        return "error: " + e.message();
    }
}

// The file's reader: the real one, or one with a small buffer and long-line limit.
struct FileReader {
    std::string path;
    std::size_t bufferSize = 0; // 0: the real sizes
    std::size_t longLine = 0;
    LineReader open() const {
        return bufferSize == 0 ? LineReader(path) : LineReader(path, bufferSize, longLine);
    }
    std::size_t mostHeld() const { return bufferSize == 0 ? kMostHeld : longLine + bufferSize; }
};

std::string compareReaders(const FileReader& reader, const std::string& text) {
    std::vector<std::string> fromFile, fromMemory;
    {
        LineReader file = reader.open();
        if (std::string broken = readAll(file, reader.mostHeld(), fromFile); !broken.empty())
            return broken;
        auto memory = LineReader::fromMemory(text);
        while (!memory.atEnd()) {
            fromMemory.emplace_back(memory.readLine());
            if (memory.lineContinues())
                return "a line in memory came in pieces";
        }
    }
    if (fromFile != fromMemory)
        return "the file's lines differ from the text's";

    auto cut = [](LineReader&& r) { return outcome([&] { return readCutLines(r); }); };
    if (cut(reader.open()) != cut(LineReader::fromMemory(text)))
        return "the cut reader reads the file otherwise than the text";
    const ImportContext ctx{[] { return std::string("XG"); }, [] {}, 2};
    auto dxf = [&](LineReader&& r, bool g) {
        return outcome([&] {
            TVertexArray t = kBefore;
            if (g)
                importXGLines(r, ctx, t);
            else
                importXDLines(r, ctx, t);
            return t;
        });
    };
    for (bool g : {true, false})
        if (dxf(reader.open(), g) != dxf(LineReader::fromMemory(text), g))
            return "the DXF import reads the file otherwise than the text";
    return "";
}

} // namespace

std::string exerciseLineReader(std::string_view data) {
    const unsigned pick = data.empty() ? 0 : static_cast<unsigned char>(data.front());
    if (!data.empty())
        data.remove_prefix(1);
    FileReader reader{(std::filesystem::temp_directory_path() /
                       ("korvex-fuzz-lines-" + std::to_string(::getpid())))
                          .string()};
    std::string text;
    if (pick < 32) {
        // The real sizes: the input starts up to 7 bytes before the first refill, so its first
        // bytes straddle it. A quarter megabyte read several times makes these runs slow, so
        // they are an eighth of all.
        text = leadIn(pick / 8, kRefill - pick % 8, data);
    } else {
        // A buffer of 1 to 16 bytes and a long-line limit of 0 to 24: refills and long lines
        // all through the input.
        reader.bufferSize = 1 + pick % 16;
        reader.longLine = pick / 16 % 7 * 4;
    }
    text += data;
    std::ofstream(reader.path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
    const std::string broken = compareReaders(reader, text);
    std::filesystem::remove(reader.path);
    return broken;
}

} // namespace korvex::fuzz

namespace korvex::fuzz {

namespace {

// A file of the fuzzer's bytes for the readers that take a path, removed when done.
class ScratchFile {
  public:
    ScratchFile(const char* name, std::string_view text)
        : path_((std::filesystem::temp_directory_path() /
                 ("korvex-fuzz-" + std::string(name) + "-" + std::to_string(::getpid())))
                    .string()) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ~ScratchFile() { std::filesystem::remove(path_); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Options from the first bytes: ordinary values, the edges of their ranges and some beyond,
// so that the checks meet what the dialog and korvex-cli could pass on.
ProfileImportOptions importOptionsFrom(std::string_view& data) {
    unsigned char pick[6] = {};
    for (unsigned char& p : pick) {
        if (!data.empty()) {
            p = static_cast<unsigned char>(data.front());
            data.remove_prefix(1);
        }
    }
    static const double chords[] = {0, 1, 250, 1e6, 2e6, -1, NAN, 1e-300};
    static const double tolerances[] = {0.01, 0.1, 1, 1e-6, 0, 1e6, INFINITY, 5};
    static const double minSteps[] = {kDefaultMinStep, 0, 5, 1e6, -1, 0.001, 100, 1e300};
    static const double corners[] = {30, 1, 179, 90, 0, 180, NAN, 60};
    static const double speeds[] = {2, kSlowestSpeed, kFastestSpeed, 0, 1e-320, 7, NAN, 0.5};
    static const DrawingUnit units[] = {DrawingUnit::Header,      DrawingUnit::Millimetres,
                                        DrawingUnit::Centimetres, DrawingUnit::Metres,
                                        DrawingUnit::Inches,      DrawingUnit::Feet};
    ProfileImportOptions o;
    o.chordG = chords[pick[0] % 8];
    o.chordD = chords[pick[0] / 8 % 8];
    o.tolerance = tolerances[pick[1] % 8];
    o.minStep = minSteps[pick[1] / 8 % 8];
    o.cornerDegrees = corners[pick[2] % 8];
    o.speed = speeds[pick[2] / 8 % 8];
    o.timing = static_cast<StepTiming>(pick[3] % 3);
    o.units = units[pick[3] / 3 % 6];
    if (pick[4] & 1)
        o.nearG = Point2{pick[5] * 4.0 - 500, 20};
    if (pick[4] & 2)
        o.nearD = Point2{20, pick[5] * 4.0 - 500};
    if (pick[4] & 4)
        o.start = Point2{pick[5] * 1.0, 0};
    if (pick[4] & 8)
        o.pins.push_back({{0, pick[5] * 0.1}, {pick[5] * 0.1, 0}});
    if (pick[4] & 16)
        o.layer = "0";
    return o;
}

bool finite(Point2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

std::string exerciseProfileImport(std::string_view data) {
    const ProfileImportOptions options = importOptionsFrom(data);
    // "\n====\n" parts the G file from the D file; without it D is a copy of G.
    constexpr std::string_view kApart = "\n====\n";
    const std::size_t apart = data.find(kApart);
    const ScratchFile g("profile-g", data.substr(0, apart));
    std::optional<ScratchFile> d;
    if (apart != std::string_view::npos)
        d.emplace("profile-d", data.substr(apart + kApart.size()));
    ProfileImport result;
    try {
        result = importProfiles(g.path(), d ? d->path() : "", options);
    } catch (const Error&) {
        return "";
    }
    const PairedProfiles& p = result.paired;
    if (p.g.size() != p.d.size() || result.toolpath.size() != p.g.size())
        return "the pairing's G, D and toolpath differ in length";
    if (p.keys.size() != p.pieces + 1 || p.keys.front() != 0 || p.keys.back() + 1 != p.g.size() ||
        !std::is_sorted(p.keys.begin(), p.keys.end()))
        return "the key points are not the pieces' ends in order";
    for (std::size_t i = 0; i < p.g.size(); ++i)
        if (!finite(p.g[i]) || !finite(p.d[i]))
            return "a paired point is not finite";
    for (const TVertex& v : result.toolpath)
        if (!(std::isfinite(v.T) && v.T >= 0))
            return "a step's time is not finite and 0 or more";
    return "";
}

namespace {

// Whether `path` names a file of the examples' folder: a job may read nothing else here (a
// device or a pipe would block the run).
bool inExamples(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(KORVEX_EXAMPLES).lexically_normal();
    const fs::path p = fs::path(path).lexically_normal();
    return p.parent_path() == folder && fs::is_regular_file(p);
}

bool readsOnlyExamples(const Job& job) {
    if (!isBuiltInMachine(job.setup.machine))
        return false;
    for (const JobPart& part : job.parts) {
        const auto* panel = std::get_if<PanelPart>(&part.kind);
        const auto& a = panel ? panel->root.file : std::get<ShapePart>(part.kind).g.file;
        const auto& b = panel ? panel->tip.file : std::get<ShapePart>(part.kind).d.file;
        if (!inExamples(a) || (!b.empty() && !inExamples(b)))
            return false;
    }
    return true;
}

} // namespace

std::string exerciseJobPlan(std::string_view data) {
    Job job;
    try {
        job = parseJob(data, "job.toml", KORVEX_EXAMPLES);
    } catch (const Error&) {
        return "";
    }
    if (!readsOnlyExamples(job))
        return "";
    JobPlan plan;
    try {
        plan = planJob(job);
    } catch (const Error&) {
        return "";
    }
    for (const TVertex& v : plan.toolpath)
        if (!(std::isfinite(v.XG) && std::isfinite(v.YG) && std::isfinite(v.XD) &&
              std::isfinite(v.YD) && std::isfinite(v.T) && v.T >= 0))
            return "a step of the plan is not finite, or its time below 0";
    try {
        checkGcode(plan.toolpath, plan.machine, {.source = "job.toml", .strict = true});
    } catch (const Error&) {
    }
    return "";
}

} // namespace korvex::fuzz
