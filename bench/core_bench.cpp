// Speed and memory of DXF import, cut-file writing and reading, each beside a bare baseline
// that does only the raw work, G-code export beside the cut-file write, and the full DXF reader
// beside the DXF import; prints the ratios at the end.
#include "files/cut_file.h"
#include "files/dxf_drawing.h"
#include "files/dxf_import.h"
#include "geometry/pairing.h"
#include "geometry/step_joining.h"
#include "geometry/strokes_on_others.h"
#include "job/job_file.h"
#include "job/job_plan.h"
#include "machine/gcode_writer.h"
#include "machine/machine_profile.h"

#include "bench/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace korvex;

namespace {

const fs::path& benchDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("korvex-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Six decimals, as CAD programs export coordinates.
void appendCoordinate(std::string& text, double v) {
    char num[32];
    text.append(num, std::to_chars(num, num + 32, v, std::chars_format::fixed, 6).ptr);
}
// Point i of n on a smooth closed profile.
double profileAngle(std::size_t i, std::size_t n) {
    return 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
}
double profileX(std::size_t i, std::size_t n) {
    return 150 + 140 * std::cos(profileAngle(i, n));
}
double profileY(std::size_t i, std::size_t n) {
    return 60 + 12 * std::sin(3 * profileAngle(i, n));
}

// The profile as a release 12 POLYLINE, one VERTEX per point.
std::string dxfPath(std::size_t vertices) {
    const fs::path p = benchDir() / ("profile_" + std::to_string(vertices) + ".dxf");
    if (fs::exists(p))
        return p.string();
    std::string text = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nPOLYLINE\r\n  8\r\n0\r\n"
                       " 66\r\n1\r\n 10\r\n0.0\r\n 20\r\n0.0\r\n 30\r\n0.0\r\n";
    text.reserve(vertices * 70);
    for (std::size_t i = 0; i < vertices; ++i) {
        text += "  0\r\nVERTEX\r\n  8\r\n0\r\n 10\r\n";
        appendCoordinate(text, profileX(i, vertices));
        text += "\r\n 20\r\n";
        appendCoordinate(text, profileY(i, vertices));
        text += "\r\n 30\r\n0.0\r\n";
    }
    text += "  0\r\nSEQEND\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

// The same points as one closed LWPOLYLINE, as later releases write a profile.
std::string lwPolylinePath(std::size_t vertices) {
    const fs::path p = benchDir() / ("profile_lw_" + std::to_string(vertices) + ".dxf");
    if (fs::exists(p))
        return p.string();
    std::string text = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLWPOLYLINE\r\n  8\r\n0\r\n"
                       " 90\r\n" +
                       std::to_string(vertices) + "\r\n 70\r\n1\r\n";
    text.reserve(vertices * 30);
    for (std::size_t i = 0; i < vertices; ++i) {
        text += " 10\r\n";
        appendCoordinate(text, profileX(i, vertices));
        text += "\r\n 20\r\n";
        appendCoordinate(text, profileY(i, vertices));
        text += "\r\n";
    }
    text += "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

// Coordinates with all fifteen digits in use: the dearest case for the number text.
TVertexArray toolpathOf(std::size_t steps) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> pos(-500, 500), time(0, 3);
    TVertexArray t(steps);
    for (auto& v : t)
        v = {time(rng), pos(rng), pos(rng), pos(rng), pos(rng)};
    return t;
}

std::string cutPath(std::size_t steps) {
    const fs::path p = benchDir() / ("toolpath_" + std::to_string(steps) + ".cut");
    if (!fs::exists(p))
        writeCutFile(p.string(), toolpathOf(steps));
    return p.string();
}

// A memory figure of /proc/self/status ("VmHWM:" peak since the last reset, "VmRSS:" now), bytes.
long statusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size())) * 1024;
    return -1;
}
void resetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The baselines' line scan: read() into a reused buffer, memchr for LF, the CR before it dropped.
template <class OnLine>
void forEachLine(const std::string& path, std::vector<char>& buf, OnLine onLine) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::string carry;
    ssize_t got;
    while ((got = ::read(fd, buf.data(), buf.size())) > 0) {
        const char* p = buf.data();
        const char* end = p + got;
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
            if (!nl) {
                carry.append(p, end);
                break;
            }
            if (!carry.empty()) {
                carry.append(p, nl);
                onLine(carry.data(), carry.data() + carry.size() - 1);
                carry.clear();
            } else {
                onLine(p, nl > p && nl[-1] == '\r' ? nl - 1 : nl);
            }
            p = nl + 1;
        }
    }
    ::close(fd);
}

// ---------------------------------------------------------------- DXF import

void BM_DxfImport(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string path = dxfPath(n);
    ImportContext ctx{[] { return std::string("XG"); }, [] {}, 2};
    long extra = 0;
    for (auto _ : state) {
        TVertexArray toolpath;
        state.PauseTiming();
        resetPeakRss();
        const long before = statusBytes("VmRSS:");
        state.ResumeTiming();
        importXG(path, ctx, toolpath);
        benchmark::DoNotOptimize(toolpath.data());
        extra =
            statusBytes("VmHWM:") - before - static_cast<long>(toolpath.size() * sizeof(TVertex));
    }
    state.counters["peak_over_toolpath_MiB"] = static_cast<double>(extra) / (1 << 20);
}

// read() into a reused buffer, memchr for line ends, the VERTEX / " 10" rule, from_chars, and
// steps appended to a reserved toolpath (the same array type, so both pay the same for memory).
void BM_DxfBaseline(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string path = dxfPath(n);
    std::vector<char> buf(1 << 18);
    for (auto _ : state) {
        TVertexArray pts;
        pts.reserve(n);
        int stage = 0; // 0 look for VERTEX, 1 look for " 10", 2 X, 3 skip, 4 Y
        TVertex cur{};
        auto onLine = [&](const char* b, const char* e) {
            const std::size_t len = static_cast<std::size_t>(e - b);
            switch (stage) {
            case 0:
                if (len == 6 && std::memcmp(b, "VERTEX", 6) == 0)
                    stage = 1;
                break;
            case 1:
                if (len == 3 && std::memcmp(b, " 10", 3) == 0)
                    stage = 2;
                break;
            case 2:
                std::from_chars(b, e, cur.XG);
                stage = 3;
                break;
            case 3:
                stage = 4;
                break;
            case 4:
                std::from_chars(b, e, cur.YG);
                pts.push_back(cur);
                stage = 0;
                break;
            }
        };
        forEachLine(path, buf, onLine);
        benchmark::DoNotOptimize(pts.data());
        if (pts.size() != n)
            state.SkipWithError("baseline miscounted");
    }
}

// The full DXF reader on the profile of `path`, a polyline of n points.
void readPolyline(benchmark::State& state, const std::string& path, std::size_t n) {
    for (auto _ : state) {
        const Drawing d = readDxfDrawing(path);
        const auto& poly = std::get<BulgePolyline>(d.entities.at(0).curve);
        benchmark::DoNotOptimize(poly.vertices.data());
        if (poly.vertices.size() != n)
            state.SkipWithError("reader miscounted");
    }
}

// The full DXF reader on the import's points as one LWPOLYLINE.
void BM_DxfDrawing(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    readPolyline(state, lwPolylinePath(n), n);
}

// The full DXF reader on the import's own file: the same points as POLYLINE and VERTEX.
void BM_DxfDrawingVertices(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    readPolyline(state, dxfPath(n), n);
}

// ---------------------------------------------------------------- writing

void BM_WriteCut(benchmark::State& state) {
    const TVertexArray toolpath = toolpathOf(static_cast<std::size_t>(state.range(0)));
    const std::string path = (benchDir() / "write.cut").string();
    for (auto _ : state)
        writeCutFile(path, toolpath);
}

// The same record text by to_chars(general, 15) into a buffer, written, synced and renamed
// like a save.
void BM_WriteBaseline(benchmark::State& state) {
    const TVertexArray toolpath = toolpathOf(static_cast<std::size_t>(state.range(0)));
    const std::string path = (benchDir() / "write_base.cut").string();
    const std::string temp = path + ".tmp";
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::size_t used = 0;
        for (const TVertex& v : toolpath) {
            if (buf.size() - used < 256) {
                benchmark::DoNotOptimize(::write(fd, buf.data(), used));
                used = 0;
            }
            char* p = buf.data() + used;
            const double f[5] = {v.T, v.XG, v.YG, v.XD, v.YD};
            static const char* const keys[5] = {"T:", " XG:", " YG:", " XD:", " YD:"};
            for (int k = 0; k < 5; ++k) {
                const std::size_t kl = std::strlen(keys[k]);
                std::memcpy(p, keys[k], kl);
                p = std::to_chars(p + kl, p + 64, f[k], std::chars_format::general, 15).ptr;
            }
            *p++ = '\r';
            *p++ = '\n';
            used = static_cast<std::size_t>(p - buf.data());
        }
        benchmark::DoNotOptimize(::write(fd, buf.data(), used));
        ::fsync(fd);
        ::close(fd);
        ::rename(temp.c_str(), path.c_str());
    }
}

// LinuxCNC-like: inverse time with its rate floor, so every kind of step line is in play (the
// random toolpath's jumps are mostly slowed to the top speed), and every step with U or V travel
// held to the acceleration.
MachineProfile benchProfile() {
    MachineProfile p;
    p.axes = {'X', 'Y', 'U', 'V'};
    p.decimals = 4;
    p.inverseTimeFloor = 0.1;
    p.blending = Blending::XyzOnly;
    p.heatOn = "M3 S{power}";
    p.heatOff = "M5";
    p.travel = {{{-1000, 1000}, {-1000, 1000}, {-1000, 1000}, {-1000, 1000}}};
    return p;
}

// The same toolpath as BM_WriteCut, exported as G-code: its first pass and the streamed write.
void BM_WriteGcode(benchmark::State& state) {
    const TVertexArray toolpath = toolpathOf(static_cast<std::size_t>(state.range(0)));
    const std::string path = (benchDir() / "write.ngc").string();
    const MachineProfile profile = benchProfile();
    for (auto _ : state)
        benchmark::DoNotOptimize(writeGcode(path, toolpath, profile, {"bench.cut", false}));
}

// ---------------------------------------------------------------- reading

void BM_ReadCut(benchmark::State& state) {
    const std::string path = cutPath(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        TVertexArray toolpath;
        benchmark::DoNotOptimize(readCutFile(path, toolpath));
    }
}

// One line scan and five from_chars per line, summing the times.
void BM_ReadBaseline(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string path = cutPath(n);
    std::vector<char> buf(1 << 18);
    for (auto _ : state) {
        TVertexArray toolpath;
        toolpath.reserve(n);
        double total = 0;
        auto onLine = [&](const char* b, const char* e) {
            TVertex v;
            double* fields[5] = {&v.T, &v.XG, &v.YG, &v.XD, &v.YD};
            const char* p = b;
            for (double* f : fields) {
                p = static_cast<const char*>(std::memchr(p, ':', e - p)) + 1;
                p = std::from_chars(p, e, *f).ptr;
            }
            total += v.T;
            toolpath.push_back(v);
        };
        forEachLine(path, buf, onLine);
        benchmark::DoNotOptimize(total);
        if (toolpath.size() != n)
            state.SkipWithError("baseline miscounted");
    }
}

// ---------------------------------------------------------------- pairing

// A smooth closed outline of n points, counter-clockwise, its first point `shift` of the way round.
Profile outline(std::size_t n, double size, double waves, double shift) {
    Profile p;
    p.path.closed = true;
    p.path.points.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = 2 * M_PI * (static_cast<double>(i) / static_cast<double>(n) + shift);
        p.path.points.push_back(
            {size * std::cos(t), 0.3 * size * std::sin(t) + 0.05 * size * std::sin(waves * t)});
    }
    p.path.points.push_back(p.path.points.front());
    return p;
}

// Normalising and pairing two outlines of n points each, drawn at different sizes.
void BM_PairProfiles(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Profile g = outline(n, 150, 3, 0);
    const Profile d = outline(n, 90, 3, 0.3);
    std::size_t points = 0;
    for (auto _ : state) {
        const PairedProfiles paired = pairProfiles(normalised(g), normalised(d), {});
        benchmark::DoNotOptimize(paired.g.data());
        points = paired.g.size();
    }
    state.counters["paired_points"] = static_cast<double>(points);
}

// The same with a pin every hundred points, both sides pinned at the same indices: what the
// kerf-grown pairing gives a densely drawn outline with many corners.
void BM_PairPinned(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Profile g = normalised(outline(n, 150, 3, 0));
    const Profile d = normalised(outline(n, 90, 3, 0.3));
    PairingOptions options;
    for (std::size_t i = 50; i < n; i += 100)
        options.pins.push_back({g.path.points[i], d.path.points[i]});
    std::size_t points = 0;
    for (auto _ : state) {
        const PairedProfiles paired = pairProfiles(g, d, options);
        benchmark::DoNotOptimize(paired.g.data());
        points = paired.g.size();
    }
    state.counters["paired_points"] = static_cast<double>(points);
}

// ---------------------------------------------------------------- jobs

// The example wing panel from its job file: both airfoils read and placed, paired, grown by the
// kerf and paired again, led in and out, projected and checked against the block and machine.
void timePlanning(benchmark::State& state, const Job& job) {
    std::size_t steps = 0;
    for (auto _ : state) {
        const JobPlan plan = planJob(job);
        benchmark::DoNotOptimize(plan.toolpath.data());
        steps = plan.toolpath.size();
    }
    state.counters["steps"] = static_cast<double>(steps);
}

void BM_PlanJob(benchmark::State& state) {
    timePlanning(state, readJob(KORVEX_EXAMPLES "/wing_panel.toml"));
}
BENCHMARK(BM_PlanJob)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A row of n small panels of the example root airfoil, each apart from the next, planned whole:
// the overlap check compares every part with those near it.
Job rowOfPanels(std::size_t n) {
    const fs::path machine = benchDir() / "long_travel.toml";
    if (!fs::exists(machine)) {
        const std::string text = builtInMachineToml("linuxcnc");
        const auto from = text.find("[travel]"), to = text.find("[display]");
        std::ofstream(machine, std::ios::binary)
            << text.substr(0, from)
            << "[travel]\nxg = [-1000, 200000]\nyg = [-1000, 2000]\nxd = [-1000, 200000]\n"
               "yd = [-1000, 2000]\n\n"
            << text.substr(to);
    }
    Job job;
    job.setup.machine = machine.string();
    job.setup.gTower = 1000;
    job.setup.safeHeight = 100;
    job.setup.block = {100, 700, 0, 15.0 * static_cast<double>(n) + 20, -20, 80};
    for (std::size_t i = 0; i < n; ++i) {
        PanelPart panel;
        panel.root.file = KORVEX_EXAMPLES "/root_naca2412.dat";
        panel.shape = {10, 10, 0, 0, 0.25, 0};
        panel.span = 400;
        panel.rootFace = 600;
        panel.position = {10 + 15.0 * static_cast<double>(i), 20};
        job.parts.push_back({"", panel});
    }
    return job;
}

void BM_PlanPanels(benchmark::State& state) {
    timePlanning(state, rowOfPanels(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_PlanPanels)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// A stadium 200 by 40 (two straight sides, two half circles) drawn as one closed LWPOLYLINE of n
// points evenly spaced along it: a dense drawing with straight stretches and curves.
std::string stadiumPath(std::size_t n) {
    const fs::path p = benchDir() / ("stadium_" + std::to_string(n) + ".dxf");
    if (fs::exists(p))
        return p.string();
    const double r = 20, straight = 160, perimeter = 2 * straight + 2 * M_PI * r;
    std::string text = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLWPOLYLINE\r\n  8\r\n0\r\n"
                       " 90\r\n" +
                       std::to_string(n) + "\r\n 70\r\n1\r\n";
    for (std::size_t i = 0; i < n; ++i) {
        double s = perimeter * static_cast<double>(i) / static_cast<double>(n), x, y;
        if (s < straight) {
            x = 70 + s, y = 40;
        } else if ((s -= straight) < M_PI * r) {
            x = 230 + r * std::sin(s / r), y = 60 - r * std::cos(s / r);
        } else if ((s -= M_PI * r) < straight) {
            x = 230 - s, y = 80;
        } else {
            s -= straight;
            x = 70 - r * std::sin(s / r), y = 60 + r * std::cos(s / r);
        }
        text += " 10\r\n";
        appendCoordinate(text, x);
        text += "\r\n 20\r\n";
        appendCoordinate(text, y);
        text += "\r\n";
    }
    text += "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

// One shape cut from the stadium of n points at both faces, kerf and all: reading, pairing,
// the offset, the entry's check along the outline, the checks.
Job denseOutline(std::size_t n) {
    Job job;
    job.setup.machine = "linuxcnc";
    job.setup.gTower = 1000;
    job.setup.speed = 3;
    job.setup.kerfA = 0.4;
    job.setup.kerfB = 1.2;
    job.setup.safeHeight = 120;
    job.setup.block = {300, 700, 0, 300, 20, 80};
    ShapePart shape;
    shape.g.file = shape.d.file = stadiumPath(n);
    shape.gFace = 700;
    shape.dFace = 300;
    job.parts.push_back({"", shape});
    return job;
}

void BM_PlanDenseOutline(benchmark::State& state) {
    timePlanning(state, denseOutline(static_cast<std::size_t>(state.range(0))));
}

// ---------------------------------------------------------------- outline choice

// n separate short lines in a square grid, and every tenth drawn again over its neighbour's
// half: what a drawing of many loose strokes gives the outline choice to sort out.
std::vector<Path> looseLines(std::size_t n) {
    const auto side = static_cast<std::size_t>(std::sqrt(static_cast<double>(n))) + 1;
    std::vector<Path> paths;
    paths.reserve(n);
    for (std::size_t i = 0; paths.size() < n; ++i) {
        const double x = 10 * static_cast<double>(i % side), y = 3 * static_cast<double>(i / side);
        paths.push_back({{{x, y}, {x + 8, y + 1}}, false});
        if (i % 10 == 0 && paths.size() < n)
            paths.push_back({{{x + 4, y + 0.5}, {x + 8, y + 1}}, false});
    }
    return paths;
}

// Each run leaves strokes out of a fresh copy of `lines`; the copy is not timed.
void timeStrokesOnOthers(benchmark::State& state, const std::vector<Path>& lines) {
    std::size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Path> paths = lines;
        state.ResumeTiming();
        left = withoutStrokesOnOthers(paths, 0.01);
        benchmark::DoNotOptimize(paths.data());
    }
    state.counters["left_out"] = static_cast<double>(left);
}

void BM_StrokesOnOthers(benchmark::State& state) {
    timeStrokesOnOthers(state, looseLines(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_StrokesOnOthers)
    ->Arg(16'000)
    ->Arg(64'000)
    ->Arg(256'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// n long lines between random points of a square metre, crossing each other everywhere: the
// hardest spread for an index of boxes.
void BM_StrokesCrossing(benchmark::State& state) {
    std::mt19937 random(1);
    std::uniform_real_distribution<double> at(0, 1000);
    std::vector<Path> lines;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        lines.push_back({{{at(random), at(random)}, {at(random), at(random)}}, false});
    timeStrokesOnOthers(state, lines);
}
BENCHMARK(BM_StrokesCrossing)
    ->Arg(16'000)
    ->Arg(64'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// ---------------------------------------------------------------- joining

// A dense drawing's toolpath: a circle of 100 mm radius at both towers in as many steps as
// given, cut at 3 mm/s, which grbl's 250 blocks a second read only when nearly every step is
// joined into the next (a 3,000,000-point circle's steps are 54 us each).
void BM_JoinSteps(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    TVertexArray toolpath;
    toolpath.reserve(n + 2);
    toolpath.push_back({0, 300, 200, 300, 200});
    const double step = 2 * 3.14159265358979 / static_cast<double>(n);
    for (std::size_t i = 0; i <= n; ++i)
        toolpath.push_back({i == 0 ? 20.0 : 100 * step / 3, 200 + 100 * std::cos(step * i),
                            200 + 100 * std::sin(step * i), 200 + 100 * std::cos(step * i),
                            200 + 100 * std::sin(step * i)});
    std::size_t kept = 0;
    for (auto _ : state) {
        const JoinedToolpath j = joinedSteps(toolpath, {.tolerance = 0.01, .blocksPerSecond = 250});
        kept = j.toolpath.size();
        benchmark::DoNotOptimize(kept);
    }
    state.counters["steps_kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_JoinSteps)
    ->Arg(300'000)
    ->Arg(3'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

constexpr std::int64_t kSmall = 100'000;
constexpr std::int64_t kLarge = 1'000'000;

// Five repetitions, judged by their median: this machine's timings jump from run to run.
#define KORVEX_BENCH(fn)                                                                           \
    BENCHMARK(fn)                                                                                  \
        ->Arg(kSmall)                                                                              \
        ->Arg(kLarge)                                                                              \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->MinTime(1.0)                                                                             \
        ->Repetitions(5)                                                                           \
        ->ReportAggregatesOnly(true)

KORVEX_BENCH(BM_DxfBaseline);
KORVEX_BENCH(BM_DxfImport);
KORVEX_BENCH(BM_DxfDrawing);
KORVEX_BENCH(BM_DxfDrawingVertices);
KORVEX_BENCH(BM_WriteBaseline);
KORVEX_BENCH(BM_WriteCut);
KORVEX_BENCH(BM_WriteGcode);
KORVEX_BENCH(BM_ReadBaseline);
KORVEX_BENCH(BM_ReadCut);
KORVEX_BENCH(BM_PairProfiles);
KORVEX_BENCH(BM_PairPinned);
BENCHMARK(BM_PlanDenseOutline)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    korvex::bench::RatioReporter reporter;
    korvex::bench::runBenchmarks(argc, argv, reporter);

    auto t = [&](const std::string& name, std::int64_t n) { return reporter.time(name, n); };
    std::printf("\nRatios of medians (1,000,000 steps; target in brackets):\n");
    struct Pair {
        const char *label, *ours, *base;
        double target;
    };
    const Pair pairs[] = {
        {"DXF import vs baseline", "BM_DxfImport", "BM_DxfBaseline", 1.5},
        {"cut write vs baseline", "BM_WriteCut", "BM_WriteBaseline", 1.3},
        {"cut read vs baseline", "BM_ReadCut", "BM_ReadBaseline", 1.5},
        {"G-code vs cut write", "BM_WriteGcode", "BM_WriteCut", 1.3},
        {"DXF reader vs import", "BM_DxfDrawing", "BM_DxfImport", 1.5},
        {"reader, VERTEX vs import", "BM_DxfDrawingVertices", "BM_DxfImport", 1.5}};
    for (const Pair& p : pairs) {
        const double ratio = t(p.ours, kLarge) / t(p.base, kLarge);
        const double growth = t(p.ours, kLarge) / t(p.ours, kSmall);
        std::printf("  %-24s %5.2fx  [<= %.1fx]   10x steps take %5.2fx time  [<= 11x]\n", p.label,
                    ratio, p.target, growth);
    }
    const auto peak = reporter.counters.find("BM_DxfImport/1000000:peak_over_toolpath_MiB");
    if (peak != reporter.counters.end())
        std::printf("  DXF import peak memory above the toolpath itself: %.1f MiB\n", peak->second);
    std::printf("  pairing 100,000-point profiles: %.1f ms  [< 5 ms]   10x points take %5.2fx "
                "time  [<= 11x]\n",
                t("BM_PairProfiles", kSmall),
                t("BM_PairProfiles", kLarge) / t("BM_PairProfiles", kSmall));
    std::printf("  pairing with a pin every 100 points: 10x points take %5.2fx time  [<= 11x]\n",
                t("BM_PairPinned", kLarge) / t("BM_PairPinned", kSmall));
    std::printf("  planning a 1,000,000-point outline: %.0f ms  [< 5000 ms]   10x points take "
                "%5.2fx time  [<= 11x]\n",
                t("BM_PlanDenseOutline", kLarge),
                t("BM_PlanDenseOutline", kLarge) / t("BM_PlanDenseOutline", kSmall));
    fs::remove_all(benchDir());
    return 0;
}
