// Jobs: a wing panel placed on the machine, grown by its kerf, led in and out, projected onto the
// tower planes and checked; job files read strictly and written back.
#include "folder_test.h"
#include "geometry/chord.h"
#include "job/job.h"
#include "job/job_file.h"
#include "job/job_plan.h"
#include "job/plan_stages.h"
#include "machine/kept_times.h"
#include "machine/machine_profile.h"
#include "model/number_text.h"
#include "model/vertex.h"
#include "profiles/profile_import.h"
#include "python_script.h"
#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace korvex {
namespace {

using test::errorOf;
using test::rows;
using Points = std::vector<Point2>;

std::string num(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// An airfoil table in Selig order: a name line, then one "x y" line per point.
std::string seligText(const Points& points) {
    std::string text = "TEST AIRFOIL\n";
    for (const Point2& p : points)
        text += num(p.x) + " " + num(p.y) + "\n";
    return text;
}

// Trailing edge exactly (1, 0), leading edge exactly (0, 0), both sharp corners.
const Points kDiamond{{1, 0}, {0.5, 0.06}, {0, 0}, {0.5, -0.04}, {1, 0}};

// A cambered lens: smooth sides (upper and -lower times sin(pi x)) between a sharp leading edge
// at exactly (0, 0) and a sharp trailing edge at exactly (1, 0); closed. Its points are bunched
// towards both edges (cosine spacing), as airfoil tables have them, or evenly spaced.
Points lens(int perSide, double upper = 0.1, double lower = 0.04, bool bunched = true) {
    const auto x = [&](int i) {
        const double f = static_cast<double>(i) / perSide;
        return bunched ? (1 - std::cos(std::numbers::pi * f)) / 2 : f;
    };
    Points pts{{1, 0}};
    for (int i = perSide - 1; i > 0; --i)
        pts.push_back({x(i), upper * std::sin(std::numbers::pi * x(i))});
    pts.push_back({0, 0});
    for (int i = 1; i < perSide; ++i)
        pts.push_back({x(i), -lower * std::sin(std::numbers::pi * x(i))});
    pts.push_back({1, 0});
    return pts;
}

constexpr const char* kWideTravel = "xg = [-1000, 2000]\nyg = [-1000, 2000]\n"
                                    "xd = [-1000, 2000]\nyd = [-1000, 2000]\n";

double distanceToSegment(Point2 p, Point2 a, Point2 b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t =
        len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double distanceToOutline(Point2 p, const Points& outline) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < outline.size(); ++i)
        best = std::min(best, distanceToSegment(p, outline[i], outline[(i + 1) % outline.size()]));
    return best;
}

double distance(Point2 a, Point2 b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

PanelPart& panelOf(Job& job) {
    if (job.parts.empty())
        job.parts.push_back({"", PanelPart{}});
    return std::get<PanelPart>(job.parts[0].kind);
}

const PanelPart& panelOf(const Job& job) {
    return std::get<PanelPart>(job.parts.at(0).kind);
}

Side sideFacing(Tower rootTower) {
    return rootTower == Tower::G ? Side::Left : Side::Right;
}

// The airfoil's leading edge (0, 0) and trailing edge (1, 0) carried by hand to each face.
struct Edges {
    Point2 le, te;
};

Edges rootEdges(const Job& job) {
    const Point2 at = panelOf(job).position;
    return {at, {at.x + panelOf(job).shape.rootChord, at.y}};
}

// The tip: scaled, its leading edge at the sweep, turned nose-down about the pivot, raised.
Edges tipEdges(const Job& job) {
    const PanelShape& s = panelOf(job).shape;
    const double a = s.washoutDegrees * std::numbers::pi / 180;
    const double pivot = s.sweep + s.pivot * s.tipChord;
    const double ahead = s.pivot * s.tipChord, behind = (1 - s.pivot) * s.tipChord;
    const Point2 at{panelOf(job).position.x, panelOf(job).position.y + s.tipOffset};
    return {{at.x + pivot - ahead * std::cos(a), at.y - ahead * std::sin(a)},
            {at.x + pivot + behind * std::cos(a), at.y + behind * std::sin(a)}};
}

double handTipFace(const Job& job) {
    return rootTowerOf(panelOf(job).side) == Tower::G ? panelOf(job).rootFace - panelOf(job).span
                                                      : panelOf(job).rootFace + panelOf(job).span;
}

// The straight wire through a root-face point and a tip-face point, carried to the G tower plane
// (at gTower) and the D tower plane (at 0).
TVertex atTowers(const Job& job, Point2 root, Point2 tip) {
    const auto at = [&](double position) {
        const double f =
            (position - panelOf(job).rootFace) / (handTipFace(job) - panelOf(job).rootFace);
        return Point2{root.x + f * (tip.x - root.x), root.y + f * (tip.y - root.y)};
    };
    const Point2 g = at(job.setup.gTower), d = at(0);
    return {0, g.x, g.y, d.x, d.y};
}

// A step's wire, at the tower planes, back at `position` along it.
Point2 wireAt(const TVertex& v, double gTower, double position) {
    const double f = position / gTower;
    return {v.XD + f * (v.XG - v.XD), v.YD + f * (v.YG - v.YD)};
}

void expectAt(const TVertex& v, const TVertex& expected, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(v.XG, expected.XG, 1e-9);
    EXPECT_NEAR(v.YG, expected.YG, 1e-9);
    EXPECT_NEAR(v.XD, expected.XD, 1e-9);
    EXPECT_NEAR(v.YD, expected.YD, 1e-9);
}

// The key of the JobValueError a plan throws, or "".
std::string keyAtFault(const Job& job) {
    try {
        planJob(job);
    } catch (const JobValueError& e) {
        return e.key();
    } catch (const Error&) {
    }
    return "";
}

class JobTest : public test::FolderTest {
  protected:
    // LinuxCNC with its [travel] replaced, written into the test's folder.
    // The built-in LinuxCNC profile with the given travel and, unless given, its acceleration.
    static std::string machineText(const std::string& travel,
                                   const std::string& acceleration = "") {
        std::string text = builtInMachineToml("linuxcnc");
        for (const char* axis : {"xg", "yg", "xd", "yd"}) {
            if (acceleration.empty())
                break;
            const std::string key = std::string("\n") + axis + " = 50.0\n";
            const auto at = text.find(key, text.find("[acceleration]"));
            EXPECT_NE(at, std::string::npos) << axis;
            if (at != std::string::npos)
                text.replace(at, key.size(),
                             std::string("\n") + axis + " = " + acceleration + "\n");
        }
        const auto from = text.find("[travel]"), to = text.find("[display]");
        EXPECT_NE(from, std::string::npos);
        EXPECT_NE(to, std::string::npos);
        return text.substr(0, from) + "[travel]\n" + travel + "\n" + text.substr(to);
    }

    std::string machineFile(const std::string& name, const std::string& travel,
                            const std::string& acceleration = "") const {
        return file(name, machineText(travel, acceleration));
    }

    // A rectangular panel of the diamond, chord 200, its leading edge at (30, 20): the trailing
    // edge at (230, 20) at both faces. Root at 600 facing G, tip at 200, G tower at 1000.
    Job panel(const Points& airfoil = kDiamond) const {
        Job job;
        job.setup.machine = machineFile("wide.toml", kWideTravel);
        panelOf(job).root.file = panelOf(job).tip.file = file("airfoil.dat", seligText(airfoil));
        panelOf(job).shape = {200, 200, 0, 0, 0.25, 0};
        panelOf(job).span = 400;
        panelOf(job).rootFace = 600;
        panelOf(job).side = sideFacing(Tower::G);
        panelOf(job).position = {30, 20};
        job.setup.gTower = 1000;
        job.setup.block = {100, 700, 0, 300, -20, 80};
        job.setup.speed = 4;
        job.setup.safeHeight = 100;
        return job;
    }

    // Tapered, swept, washed out and raised at the tip; the block's faces are the panel's.
    Job tapered(Tower rootTower) const {
        Job job = panel();
        panelOf(job).shape = {250, 180, 40, 2, 0.25, 10};
        panelOf(job).side = sideFacing(rootTower);
        panelOf(job).rootFace = rootTower == Tower::G ? 600 : 300;
        job.setup.block = {std::min(panelOf(job).rootFace, handTipFace(job)),
                           std::max(panelOf(job).rootFace, handTipFace(job)),
                           0,
                           400,
                           -40,
                           120};
        job.setup.safeHeight = 200;
        return job;
    }
};

// With the same airfoil at both faces, equal chords and no twist the wire stays parallel to the
// towers, so the cut is exactly what importing the airfoil for both towers gives.
TEST_F(JobTest, rectangular_wing_cuts_as_the_profile_imported_twice) {
    const struct {
        const char* name;
        Tower rootTower;
        double rootFace;
        SpeedFace speedAt;
        double pivot; // no washout: whatever the pivot, nothing is turned
    } cases[] = {
        {"root at G, timed at the root", Tower::G, 600, SpeedFace::Root, 0},
        {"root at D, timed at the tip", Tower::D, 300, SpeedFace::Tip, 0},
        {"root at D, timed at the faster", Tower::D, 300, SpeedFace::Faster, 0},
        {"pivot at the quarter chord", Tower::G, 600, SpeedFace::Root, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = panel(lens(30));
        // Quick enough to keep every step of the import at its speed, so none is joined.
        job.setup.machine = machineFile("quick.toml", kWideTravel, "5000.0");
        panelOf(job).position = {0, 0};
        job.setup.block = {100, 700, -10, 300, -20, 60};
        panelOf(job).side = sideFacing(c.rootTower);
        panelOf(job).rootFace = c.rootFace;
        job.setup.speedAt = c.speedAt;
        panelOf(job).shape.pivot = c.pivot;
        const JobPlan plan = planJob(job);

        ProfileImportOptions options;
        options.chordG = 200;
        options.speed = 4;
        options.timing = StepTiming::G;
        const TVertexArray imported =
            importProfiles(panelOf(job).root.file, panelOf(job).root.file, options).toolpath;

        ASSERT_LT(plan.parts[0].cutLast, plan.toolpath.size());
        TVertexArray cut(
            plan.toolpath.begin() + static_cast<std::ptrdiff_t>(plan.parts[0].cutFirst),
            plan.toolpath.begin() + static_cast<std::ptrdiff_t>(plan.parts[0].cutLast) + 1);
        ASSERT_FALSE(cut.empty());
        // The same places; the times are the machine's, slowed where it slows (the lead-in's
        // first cut step and the import's corners), never faster than the import's speed.
        ASSERT_EQ(cut.size(), imported.size());
        for (std::size_t i = 1; i < cut.size(); ++i)
            EXPECT_GE(cut[i].T, imported[i].T - 1e-9) << i;
        for (std::size_t i = 0; i < cut.size(); ++i)
            cut[i].T = imported[i].T;
        EXPECT_EQ(rows(cut), rows(imported));
    }
}

// The trailing edge is the first cut step and the leading edge a key point that a step lands on:
// both must lie on the straight wire through the hand-placed edges at the two faces.
TEST_F(JobTest, tapered_panel_edges_land_at_the_tower_planes) {
    for (const Tower rootTower : {Tower::G, Tower::D}) {
        SCOPED_TRACE(rootTower == Tower::G ? "root at G" : "root at D");
        const Job job = tapered(rootTower);
        const JobPlan plan = planJob(job);
        const Edges root = rootEdges(job), tip = tipEdges(job);
        const TVertex te = atTowers(job, root.te, tip.te);
        const TVertex le = atTowers(job, root.le, tip.le);

        ASSERT_EQ(plan.parts[0].cutFirst, 1u);
        expectAt(plan.toolpath[plan.parts[0].cutFirst], te, "trailing edge, first cut step");
        expectAt(plan.toolpath[plan.parts[0].cutLast], te, "trailing edge, last cut step");
        const auto off = [&](const TVertex& v) {
            return std::abs(v.XG - le.XG) + std::abs(v.YG - le.YG) + std::abs(v.XD - le.XD) +
                   std::abs(v.YD - le.YD);
        };
        const auto nearest =
            std::min_element(plan.toolpath.begin(), plan.toolpath.end(),
                             [&](const TVertex& a, const TVertex& b) { return off(a) < off(b); });
        expectAt(*nearest, le, "leading edge");

        EXPECT_NEAR(plan.parts[0].chordG, std::hypot(te.XG - le.XG, te.YG - le.YG), 1e-9);
        EXPECT_NEAR(plan.parts[0].chordD, std::hypot(te.XD - le.XD, te.YD - le.YD), 1e-9);
    }
}

// Each face's kerf follows its own mean speed; the wire runs half a kerf outside the part there,
// and every step takes the chosen face's distance at the speed.
TEST_F(JobTest, kerf_grows_each_face_by_its_own_speed) {
    const struct {
        const char* name;
        Tower rootTower;
        SpeedFace speedAt;
        double rootSpeed; // root chord 250, tip 150: the tip path is 0.6 times the root's
    } cases[] = {
        {"timed at the root", Tower::G, SpeedFace::Root, 4},
        {"timed at the tip, root at D", Tower::D, SpeedFace::Tip, 4 / 0.6},
        {"timed at the faster face", Tower::G, SpeedFace::Faster, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Edges of 39 degrees: mitred, within the limit, rather than squared off.
        Job job = panel(lens(40, 0.15, 0.08, false));
        panelOf(job).shape = {250, 150, 30, 0, 0.25, 0};
        panelOf(job).side = sideFacing(c.rootTower);
        panelOf(job).rootFace = c.rootTower == Tower::G ? 600 : 300;
        job.setup.block = {100, 800, 0, 320, -20, 120};
        job.setup.safeHeight = 150;
        job.setup.speedAt = c.speedAt;
        job.setup.kerfA = 0.3;
        job.setup.kerfB = 1.2;
        const JobPlan plan = planJob(job);

        EXPECT_NEAR(plan.parts[0].root().speed, c.rootSpeed, 1e-9);
        EXPECT_NEAR(plan.parts[0].tip().speed, 0.6 * c.rootSpeed, 1e-9);
        EXPECT_DOUBLE_EQ(plan.parts[0].root().kerf, 0.3 + 1.2 / plan.parts[0].root().speed);
        EXPECT_DOUBLE_EQ(plan.parts[0].tip().kerf, 0.3 + 1.2 / plan.parts[0].tip().speed);
        EXPECT_GT(plan.parts[0].tip().kerf, plan.parts[0].root().kerf);

        const struct {
            const char* name;
            const JobFace& face;
            double position;
        } faces[] = {{"root", plan.parts[0].root(), panelOf(job).rootFace},
                     {"tip", plan.parts[0].tip(), handTipFace(job)}};
        for (const auto& f : faces) {
            SCOPED_TRACE(f.name);
            const Points& part = f.face.part.path.points;
            const double half = f.face.kerf / 2;
            // Points near the sharp edges may sit on a mitre, farther out; elsewhere the wire is
            // off by at most a mitre's excess at the smooth outline's sharpest turn.
            const Point2 le = *std::min_element(part.begin(), part.end(),
                                                [](auto a, auto b) { return a.x < b.x; });
            const Point2 te = *std::max_element(part.begin(), part.end(),
                                                [](auto a, auto b) { return a.x < b.x; });
            const auto nearEdge = [&](Point2 p) {
                return distance(p, le) < 3 * f.face.kerf || distance(p, te) < 3 * f.face.kerf;
            };
            double turn = 0;
            for (std::size_t i = 1; i + 1 < part.size(); ++i) {
                if (nearEdge(part[i]))
                    continue;
                const Point2 a = part[i - 1], b = part[i], n = part[i + 1];
                const double in = std::atan2(b.y - a.y, b.x - a.x);
                const double out = std::atan2(n.y - b.y, n.x - b.x);
                turn = std::max(turn, std::abs(std::remainder(out - in, 2 * std::numbers::pi)));
            }
            const double excess = half * (1 / std::cos(turn / 2) - 1) + 2e-6;

            Points cutAtFace;
            for (std::size_t i = plan.parts[0].cutFirst; i <= plan.parts[0].cutLast; ++i)
                cutAtFace.push_back(wireAt(plan.toolpath[i], job.setup.gTower, f.position));
            for (const Points* wire :
                 std::array<const Points*, 2>{&f.face.wire.points, &cutAtFace}) {
                ASSERT_GT(wire->size(), 50u);
                std::size_t smooth = 0;
                for (const Point2 p : *wire) {
                    const double d = distanceToOutline(p, part);
                    EXPECT_GE(d, half - 1e-6) << p.x << ", " << p.y;
                    if (!nearEdge(p)) {
                        EXPECT_LE(d, half + excess) << p.x << ", " << p.y;
                        ++smooth;
                    }
                }
                EXPECT_GT(smooth, wire->size() / 2);
            }
        }

        // Every step, the lead-in and lead-out too, at the chosen face's distance and the speed.
        double sum = 0;
        for (std::size_t i = 1; i < plan.toolpath.size(); ++i) {
            const TVertex &a = plan.toolpath[i - 1], &b = plan.toolpath[i];
            const double root = distance(wireAt(a, job.setup.gTower, panelOf(job).rootFace),
                                         wireAt(b, job.setup.gTower, panelOf(job).rootFace));
            const double tip = distance(wireAt(a, job.setup.gTower, handTipFace(job)),
                                        wireAt(b, job.setup.gTower, handTipFace(job)));
            const double moved = c.speedAt == SpeedFace::Root  ? root
                                 : c.speedAt == SpeedFace::Tip ? tip
                                                               : std::max(root, tip);
            // At the speed, or slower where the machine slows: never faster.
            EXPECT_GE(b.T, moved / job.setup.speed - 1e-9) << "step " << i;
            sum += moved / job.setup.speed;
        }
        EXPECT_EQ(plan.toolpath.front().T, 0);
        EXPECT_NEAR(plan.totalTime, sum + plan.slowDowns.added, 1e-7);
    }
}

TEST_F(JobTest, an_entry_through_the_part_is_refused) {
    const struct {
        const char* name;
        Tower rootTower;
        Point2 entryRoot, entryTip;
        const char* error;
    } cases[] = {
        {"ahead of the root's leading edge",
         Tower::G,
         {10, 20},
         {260, 20},
         "Part 1: Step 1: the entry at the root face cuts through the part: (10, 20) to (230, 20)"},
        {"ahead of the tip's leading edge",
         Tower::G,
         {260, 25},
         {0, 20},
         "Part 1: Step 1: the entry at the tip face cuts through the part: (0, 20) to (230, 20)"},
        {"inside the root, root at D",
         Tower::D,
         {130, 21},
         {230, 50},
         "Part 1: Step 1: the entry at the root face cuts through the part: (130, 21) to (230, "
         "20)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = panel();
        panelOf(job).side = sideFacing(c.rootTower);
        panelOf(job).rootFace = c.rootTower == Tower::G ? 600 : 300;
        job.setup.entryFrom = EntryFrom::Point;
        job.setup.entryRoot = c.entryRoot;
        job.setup.entryTip = c.entryTip;
        EXPECT_EQ(errorOf([&] { planJob(job); }), c.error);
    }
}

// Airfoil tables bunch their points towards the edges, so the grown outline has points beside a
// squared-off trailing edge nearer the edge than the corners the kerf made there. The wire must
// still start at such a corner (else the lead-in from above drops through the thin edge), and
// the edges of a tapered panel, squared off at one face and mitred at the other, still arrive
// together.
TEST_F(JobTest, kerf_corners_of_bunched_sharp_edges) {
    const struct {
        const char* name;
        Points airfoil;
        PanelShape shape;
    } cases[] = {
        {"rectangular", lens(40, 0.15, 0.08), {250, 250, 0, 0, 0.25, 0}},
        {"tapered and swept", lens(40, 0.1, 0.04), {250, 150, 30, 0, 0.25, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = panel(c.airfoil);
        panelOf(job).shape = c.shape;
        job.setup.block = {100, 800, 0, 320, -20, 120};
        job.setup.safeHeight = 150;
        job.setup.kerfA = 0.3;
        job.setup.kerfB = 1.2;
        const JobPlan plan = planJob(job);
        const Edges root = rootEdges(job), tip = tipEdges(job);
        const double tipFacePosition = handTipFace(job);

        const Point2 start =
            wireAt(plan.toolpath[plan.parts[0].cutFirst], job.setup.gTower, panelOf(job).rootFace);
        EXPECT_GT(start.x, root.te.x);
        EXPECT_GE(distance(start, root.te), plan.parts[0].root().kerf / 2 - 1e-6);
        EXPECT_LE(distance(start, root.te),
                  4 * plan.parts[0].root().kerf / 2 + 1e-6); // the mitre limit

        // One step lies on a corner the kerf made at the leading edge at both faces at once:
        // within the mitre limit of both leading edges.
        double together = std::numeric_limits<double>::infinity();
        for (std::size_t i = plan.parts[0].cutFirst; i <= plan.parts[0].cutLast; ++i) {
            const TVertex& v = plan.toolpath[i];
            together = std::min(
                together,
                std::max(distance(wireAt(v, job.setup.gTower, panelOf(job).rootFace), root.le) /
                             plan.parts[0].root().kerf,
                         distance(wireAt(v, job.setup.gTower, tipFacePosition), tip.le) /
                             plan.parts[0].tip().kerf));
        }
        EXPECT_LE(together, 4 * 0.5 + 1e-6);
    }
}

// Drawings made by ezdxf during the run, the root an R2000 polyline with bulges in millimetres and
// the tip loose lines and arcs in inches, both a 100 x 40 rectangle with rounded corners: a
// tapered, swept bar. At each face the wire runs half the kerf outside the part's straight
// sides, which lie where the chord scales them.
TEST_F(JobTest, drawings_of_a_real_producer_make_a_tapered_bar) {
    const test::ScriptRun made =
        test::runPythonScript(KORVEX_DXF_PRODUCER, {dir_.string()}, path("producer.log"));
    ASSERT_EQ(made.status, 0) << made.output;
    Job job = panel();
    panelOf(job).root.file = path("rounded_r2000.dxf");
    panelOf(job).tip.file = path("rounded_lines_arcs_inches.dxf");
    panelOf(job).shape = {200, 150, 20, 0, 0.25, 0};
    job.setup.block = {100, 700, 0, 300, 0, 120};
    job.setup.safeHeight = 150;
    job.setup.kerfA = 0.5;
    const JobPlan plan = planJob(job);
    EXPECT_EQ(plan.parts[0].root().report.format, "DXF");
    EXPECT_EQ(plan.parts[0].tip().report.format, "DXF");
    // A rounded bar is no airfoil: the summary says how it was placed, and in which unit.
    const std::string summary = jobSummaryText(job, plan);
    EXPECT_NE(
        summary.find("Root: " + panelOf(job).root.file +
                     " (DXF, millimetres by $INSUNITS), chord 200 mm at position 600 mm; not an "
                     "airfoil (no sharp trailing edge): its leftmost point at x, its y as "
                     "drawn\n  Tip: " +
                     panelOf(job).tip.file + " (DXF, inches by $INSUNITS, ×25.4), chord 150"),
        std::string::npos)
        << summary;

    const struct {
        const char* name;
        double position, leadingEdge, chord, kerf;
    } faces[] = {
        {"root", panelOf(job).rootFace, panelOf(job).position.x, 200, plan.parts[0].root().kerf},
        {"tip", handTipFace(job), panelOf(job).position.x + 20, 150, plan.parts[0].tip().kerf}};
    for (const auto& f : faces) {
        SCOPED_TRACE(f.name);
        EXPECT_DOUBLE_EQ(f.kerf, 0.5);
        Point2 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
        Point2 hi{-lo.x, -lo.y};
        for (std::size_t i = plan.parts[0].cutFirst; i <= plan.parts[0].cutLast; ++i) {
            const Point2 p = wireAt(plan.toolpath[i], job.setup.gTower, f.position);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        const double half = f.kerf / 2;
        EXPECT_NEAR(lo.x, f.leadingEdge - half, 1e-5);
        EXPECT_NEAR(hi.x, f.leadingEdge + f.chord + half, 1e-5);
        EXPECT_NEAR(lo.y, panelOf(job).position.y - half, 1e-5);
        EXPECT_NEAR(hi.y, panelOf(job).position.y + 0.4 * f.chord + half, 1e-5);
    }
}

// A root drawn by ezdxf with its leading edge at (15, 7), 200 long, and a tip from the table of
// the same points: the drawing is scaled about its leading edge and moved so that it sits at the
// panel's x, y, the tip turns about the pivot on its chord line, and the job is the one two
// tables of those points make.
TEST_F(JobTest, a_drawn_root_places_like_a_table) {
    const test::ScriptRun made =
        test::runPythonScript(KORVEX_DXF_PRODUCER, {dir_.string()}, path("producer.log"));
    ASSERT_EQ(made.status, 0) << made.output;
    for (const Tower rootTower : {Tower::G, Tower::D}) {
        SCOPED_TRACE(rootTower == Tower::G ? "root at G" : "root at D");
        Job job = tapered(rootTower);
        panelOf(job).root.file = path("naca2412_at_15_7.dxf");
        panelOf(job).tip.file = path("naca2412_table.dat");
        job.setup.kerfA = 0.4;
        const JobPlan plan = planJob(job);
        EXPECT_TRUE(plan.parts[0].root().report.airfoil);

        // Without kerf the cut's first step is the trailing edge and a step lands on the
        // leading edge; with it, each lies half a kerf out. So compare without, then with.
        Job bare = job;
        bare.setup.kerfA = 0;
        const JobPlan exact = planJob(bare);
        const Edges root = rootEdges(job), tip = tipEdges(job);
        expectAt(exact.toolpath[exact.parts[0].cutFirst], atTowers(job, root.te, tip.te),
                 "trailing edge");
        const TVertex le = atTowers(job, root.le, tip.le);
        const auto found =
            std::find_if(exact.toolpath.begin(), exact.toolpath.end(), [&](const TVertex& v) {
                return std::abs(v.XG - le.XG) < 1e-9 && std::abs(v.YG - le.YG) < 1e-9 &&
                       std::abs(v.XD - le.XD) < 1e-9 && std::abs(v.YD - le.YD) < 1e-9;
            });
        EXPECT_NE(found, exact.toolpath.end()) << "a step on the leading edges";

        Job tables = job;
        panelOf(tables).root.file = panelOf(tables).tip.file;
        const JobPlan same = planJob(tables);
        ASSERT_EQ(same.toolpath.size(), plan.toolpath.size());
        for (std::size_t i = 0; i < plan.toolpath.size(); ++i) {
            SCOPED_TRACE(i);
            expectAt(plan.toolpath[i], same.toolpath[i], "as two tables");
            EXPECT_NEAR(plan.toolpath[i].T, same.toolpath[i].T, 1e-9);
        }
    }
}

// A machine that accelerates slowly needs longer steps at the same speed: the job pairs its
// panel with the step 2 v^2 / a at the towers' top speed, so fewer of them, and says which.
TEST_F(JobTest, steps_are_as_long_as_the_machine_accelerates_for) {
    const auto machineWith = [&](const std::string& name, const char* acceleration) {
        return machineFile(name, kWideTravel, acceleration);
    };
    Job job = tapered(Tower::G);
    // Two airfoils whose points fall at other fractions of their outlines.
    panelOf(job).root.file = file("lens.dat", seligText(lens(60)));
    panelOf(job).tip.file = file("other_lens.dat", seligText(lens(47, 0.12, 0.05)));
    job.setup.speed = 2;
    job.setup.machine = machineWith("quick.toml", "5000.0");
    const JobPlan quick = planJob(job);
    EXPECT_EQ(quick.minStep, kDefaultMinStep);
    job.setup.machine = machineWith("slow.toml", "2.0");
    const JobPlan slow = planJob(job);
    const double fastest = std::max(slow.speedG.fastest, slow.speedD.fastest);
    // Taken from the first plan's speeds as designed, which the second pairing changes a
    // little; the machine's slow-downs then only lengthen times, never the speeds it paired by.
    EXPECT_NEAR(slow.minStep, slow.accelerationStep, 0.2 * slow.minStep);
    EXPECT_LT(2 * fastest * fastest / 2, slow.accelerationStep);
    EXPECT_LT(slow.toolpath.size(), quick.toolpath.size());
    EXPECT_NE(jobSummaryText(job, slow).find("Minimum step: " + fixedText(slow.minStep, 3)),
              std::string::npos);
}

// Steps shorter than the machine's acceleration keeps at the cut's speed are joined within the
// tolerance, though the controller reads them in time: a densely drawn panel asks the machine for
// fewer, longer steps than one that accelerates fast enough for every step.
TEST_F(JobTest, steps_too_short_for_the_acceleration_are_joined_within_the_tolerance) {
    Job job = tapered(Tower::G);
    panelOf(job).root.file = file("lens.dat", seligText(lens(400)));
    panelOf(job).tip.file = file("other_lens.dat", seligText(lens(300, 0.12, 0.05)));
    job.setup.machine = machineFile("quick.toml", kWideTravel, "100000.0");
    const JobPlan quick = planJob(job);
    job.setup.machine = machineFile("real.toml", kWideTravel);
    const JobPlan real = planJob(job);
    EXPECT_EQ(quick.joinedSteps, 0u);
    ASSERT_GT(real.joinedSteps, quick.toolpath.size() / 2);
    EXPECT_EQ(real.toolpath.size() + real.joinedSteps, quick.toolpath.size());
    EXPECT_NEAR(real.totalTime - real.slowDowns.added, quick.totalTime - quick.slowDowns.added,
                1e-9 * quick.totalTime);
}

TEST_F(JobTest, steps_are_joined_for_a_controller_that_reads_slowly) {
    // Quick enough to keep every step at its speed: only the block rate joins.
    const auto machineReading = [&](const std::string& name, const std::string& perSecond) {
        std::string text = machineText(kWideTravel, "100000.0");
        const std::string key = "blocks_per_second = 1000.0";
        text.replace(text.find(key), key.size(), "blocks_per_second = " + perSecond);
        return file(name, text);
    };
    Job job = tapered(Tower::G);
    panelOf(job).root.file = file("lens.dat", seligText(lens(150)));
    panelOf(job).tip.file = file("other_lens.dat", seligText(lens(110, 0.12, 0.05)));
    job.setup.speed = 10;
    job.setup.machine = machineReading("quick.toml", "1000");
    const JobPlan quick = planJob(job);
    EXPECT_EQ(quick.joinedSteps, 0u);
    EXPECT_EQ(jobSummaryText(job, quick).find("Steps joined"), std::string::npos);
    job.setup.machine = machineReading("slow.toml", "20");
    const JobPlan slow = planJob(job);
    ASSERT_TRUE(quick.machineCheck.blocks.over == false);
    EXPECT_GT(slow.joinedSteps, 0u);
    EXPECT_FALSE(slow.machineCheck.blocks.over);
    EXPECT_EQ(slow.toolpath.size() + slow.joinedSteps, quick.toolpath.size());
    // Joining keeps the times the job asks for; the machine's slow-downs differ, as fewer short
    // steps are left to slow.
    EXPECT_NEAR(slow.totalTime - slow.slowDowns.added, quick.totalTime - quick.slowDowns.added,
                1e-9 * quick.totalTime);
    EXPECT_NE(jobSummaryText(job, slow).find(
                  "Steps joined within 0.01 mm for the controller's acceleration "
                  "and its 20 blocks a second: " +
                  integerText(static_cast<std::int64_t>(slow.joinedSteps)) + "\n"),
              std::string::npos);
    // Within a tolerance too fine to join enough, the job is refused where it runs dry.
    job.setup.tolerance = 0.0001;
    job.setup.machine = machineReading("slowest.toml", "1");
    EXPECT_THAT(errorOf([&] { planJob(job); }),
                testing::MatchesRegex("Steps [0-9]+ to [0-9]+: [0-9]+ blocks in [0-9.]+ s, "
                                      "[0-9.]+ a second, faster than the controller's 1 a "
                                      "second, with steps joined within a tolerance of 0.0001: "
                                      "cut slower or allow a larger tolerance"));
}

// How many of the plan's steps move no tower end and no face by kShortestMove: such a step is
// rounding noise, written as a dwell or as a move of one written digit in no time.
std::size_t stepsThatStandStill(const JobPlan& plan) {
    std::size_t count = 0;
    const TVertexArray& t = plan.toolpath;
    for (std::size_t i = 1; i < t.size(); ++i)
        count += std::max(std::hypot(t[i].XG - t[i - 1].XG, t[i].YG - t[i - 1].YG),
                          std::hypot(t[i].XD - t[i - 1].XD, t[i].YD - t[i - 1].YD)) < kShortestMove;
    for (const PartPlan& part : plan.parts)
        for (std::size_t i = 1; i < part.wire.g.size(); ++i)
            count += std::max(distance(part.wire.g[i], part.wire.g[i - 1]),
                              distance(part.wire.d[i], part.wire.d[i - 1])) < kShortestMove;
    return count;
}

// Tapered, swept and washed-out panels of two different tables, grown by their kerf: the
// offset's rounding where edges meet once gave steps of a millionth of a millimetre.
TEST_F(JobTest, no_step_moves_neither_tower_nor_face) {
    const std::string naca2412 = std::string(KORVEX_EXAMPLES) + "/root_naca2412.dat";
    const std::string naca0010 = std::string(KORVEX_EXAMPLES) + "/tip_naca0010.dat";
    // Lenses whose lower side curves up into them are concave there, as a cambered airfoil's.
    const std::string concave61 = file("concave61.dat", seligText(lens(61, 0.13, -0.03)));
    const std::string concave40 = file("concave40.dat", seligText(lens(40, 0.1, -0.02, false)));
    const std::string convex47 = file("convex47.dat", seligText(lens(47, 0.1, 0.04)));
    struct Case {
        const char* name;
        std::string root, tip;
        PanelShape shape;
        double kerfA, kerfB;
    };
    const Case cases[] = {
        {"example_tables", naca2412, naca0010, {250, 180, 40, 2, 0.25, 0}, 0.4, 1.2},
        {"example_tables_thin_kerf", naca2412, naca0010, {200, 180, 20, 3.5, 0.25, 0}, 0.3, 0.8},
        {"concave_to_table", concave61, naca0010, {200, 180, 40, 0, 0.25, 0}, 0.3, 0.8},
        {"table_to_concave", naca2412, concave40, {250, 150, 0, 1, 0.25, 5}, 0.5, 1.6},
        {"concave_to_convex", concave61, convex47, {250, 245, 20, 2, 0.25, 0}, 0.4, 1.2},
        {"concave_to_concave", concave40, concave61, {180, 120, 40, 3.5, 0.3, 0}, 0.3, 1.6},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = tapered(Tower::G);
        panelOf(job).root.file = c.root;
        panelOf(job).tip.file = c.tip;
        panelOf(job).shape = c.shape;
        job.setup.speed = 3;
        job.setup.kerfA = c.kerfA;
        job.setup.kerfB = c.kerfB;
        EXPECT_EQ(stepsThatStandStill(planJob(job)), 0u);
    }
}

// The fastest a tower moves in the program written from `toolpath`, per minute: what the speed
// check measures, positions rounded to the decimals written.
double writtenFastest(const TVertexArray& toolpath, MachineProfile machine) {
    machine.maxSpeedG = machine.maxSpeedD = 1;
    return checkGcode(toolpath, machine, {}).worstFactor;
}

// The plan at the default minimum step, as planJob makes it before it knows the step the
// machine's acceleration needs.
JobPlan firstPlan(const Job& job) {
    JobPlan plan;
    plan.machine = namedMachineProfile(job.setup.machine);
    plan.parts = placeParts(job);
    std::vector<TVertexArray> projected;
    for (PartPlan& part : plan.parts) {
        shapeCore(part, job);
        pairFaces(part, job, kDefaultMinStep);
        growByKerf(part, job, kDefaultMinStep);
        projected.push_back(projectPart(part, leadInOut(part, job), job));
    }
    plan.toolpath = linkParts(plan.parts, projected, plan.machine);
    return plan;
}

// A machine that writes few decimals and accelerates slowly: the first pairing's short steps
// round to speeds of their own, and the longer steps the acceleration asks for are planned
// anew. A job is judged on the plan it writes, so a top speed that plan keeps is enough.
TEST_F(JobTest, a_job_is_judged_on_the_plan_it_writes) {
    const auto machineWith = [&](double topSpeed) {
        std::string text = builtInMachineToml("linuxcnc");
        const auto set = [&](const std::string& from, const std::string& to, std::size_t after) {
            const auto at = text.find(from, after);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos)
                text.replace(at, from.size(), to);
        };
        set("\ndecimals = 4 ", "\ndecimals = 1 ", 0);
        set("\nmax_speed_g = 1200.0 ", "\nmax_speed_g = " + num(topSpeed) + " ", 0);
        set("\nmax_speed_d = 1200.0 ", "\nmax_speed_d = " + num(topSpeed) + " ", 0);
        for (const char* axis : {"xg", "yg", "xd", "yd"})
            set(std::string("\n") + axis + " = 50.0\n", std::string("\n") + axis + " = 5.0\n",
                text.find("[acceleration]"));
        const auto from = text.find("[travel]"), to = text.find("[display]");
        return file("slow.toml",
                    text.substr(0, from) + "[travel]\n" + kWideTravel + "\n" + text.substr(to));
    };
    Job job = tapered(Tower::G);
    panelOf(job).root.file = file("lens.dat", seligText(lens(60)));
    panelOf(job).tip.file = file("other_lens.dat", seligText(lens(47, 0.12, 0.05, false)));
    job.setup.speed = 3;
    job.setup.speedAt = SpeedFace::Faster;
    job.setup.machine = machineWith(100000);
    const JobPlan free = planJob(job);
    ASSERT_GT(free.minStep, kDefaultMinStep);
    const JobPlan first = firstPlan(job);
    const double firstFastest = writtenFastest(first.toolpath, first.machine);
    const double keptFastest = writtenFastest(free.toolpath, free.machine);
    ASSERT_GT(firstFastest, keptFastest);

    job.setup.machine = machineWith((firstFastest + keptFastest) / 2);
    const JobPlan kept = planJob(job);
    EXPECT_EQ(kept.toolpath.size(), free.toolpath.size());
    EXPECT_EQ(kept.machineCheck.slowed, 0u);
}

// A star of `corners` points between radii big and small about (150, 150), each edge drawn as
// three points, as one closed LWPOLYLINE.
std::string starDxf(int corners, double big, double small) {
    std::string text = "  0\nSECTION\n  2\nENTITIES\n  0\nLWPOLYLINE\n  8\n0\n 90\n" +
                       std::to_string(3 * corners) + "\n 70\n1\n";
    const auto corner = [&](int k) {
        const double a = 2 * std::numbers::pi * k / corners, r = k % 2 ? small : big;
        return Point2{150 + r * std::cos(a), 150 + r * std::sin(a)};
    };
    for (int k = 0; k < corners; ++k)
        for (int i = 0; i < 3; ++i) {
            const Point2 a = corner(k), b = corner(k + 1);
            const Point2 p{a.x + (b.x - a.x) * i / 3, a.y + (b.y - a.y) * i / 3};
            text += " 10\n" + num(p.x) + "\n 20\n" + num(p.y) + "\n";
        }
    return text + "  0\nENDSEC\n  0\nEOF\n";
}

// Notches finer than the kerf are filled by the offset, which carried a notch's corner elsewhere
// on one face than on the other: one face stood while the other raced.
TEST_F(JobTest, faces_keep_pace_where_the_offset_fills_fine_notches) {
    for (const int corners : {1000, 2000}) {
        SCOPED_TRACE(corners);
        Job job;
        job.setup.machine = machineFile("wide.toml", kWideTravel);
        job.setup.gTower = 1000;
        job.setup.speed = 3;
        job.setup.kerfA = 0.4;
        job.setup.kerfB = 1.2;
        job.setup.safeHeight = 280;
        job.setup.block = {300, 800, 50, 250, 50, 200};
        ShapePart shape;
        shape.g.file = file("g.dxf", starDxf(corners, 60, 50));
        shape.d.file = file("d.dxf", starDxf(corners, 40, 33));
        shape.gFace = 800;
        shape.dFace = 300;
        job.parts = {{"", shape}};
        const JobPlan plan = planJob(job);
        const PairedProfiles& wire = plan.parts.front().wire;
        double gTotal = 0, dTotal = 0;
        for (std::size_t i = 1; i < wire.g.size(); ++i) {
            gTotal += distance(wire.g[i], wire.g[i - 1]);
            dTotal += distance(wire.d[i], wire.d[i - 1]);
        }
        double worst = 1; // how many times its share of its face's length one face moves more
        for (std::size_t i = 1; i < wire.g.size(); ++i) {
            const double g = distance(wire.g[i], wire.g[i - 1]) / gTotal;
            const double d = distance(wire.d[i], wire.d[i - 1]) / dTotal;
            worst = std::max({worst, g / d, d / g});
        }
        EXPECT_LT(worst, 20);
    }
}

// The wire starts at the entry with no time, and leaves the way it came.
TEST_F(JobTest, entry_and_exit_are_one_point_at_the_tower_planes) {
    const struct {
        const char* name;
        Tower rootTower;
        EntryFrom from;
    } cases[] = {
        {"from above, root at G", Tower::G, EntryFrom::Above},
        {"from above, root at D", Tower::D, EntryFrom::Above},
        {"from points behind the trailing edges, root at D", Tower::D, EntryFrom::Point},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = tapered(c.rootTower);
        const Edges root = rootEdges(job), tip = tipEdges(job);
        job.setup.entryFrom = c.from;
        job.setup.entryRoot = {root.te.x + 30, root.te.y + 5};
        job.setup.entryTip = {tip.te.x + 20, tip.te.y - 5};
        const TVertex entry = c.from == EntryFrom::Above
                                  ? atTowers(job, {root.te.x, 200}, {tip.te.x, 200})
                                  : atTowers(job, job.setup.entryRoot, job.setup.entryTip);
        const JobPlan plan = planJob(job);
        ASSERT_GE(plan.toolpath.size(), 4u);
        EXPECT_EQ(plan.parts[0].cutFirst, 1u);
        EXPECT_EQ(plan.parts[0].cutLast, plan.toolpath.size() - 2);
        expectAt(plan.toolpath.front(), entry, "entry");
        EXPECT_EQ(plan.toolpath.front().T, 0);
        const TVertex &first = plan.toolpath.front(), &last = plan.toolpath.back();
        EXPECT_EQ((std::array{last.XG, last.YG, last.XD, last.YD}),
                  (std::array{first.XG, first.YG, first.XD, first.YD}));
        EXPECT_GT(last.T, 0);
    }
}

// Two panels one behind the other in one block, cut in order: the wire leaves the first the way
// it came, travels above the block at the safe height and the machine's travel feed, and comes
// down into the second, the first's steps moved along x.
TEST_F(JobTest, several_parts_are_cut_in_order_linked_above_the_block) {
    Job job = panel(lens(20));
    job.setup.block.back = 600;
    PanelPart second = panelOf(job);
    second.position = {330, 20};
    job.parts.push_back({"second", second});
    const JobPlan plan = planJob(job);
    ASSERT_EQ(plan.parts.size(), 2u);
    const PartPlan &a = plan.parts[0], &b = plan.parts[1];
    EXPECT_EQ(a.entry, 0u);
    EXPECT_EQ(b.entry, a.exit + 1);
    EXPECT_EQ(b.exit, plan.toolpath.size() - 1);
    ASSERT_EQ(b.exit - b.entry, a.exit - a.entry);
    for (std::size_t i = 1; i <= a.exit - a.entry; ++i) {
        const TVertex &p = plan.toolpath[a.entry + i], &q = plan.toolpath[b.entry + i];
        ASSERT_NEAR(q.XG, p.XG + 300, 1e-9) << i;
        ASSERT_NEAR(q.XD, p.XD + 300, 1e-9) << i;
        ASSERT_NEAR(q.YG, p.YG, 1e-9) << i;
        // The first part's entry starts from rest and the second's exit comes to rest; between
        // them the wire runs on through the travel.
        if (i > 1 && i < a.exit - a.entry) {
            ASSERT_NEAR(q.T, p.T, 1e-9) << i;
        }
    }
    const TVertex &from = plan.toolpath[a.exit], &to = plan.toolpath[b.entry];
    const double travelFeed = plan.machine.travelFeed / plan.machine.scale / 60;
    // At the travel feed, slowing only for its corners: never more than coming to rest and
    // starting again at each end, v / 2a each at LinuxCNC's halved acceleration.
    EXPECT_GT(to.T, 300 / travelFeed);
    EXPECT_LT(to.T, 300 / travelFeed + 2 * travelFeed / plan.machine.acceleration[0]);
    const double top = job.setup.block.bottom + job.setup.block.height;
    for (const TVertex* v : {&from, &to})
        for (const double face : {job.setup.block.dFace, job.setup.block.gFace})
            EXPECT_EQ(wireAt(*v, job.setup.gTower, face).y, job.setup.safeHeight) << face;
    EXPECT_GT(job.setup.safeHeight, top);
    EXPECT_NEAR(plan.totalTime, a.time + b.time + to.T, 1e-9);
    const std::string summary = jobSummaryText(job, plan);
    EXPECT_NE(summary.find("Part 1: panel\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Part 2 \"second\": panel\n"), std::string::npos) << summary;
}

// Nothing passes through a part it does not cut: neither another part's outline, nor its way in
// or out, nor the wire's run between the towers.
TEST_F(JobTest, parts_that_meet_are_refused) {
    Job two = panel(lens(20));
    two.setup.block.back = 600;
    two.parts.push_back({"second", panelOf(two)});
    const struct {
        const char* name;
        std::function<void(Job&)> change;
        const char* error;
    } cases[] = {
        {"second overlapping the first",
         [](Job& j) { std::get<PanelPart>(j.parts[1].kind).position.x = 100; },
         "Part 1 and Part 2 \"second\" overlap in the block at position 200: they share "},
        {"entries from behind both parts",
         [](Job& j) {
             std::get<PanelPart>(j.parts[1].kind).position.x = 330;
             j.setup.entryFrom = EntryFrom::Point;
             j.setup.entryRoot = j.setup.entryTip = {590, 20};
         },
         "Step 1: the entry of Part 1 runs through Part 2 \"second\" at position "},
        {"entry through two parts names the first of them",
         [](Job& j) {
             std::get<PanelPart>(j.parts[1].kind).position.x = 630;
             PanelPart third = std::get<PanelPart>(j.parts[1].kind);
             third.position.x = 330;
             j.parts.push_back({"third", third});
             j.setup.block.back = 900;
             j.setup.entryFrom = EntryFrom::Point;
             j.setup.entryRoot = j.setup.entryTip = {890, 20};
         },
         "Step 1: the entry of Part 1 runs through Part 2 \"second\" at position "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = two;
        c.change(job);
        const std::string error = errorOf([&] { planJob(job); });
        EXPECT_TRUE(error.starts_with(c.error)) << error;
    }
}

// Of several pairs that overlap, the first in the parts' order is named, however the parts lie.
TEST_F(JobTest, the_first_pair_of_parts_that_overlap_is_named) {
    const struct {
        const char* name;
        std::vector<double> xs; // each panel's leading edge; chord 200
        const char* error;
    } cases[] = {
        {"last_overlaps_first", {30, 330, 630, 100}, "Part 1 and Part 4 overlap"},
        {"later_pair_lies_first", {900, 30, 330, 400, 970}, "Part 1 and Part 5 overlap"},
        {"neighbours", {30, 330, 630, 700, 1000, 400}, "Part 2 and Part 6 overlap"},
        {"first_overlapping_two", {30, 150, 100}, "Part 1 and Part 2 overlap"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = panel(lens(20));
        job.setup.block.back = 1300;
        const PanelPart first = panelOf(job);
        job.parts.clear();
        for (const double x : c.xs) {
            PanelPart p = first;
            p.position.x = x;
            job.parts.push_back({"", p});
        }
        const std::string error = errorOf([&] { planJob(job); });
        EXPECT_TRUE(error.starts_with(c.error)) << error;
    }
}

// A panel cut `both` is its left half and its mirror image: on their own, the right program is
// the left one with the towers exchanged; in one program, the right half follows the left.
TEST_F(JobTest, both_sides_are_mirror_images) {
    Job job = tapered(Tower::G); // root at 600, tip at 200, G tower at 1000
    // Tapered only: the left half's wire, run on toward G, passes round the right half, which
    // is smaller there, rather than through it.
    panelOf(job).shape = {250, 180, 0, 0, 0.25, 0};
    panelOf(job).side = Side::Both;
    panelOf(job).rootFace = 500; // the left half 500 to 100, the right 500 to 900
    panelOf(job).span = 400;
    job.setup.block.dFace = 100;
    job.setup.block.gFace = 900;
    const JobPlan left = planJob(sideOfJob(job, Side::Left));
    const JobPlan right = planJob(sideOfJob(job, Side::Right));
    ASSERT_EQ(left.toolpath.size(), right.toolpath.size());
    for (std::size_t i = 0; i < left.toolpath.size(); ++i) {
        const TVertex &l = left.toolpath[i], &r = right.toolpath[i];
        ASSERT_NEAR(r.XG, l.XD, 1e-9) << i;
        ASSERT_NEAR(r.YG, l.YD, 1e-9) << i;
        ASSERT_NEAR(r.XD, l.XG, 1e-9) << i;
        ASSERT_NEAR(r.YD, l.YG, 1e-9) << i;
    }
    // The times asked for are the same; LinuxCNC watches its XY tower alone, which the mirror
    // exchanges, so each side slows at its corners by its own towers.
    EXPECT_NEAR(right.totalTime - right.slowDowns.added, left.totalTime - left.slowDowns.added,
                1e-9 * left.totalTime);
    // In one program both halves are cut from the job's block, which must hold the right one too.
    Job shortBlock = job;
    shortBlock.setup.block.gFace = 850;
    EXPECT_EQ(errorOf([&] { planJob(shortBlock); }),
              "Part 1 (right): the tip face at 900 lies outside the block (100 to 850)");
    const JobPlan both = planJob(job);
    ASSERT_EQ(both.parts.size(), 2u);
    EXPECT_EQ(both.parts[0].title, "Part 1 (left)");
    EXPECT_EQ(both.parts[1].title, "Part 1 (right)");
    EXPECT_EQ(both.parts[1].root().position, 500);
    EXPECT_EQ(both.parts[1].tip().position, 900);
    const TVertexArray& path = both.toolpath;
    for (std::size_t i = 1; i < right.toolpath.size(); ++i) {
        const TVertex &r = right.toolpath[i], &b = path[both.parts[1].entry + i];
        ASSERT_EQ((std::array{r.XG, r.YG, r.XD, r.YD}), (std::array{b.XG, b.YG, b.XD, b.YD})) << i;
    }
}

// A builder's core at both faces of a tapered, washed-out panel: inside the airfoil by the
// sheeting, starting behind the leading edge cut, slotted as the slot says, at the face's own
// chord; and the wire runs round the core, not the airfoil.
TEST_F(JobTest, cores_are_sheeted_trimmed_and_slotted_at_both_faces) {
    Job unslotted = tapered(Tower::G);
    PanelPart& p = panelOf(unslotted);
    p.root.file = p.tip.file = file("lens.dat", seligText(lens(40, 0.09, 0.06)));
    p.sheetingTop = 1.5;
    p.sheetingBottom = 1;
    p.leCut = {5, true};
    Job job = unslotted;
    panelOf(job).slots = {{SlotSurface::Upper, 30, 40, 6, 3}};
    const JobPlan plain = planJob(unslotted);
    const JobPlan plan = planJob(job);
    for (const bool isRoot : {true, false}) {
        SCOPED_TRACE(isRoot ? "root" : "tip");
        const double chord = isRoot ? p.shape.rootChord : p.shape.tipChord;
        const double centre = (isRoot ? 0.30 : 0.40) * chord;
        const Edges edges = isRoot ? rootEdges(job) : tipEdges(job);
        const Point2 along{(edges.te.x - edges.le.x) / chord, (edges.te.y - edges.le.y) / chord};
        // Along the chord from the leading edge, and square to it, up.
        const auto at = [&](Point2 q) {
            return (q.x - edges.le.x) * along.x + (q.y - edges.le.y) * along.y;
        };
        const auto up = [&](Point2 q) {
            return -(q.x - edges.le.x) * along.y + (q.y - edges.le.y) * along.x;
        };
        const JobFace& face = isRoot ? plan.parts[0].root() : plan.parts[0].tip();
        const Points& airfoil = face.outline.path.points;
        const Points& core = face.part.path.points;
        ASSERT_GT(core.size(), 10u);
        // Each wall of the slot: its top on the surface, its foot on the floor.
        std::vector<double> front, back;
        for (const Point2& q : core) {
            // Inside the airfoil by at least the thinner skin, and behind the cut at 5 %.
            EXPECT_GE(distanceToOutline(q, airfoil), 1 - 0.01) << q.x << " " << q.y;
            EXPECT_GE(at(q), 0.05 * chord - 1e-6) << q.x << " " << q.y;
            if (up(q) > 0 && std::abs(at(q) - (centre - 3)) < 1e-6)
                front.push_back(up(q));
            if (up(q) > 0 && std::abs(at(q) - (centre + 3)) < 1e-6)
                back.push_back(up(q));
        }
        ASSERT_EQ(front.size(), 2u);
        ASSERT_EQ(back.size(), 2u);
        // The floor lies 3 under the core's upper surface at the slot's centre, as the core
        // without the slot has it, and square to the chord.
        const Points& whole =
            (isRoot ? plain.parts[0].root() : plain.parts[0].tip()).part.path.points;
        double surface = -std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i + 1 < whole.size(); ++i) {
            const Point2 a = whole[i], b = whole[i + 1];
            if ((at(a) - centre) * (at(b) - centre) <= 0 && at(a) != at(b))
                surface =
                    std::max(surface, up(a) + (centre - at(a)) / (at(b) - at(a)) * (up(b) - up(a)));
        }
        const double floor = *std::min_element(front.begin(), front.end());
        EXPECT_NEAR(floor, surface - 3, 1e-6);
        EXPECT_NEAR(*std::min_element(back.begin(), back.end()), floor, 1e-6);
        // The wire runs outside the core by half the kerf, so the airfoil is not what it cuts.
        EXPECT_GT(distanceToOutline(face.wire.points.front(), airfoil), 0.5);
    }
    EXPECT_NE(jobSummaryText(job, plan).find(
                  "  Core: sheeting 1.5 mm top, 1 mm bottom; leading edge cut 5%; 1 spar slot\n"),
              std::string::npos);
}

// A panel of one airfoil names its file once: the tip's, left empty, is the root's.
TEST_F(JobTest, an_empty_tip_file_is_the_root) {
    const Job named = tapered(Tower::G);
    Job once = named;
    panelOf(once).tip.file.clear();
    const JobPlan a = planJob(named), b = planJob(once);
    EXPECT_EQ(rows(b.toolpath), rows(a.toolpath));
    EXPECT_NE(jobSummaryText(once, b).find("  Tip: " + panelOf(named).root.file + " ("),
              std::string::npos);
}

// Placing: a panel cut both is its left half and its mirror image, each face read and set on
// the machine; a shape's outlines stand as read, shifted by its offset.
TEST_F(JobTest, placing_sets_every_half_and_shape) {
    Job job = panel(lens(20));
    panelOf(job).side = Side::Both;
    panelOf(job).rootFace = 500; // left 500 to 100, right 500 to 900 with the G tower at 1000
    const std::string square =
        file("square.dat", seligText({{1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}}));
    job.parts.push_back(
        {"block",
         ShapePart{{square, "", std::nullopt}, {square, "", std::nullopt}, 650, 150, {100, 5}}});
    const std::vector<PartPlan> parts = placeParts(job);
    ASSERT_EQ(parts.size(), 3u);
    const struct {
        const char* title;
        double g, d;
        bool rootIsG;
    } expected[] = {{"Part 1 (left)", 500, 100, true},
                    {"Part 1 (right)", 900, 500, false},
                    {"Part 2 \"block\"", 650, 150, true}};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(parts[i].title, expected[i].title);
        EXPECT_EQ(parts[i].g.position, expected[i].g);
        EXPECT_EQ(parts[i].d.position, expected[i].d);
        EXPECT_EQ(parts[i].rootIsG, expected[i].rootIsG);
        EXPECT_EQ(parts[i].g.part.path.points, parts[i].g.outline.path.points);
    }
    // The mirror image has the same root at the other tower.
    EXPECT_EQ(parts[1].root().outline.path.points, parts[0].root().outline.path.points);
    const Points& shape = parts[2].g.part.path.points;
    const auto [lo, hi] = std::minmax_element(
        shape.begin(), shape.end(), [](Point2 a, Point2 b) { return a.x + a.y < b.x + b.y; });
    EXPECT_EQ(*lo, (Point2{100, 5}));
    EXPECT_EQ(*hi, (Point2{101, 6}));
}

// Shaping: a panel cut whole keeps its outline; a core needs an airfoil to shape.
TEST_F(JobTest, shaping_needs_an_airfoil) {
    Job job = panel(lens(20));
    PartPlan whole = placeParts(job)[0];
    shapeCore(whole, job);
    EXPECT_EQ(whole.g.part.path.points, whole.g.outline.path.points);

    // A drawn bar with rounded ends has no trailing edge to sheet from.
    const test::ScriptRun made =
        test::runPythonScript(KORVEX_DXF_PRODUCER, {dir_.string()}, path("producer.log"));
    ASSERT_EQ(made.status, 0) << made.output;
    panelOf(job).root.file = panelOf(job).tip.file = path("rounded_r2000.dxf");
    panelOf(job).sheetingTop = 1;
    PartPlan bar = placeParts(job)[0];
    EXPECT_EQ(errorOf([&] { shapeCore(bar, job); }),
              "A core is shaped from an airfoil: the root is not an airfoil (no sharp trailing "
              "edge)");
}

// Leading in and out: from above, straight down to the start of the wire's path at each face
// and back up the same way.
TEST_F(JobTest, leading_in_and_out_from_above) {
    Job job = panel(lens(20));
    job.setup.kerfA = 0.5;
    PartPlan part = placeParts(job)[0];
    shapeCore(part, job);
    pairFaces(part, job, kDefaultMinStep);
    growByKerf(part, job, kDefaultMinStep);
    const PairedProfiles led = leadInOut(part, job);
    ASSERT_EQ(led.g.size(), part.wire.g.size() + 2);
    for (const auto& [path, wire] :
         {std::pair{&led.g, &part.wire.g}, std::pair{&led.d, &part.wire.d}}) {
        EXPECT_EQ(path->front(), (Point2{wire->front().x, job.setup.safeHeight}));
        EXPECT_EQ(path->back(), path->front());
        EXPECT_EQ((*path)[1], wire->front());
    }
}

// Linking: each part's toolpath after the last, joined by a travel at the machine's travel
// feed, timed by the tower that moves farther; none where the last exit is the next entry.
TEST_F(JobTest, linking_travels_between_parts) {
    std::vector<PartPlan> parts(3);
    const TVertexArray first{{0, 0, 10, 0, 10}, {2, 5, 0, 5, 0}, {2, 0, 10, 0, 10}};
    const TVertexArray second{{0, 30, 10, 20, 10}, {3, 35, 0, 25, 0}, {3, 30, 10, 20, 10}};
    const TVertexArray third{{0, 30, 10, 20, 10}, {4, 40, 0, 30, 0}, {4, 30, 10, 20, 10}};
    MachineProfile machine = builtInMachine("linuxcnc");
    machine.travelFeed = 600; // 10 mm/s
    machine.scale = 1;
    const TVertexArray path = linkParts(parts, {first, second, third}, machine);
    ASSERT_EQ(path.size(), 3u + 3u + 2u);
    EXPECT_EQ((std::array{parts[0].entry, parts[0].cutFirst, parts[0].cutLast, parts[0].exit}),
              (std::array<std::size_t, 4>{0, 1, 1, 2}));
    EXPECT_EQ((std::array{parts[1].entry, parts[1].exit}), (std::array<std::size_t, 2>{3, 5}));
    // The G tower travels 30, the D tower 20: 3 s at 10 mm/s.
    EXPECT_EQ(path[3].XG, 30);
    EXPECT_DOUBLE_EQ(path[3].T, 3);
    // The third starts where the second left off: no travel.
    EXPECT_EQ((std::array{parts[2].entry, parts[2].exit}), (std::array<std::size_t, 2>{5, 7}));
    EXPECT_EQ(path[6].T, 4);
}

// The step number a "Step N: " message names, after its part's title, or -1.
long stepOf(const std::string& message) {
    long n = -1;
    const std::size_t at = message.find("Step ");
    if (at != std::string::npos)
        std::from_chars(message.data() + at + 5, message.data() + message.size(), n);
    return n;
}

// Nothing is cut that leaves the block, misses it, or that the machine cannot reach or keep up
// with. The rectangular diamond panel: trailing edge (230, 20), lower side down to y = 12,
// leading edge at x = 30; the entry (230, 100) is step 0 and the trailing edge step 1.
// A machine that is neither built in nor a file, a machine file that is not there and a job file
// too large to be one: each is reported with what it names.
TEST_F(JobTest, machines_and_job_files_that_do_not_read) {
    Job job = panel();
    job.setup.machine = "nosuch";
    EXPECT_TRUE(errorOf([&] { planJob(job); }).starts_with("Unknown machine \"nosuch\": "))
        << errorOf([&] { planJob(job); });
    job.setup.machine = path("absent.toml");
    EXPECT_EQ(errorOf([&] { planJob(job); }), job.setup.machine + ": File not found");

    const std::string big = file("big.toml", std::string(kMaxJobFileSize + 1, '#'));
    EXPECT_EQ(errorOf([&] { readJob(big); }), big + ": " + kJobFileTooLarge);
}

TEST_F(JobTest, checks_before_cutting) {
    const Job base = panel();
    const std::size_t cutLast = planJob(base).parts[0].cutLast;
    const std::string narrowY = machineFile("narrow_y.toml", "xg = [-1000, 2000]\n"
                                                             "yg = [-1000, 2000]\n"
                                                             "xd = [-1000, 2000]\n"
                                                             "yd = [15, 500]\n");
    const std::string shortX = machineFile("short_x.toml", "xg = [-1000, 200]\n"
                                                           "yg = [-1000, 2000]\n"
                                                           "xd = [-1000, 2000]\n"
                                                           "yd = [-1000, 2000]\n");
    const struct {
        const char* name;
        std::function<void(Job&)> change;
        const char* error; // exact; or, for a step not worked out here, its words after "Step N"
        const char* ending;
        const char* key; // of a JobValueError, "" for none
    } cases[] = {
        {"block too low", [](Job& j) { j.setup.block.height = 30; },
         "Part 1: Step 1: the wire leaves the block at the part's D face: y 20 lies above its top "
         "at 10",
         nullptr, ""},
        {"block too short", [](Job& j) { j.setup.block.back = 200; },
         "Part 1: Step 1: the wire leaves the block at the part's D face: x 230 lies beyond its "
         "back at "
         "200",
         nullptr, ""},
        {"block starting behind the leading edge", [](Job& j) { j.setup.block.front = 40; },
         ": the wire leaves the block at the part's D face: x ", " lies before its front at 40",
         ""},
        {"tip face outside the block", [](Job& j) { j.setup.block.dFace = 250; },
         "Part 1: The tip face at 200 lies outside the block (250 to 700)", nullptr,
         "part[0].span"},
        {"root face outside the block", [](Job& j) { j.setup.block.gFace = 550; },
         "Part 1: The root face at 600 lies outside the block (100 to 550)", nullptr,
         "part[0].root_face"},
        {"span lost in the root face's rounding", [](Job& j) { panelOf(j).span = 1e-300; },
         "Part 1: The tip face coincides with the root face at 600: \"span\" of 1E-300 is too "
         "small",
         nullptr, "part[0].span"},
        {"entry beyond the G tower's travel", [&](Job& j) { j.setup.machine = shortX; },
         "Step 0: X at 230 is outside the travel -1000 to 200", nullptr, ""},
        {"lower side below the D tower's travel", [&](Job& j) { j.setup.machine = narrowY; },
         ": V at ", " is outside the travel 15 to 500", ""},
        // 1500 mm/min: the lead-in from rest keeps below the top speed with its ramps, so a
        // cut step is the first too fast.
        {"faster than the machine", [](Job& j) { j.setup.speed = 25; },
         ": the G tower would move at ", " mm/min, faster than its top speed of 1200 mm/min", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = base;
        c.change(job);
        const std::string error = errorOf([&] { planJob(job); });
        EXPECT_EQ(keyAtFault(job), c.key);
        if (!c.ending) {
            EXPECT_EQ(error, c.error);
            continue;
        }
        // A cut step past the trailing edge, then the words.
        const long step = stepOf(error);
        EXPECT_GT(step, 1) << error;
        EXPECT_LE(step, static_cast<long>(cutLast)) << error;
        // Checks of a part name it; the machine's are the whole program's.
        const std::string words = "Step " + integerText(step) + c.error;
        EXPECT_TRUE(error.starts_with(words) || error.starts_with("Part 1: " + words)) << error;
        EXPECT_TRUE(error.ends_with(c.ending)) << error;
    }
}

// A job file that every test below edits: one key a line, so each line and column is plain.
constexpr const char* kJobText = R"(machine = "linuxcnc"

[root]
file = "root.dat"
chord = 250

[tip]
file = "tip.dat"
chord = 180

[panel]
span = 400
root_face = 600
root_tower = "G"
x = 30
y = 20
sweep = 40
washout = 2
pivot = 0.25
tip_offset = 10

[towers]
g_tower = 1000

[block]
d_face = 100
g_face = 700
front = 0
back = 400
bottom = -40
height = 120

[cut]
speed = 4
speed_at = "root"
tolerance = 0.01
corner = 30

[material]
name = "EPS"
kerf_a = 0.4
kerf_b = 1.2

[entry]
from = "above"
safe_height = 200
)";

TEST(JobFile, broken_texts_are_refused_where_they_break) {
    const struct {
        const char* from;
        const char* to;
        const char* error; // a prefix where toml++ words it
        bool exact;
    } cases[] = {
        {"span = 400", "spam = 400",
         "job.toml:12:1: unknown key \"panel.spam\" (did you mean \"panel.span\"?)", true},
        {"chord = 180", "", "job.toml:7:1: missing key \"tip.chord\"", true},
        {"chord = 250", "chord = \"250\"",
         "job.toml:5:9: \"root.chord\" must be a number, not a string", true},
        {"root_tower = \"G\"", "root_tower = \"L\"",
         "job.toml:14:14: \"panel.root_tower\" must be \"G\" or \"D\", not \"L\"", true},
        {"speed_at = \"root\"", "speed_at = \"fast\"",
         "job.toml:35:12: \"cut.speed_at\" must be \"root\", \"tip\" or \"faster\", not \"fast\"",
         true},
        {"from = \"above\"", "from = \"side\"",
         "job.toml:45:8: \"entry.from\" must be \"above\" or \"point\", not \"side\"", true},
        {"span = 400", "span = -3", "job.toml:12:8: Part 1: \"span\" must be above 0, not -3",
         true},
        {"back = 400", "back = -5",
         "job.toml:29:8: The block's back at -5 must lie beyond its front at 0", true},
        {"safe_height = 200", "safe_height = 50",
         "job.toml:46:15: The safe height 50 must lie above the block's top at 80", true},
        {"chord = 250\n", "chord = 250\nnear = [1, 2, 3]",
         "job.toml:6:8: \"root.near\" must be [x, y], two numbers", true},
        {"chord = 250\n", "chord = 250\nunits = \"yd\"",
         "job.toml:6:9: \"root.units\" must be \"mm\", \"cm\", \"m\", \"in\", \"ft\" or "
         "\"drawing\", not \"yd\"",
         true},
        {"x = 30", "x = = 30", "job.toml:15:", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = kJobText;
        const auto at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string_view(c.from).size(), c.to);
        const std::string error = errorOf([&] { parseJob(text, "job.toml", "/jobs"); });
        if (c.exact)
            EXPECT_EQ(error, c.error);
        else
            EXPECT_TRUE(error.starts_with(c.error)) << error;
    }
    EXPECT_EQ(errorOf([&] { parseJob(kJobText, "job.toml", "/jobs"); }), "(no error)");
}

TEST(JobFile, relative_paths_are_taken_from_the_folder) {
    const struct {
        const char* folder;
        const char* machine;
        const char* tip;
        const char* wantMachine;
        const char* wantRoot;
        const char* wantTip;
    } cases[] = {
        {"/jobs/wing", "linuxcnc", "tip.dat", "linuxcnc", "/jobs/wing/root.dat",
         "/jobs/wing/tip.dat"},
        {"/jobs/wing", "machines/foam.toml", "../airfoils/tip.dat", "/jobs/wing/machines/foam.toml",
         "/jobs/wing/root.dat", "/jobs/airfoils/tip.dat"},
        {"/jobs/wing", "foam.toml", "/airfoils/tip.dat", "/jobs/wing/foam.toml",
         "/jobs/wing/root.dat", "/airfoils/tip.dat"},
        {"", "machines/foam.toml", "tip.dat", "machines/foam.toml", "root.dat", "tip.dat"},
        // A profile named without a folder or extension is still the job's, not the working
        // folder's.
        {"/jobs/wing", "cutter", "tip.dat", "/jobs/wing/cutter", "/jobs/wing/root.dat",
         "/jobs/wing/tip.dat"},
        // A NACA section's name is no path, in any case.
        {"/jobs/wing", "linuxcnc", "naca:23012:open", "linuxcnc", "/jobs/wing/root.dat",
         "naca:23012:open"},
        {"/jobs/wing", "linuxcnc", "NACA:0010", "linuxcnc", "/jobs/wing/root.dat", "NACA:0010"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + c.machine + " " + c.tip);
        std::string text = kJobText;
        text.replace(text.find("linuxcnc"), 8, c.machine);
        text.replace(text.find("tip.dat"), 7, c.tip);
        const Job job = parseJob(text, "job.toml", c.folder);
        EXPECT_EQ(job.setup.machine, c.wantMachine);
        EXPECT_EQ(panelOf(job).root.file, c.wantRoot);
        EXPECT_EQ(panelOf(job).tip.file, c.wantTip);
    }
}

// A job file of the older form, one panel in [root], [tip] and [panel], is that panel; it is
// written back as a part.
TEST(JobFile, older_form_reads_as_one_panel) {
    const Job older = parseJob(kJobText, "job.toml", "/jobs");
    ASSERT_EQ(older.parts.size(), 1u);
    const PanelPart& panel = panelOf(older);
    EXPECT_EQ(panel.side, Side::Left); // root_tower "G"
    EXPECT_EQ(panel.root.file, "/jobs/root.dat");
    EXPECT_EQ(panel.shape.tipChord, 180);
    EXPECT_EQ(panel.span, 400);
    EXPECT_EQ(panel.sheetingTop, 0);
    EXPECT_TRUE(panel.slots.empty());
    const std::string written = jobToml(older, "/jobs");
    EXPECT_NE(written.find("[[part]]\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("[panel]"), std::string::npos) << written;
    EXPECT_TRUE(parseJob(written, "job.toml", "/jobs") == older);

    std::string rightSide = kJobText;
    rightSide.replace(rightSide.find("root_tower = \"G\""), 16, "root_tower = \"D\"");
    rightSide.replace(rightSide.find("root_face = 600"), 15, "root_face = 200");
    EXPECT_EQ(panelOf(parseJob(rightSide, "job.toml", "/jobs")).side, Side::Right);
}

// A job of the current form: the setup of kJobText, a panel with a slot, and a shape.
std::string partsText() {
    std::string text = kJobText;
    text = text.substr(text.find("[towers]"));
    return "machine = \"linuxcnc\"\n\n" + text + R"(
[[part]]
name = "inner"
kind = "panel"
side = "left"
span = 400
root_face = 600
x = 30
y = 20
sheeting = 1.5
le_cut = "5%"
te_cut = 10

[part.root]
file = "root.dat"
chord = 250

[part.tip]
file = "tip.dat"
chord = 180

[[part.slot]]
surface = "upper"
at = 30
width = 6
depth = 4

[[part]]
kind = "shape"
g_face = 650
d_face = 150

[part.g]
file = "g.dxf"

[part.d]
file = "d.dxf"
)";
}

// Every error names its place in the text, and a part's names the part and the key.
TEST(JobFile, errors_in_parts_name_the_part_and_the_key) {
    {
        const Job job = parseJob(partsText(), "job.toml", "");
        ASSERT_EQ(job.parts.size(), 2u);
        const PanelPart& inner = panelOf(job);
        EXPECT_EQ(job.parts[0].name, "inner");
        EXPECT_EQ(inner.sheetingTop, 1.5);
        EXPECT_EQ(inner.sheetingBottom, 1.5);
        EXPECT_EQ(inner.leCut, (ChordLength{5, true}));
        EXPECT_EQ(inner.teCut, (ChordLength{10, false}));
        ASSERT_EQ(inner.slots.size(), 1u);
        EXPECT_EQ(inner.slots[0].tipAt, 30); // the root's, left out
        EXPECT_EQ(std::get<ShapePart>(job.parts[1].kind).offset, (Point2{0, 0}));
    }
    const struct {
        const char* from;
        const char* to;
        const char* error;
    } cases[] = {
        {"depth = 4", "depth = -4",
         "job.toml:53:9: Part 1 \"inner\": slot 1: \"depth\" must be above 0, not -4"},
        {"at = 30", "at = 99",
         "job.toml:51:6: Part 1 \"inner\": slot 1: The slot, 6 wide at 99% of the root chord of "
         "250, "
         "does not lie within the chord"},
        {"surface = \"upper\"", "surface = \"top\"",
         "job.toml:50:11: \"slot[0].surface\" must be \"upper\" or \"lower\", not \"top\""},
        {"le_cut = \"5%\"", "le_cut = \"5 mm\"",
         "job.toml:38:10: \"part[0].le_cut\" must be a length in mm or a percentage of the "
         "chord (\"5%\"), not \"5 mm\""},
        {"te_cut = 10", "te_cut = \"96%\"",
         "job.toml:39:10: Part 1 \"inner\": The leading and trailing edge cuts (5%, 96%) leave "
         "nothing of the root chord of 250"},
        {"sheeting = 1.5", "sheeting = 1.5\nsheeting_top = 2",
         "job.toml:38:16: \"part[0].sheeting_top\" and \"part[0].sheeting\" cannot both be given"},
        {"kind = \"shape\"", "kind = \"cone\"",
         "job.toml:56:8: \"part[1].kind\" must be \"panel\" or \"shape\", not \"cone\""},
        {"g_face = 650", "g_face = 100",
         "job.toml:57:10: Part 2: The G face at 100 must lie beyond the D face at 150"},
        {"d_face = 150", "d_face = 50",
         "job.toml:58:10: Part 2: The D face at 50 lies outside the block (100 to 700)"},
        {"[part.d]\nfile = \"d.dxf\"\n", "", "job.toml:55:1: missing table [d]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = partsText();
        const auto at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string_view(c.from).size(), c.to);
        EXPECT_EQ(errorOf([&] { parseJob(text, "job.toml", ""); }), c.error);
    }
}

// korvex-cli job --new: a starting job that reads, its profiles named for the operator to change.
TEST(JobFile, starting_jobs_read) {
    for (const char* kind : {"wing", "shape"}) {
        SCOPED_TRACE(kind);
        const Job job = parseJob(starterJobToml(kind), "job.toml", "");
        ASSERT_EQ(job.parts.size(), 1u);
        EXPECT_EQ(job.parts[0].kind.index(), std::string_view(kind) == "wing" ? 0u : 1u);
        EXPECT_TRUE(job == starterJob(kind));
    }
}

// The starting wing's profiles are NACA sections, and a job of sections plans wherever the job
// file lies: each section at its chord about its own leading edge, the open trailing edges with
// no kerf to close them too (the wire leaves across the edge, not through its corner).
TEST(JobFile, a_job_of_naca_sections_plans) {
    const struct {
        const char* root;
        const char* tip;
    } cases[] = {
        {"naca:2412", "naca:0010"},
        {"naca:2412:open", "naca:0010:open"},
        {"naca:4415:open", "naca:23015:open"},
        {"naca:23012", "naca:2412:open"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.root) + " " + c.tip);
        std::string text = starterJobToml("wing");
        text.replace(text.find("\"naca:2412\""), 11, "\"" + std::string(c.root) + "\"");
        text.replace(text.find("\"naca:0010\""), 11, "\"" + std::string(c.tip) + "\"");
        const Job job = parseJob(text, "/jobs/wing/job.toml", "/jobs/wing");
        ASSERT_EQ(panelOf(job).root.file, c.root);
        std::optional<JobPlan> plan;
        EXPECT_EQ(errorOf([&] { plan = planJob(job); }), "(no error)");
        if (!plan)
            continue;
        const PartPlan& part = plan->parts.at(0);
        const std::optional<ChordLine> root = chordLine(part.root().outline);
        ASSERT_TRUE(root);
        EXPECT_NEAR(distance(root->leadingEdge, {40, 40}), 0, 1e-9);
        EXPECT_NEAR(distance(root->trailingEdge, {240, 40}), 0, 1e-9);
        const std::string summary = jobSummaryText(job, *plan);
        EXPECT_NE(summary.find("  Root: " + std::string(c.root) +
                               " (NACA), chord 200 mm at position 600 mm\n"),
                  std::string::npos)
            << summary;
    }
}

class JobFileTest : public test::FolderTest {};

TEST_F(JobFileTest, written_jobs_read_back_whole) {
    Job full;
    full.setup.machine = path("machines/foam wire.toml");
    panelOf(full).root = {path("wing \"A\\B\".dxf"), "root outline", Point2{12.5, -3.25},
                          DrawingUnit::Inches};
    panelOf(full).tip = {"/elsewhere/tip.dat", "", Point2{1.0 / 3, 7}, DrawingUnit::Metres};
    panelOf(full).shape = {250.5, 180.25, 40.125, 2.5, 0.3, 10.75};
    panelOf(full).span = 400.5;
    panelOf(full).rootFace = 300.25;
    panelOf(full).side = sideFacing(Tower::D);
    panelOf(full).position = {30.1, 20.2};
    full.setup.gTower = 1234.5;
    full.setup.block = {290, 710, -1.5, 400.5, -40.25, 120.5};
    full.setup.speed = 1.0 / 3;
    full.setup.speedAt = SpeedFace::Faster;
    full.setup.tolerance = 0.02;
    full.setup.cornerDegrees = 25;
    full.setup.material = "EPS \"20\" \\ grey";
    full.setup.kerfA = 0.4;
    full.setup.kerfB = 1.2;

    Job above = full;
    above.setup.entryFrom = EntryFrom::Above;
    above.setup.safeHeight = 210.5;
    Job point = full;
    point.setup.entryFrom = EntryFrom::Point;
    point.setup.entryRoot = {300.5, 25.25};
    point.setup.entryTip = {-0.1, 1e-3};
    Job plain = full; // no layers, no near points, no material, the built-in machine
    plain.setup.machine = "grblhal";
    panelOf(plain).root = {path("root.dat"), "", std::nullopt};
    panelOf(plain).tip = {path("sub/tip.dat"), "", std::nullopt};
    plain.setup.material = "";
    plain.setup.safeHeight = 500;
    // Two panels, the second a builder's core, and a shape from a drawing's layer.
    Job several = above;
    PanelPart core = panelOf(several);
    core.side = Side::Both;
    core.rootFace = 650; // the left half 650 to 450, the right mirrored to 584.5 to 784.5
    core.span = 200;
    several.setup.block.gFace = 1000;
    core.sheetingTop = 1.5;
    core.sheetingBottom = 0.75;
    core.leCut = {100.0 / 3, true}; // every digit written back
    core.teCut = {12.5, false};
    core.slots = {{SlotSurface::Upper, 30, 35.5, 6, 4}, {SlotSurface::Lower, 60, 60, 3.5, 2}};
    ShapePart shape{{path("fuselage.dxf"), "CUT", Point2{10, 20}, DrawingUnit::Centimetres},
                    {path("fuselage d.dxf"), "", std::nullopt},
                    700.5,
                    290.25,
                    {-3, 4.5}};
    several.parts.push_back({"core \"B\"", core});
    several.parts.push_back({"fuselage", shape});
    Job sheetedEqually = several;
    std::get<PanelPart>(sheetedEqually.parts[1].kind).sheetingBottom = 1.5;
    Job sections = several;
    std::get<PanelPart>(sections.parts[1].kind).root.file = "naca:2412";
    std::get<PanelPart>(sections.parts[1].kind).tip.file = "NACA:23012:open";
    std::get<ShapePart>(sections.parts[2].kind).g.file = "naca:0012";
    const struct {
        const char* name;
        const Job& job;
    } cases[] = {{"entry from above", above},
                 {"entry from points", point},
                 {"plain", plain},
                 {"several parts", several},
                 {"sheeting the same on both sides", sheetedEqually},
                 {"NACA sections", sections}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir_.string();
        const std::string written = jobToml(c.job, folder);
        const Job back = parseJob(written, "job.toml", folder);
        EXPECT_TRUE(back == c.job) << "written:\n"
                                   << written << "read back:\n"
                                   << jobToml(back, folder);

        writeJobFile(path("written.toml"), c.job);
        EXPECT_TRUE(readJob(path("written.toml")) == c.job);
    }
}

} // namespace
} // namespace korvex

namespace korvex {
namespace {

// The example's plan is what its machine keeps: timing it again slows no step but the first and
// the last, whose ramps from and to rest it counts once more. The summary ends with what the
// slow-downs add, the step they slow most and its part, as the plan's own figures give them.
TEST(JobKeptTimes, the_example_plans_what_its_machine_keeps) {
    const Job job = readJob(KORVEX_EXAMPLES "/wing_panel.toml");
    const JobPlan plan = planJob(job);
    TVertexArray again = plan.toolpath;
    const SlowDowns s = keepTimes(again, plan.machine);
    EXPECT_EQ(s.slowed, 2u);
    for (std::size_t i = 2; i + 1 < again.size(); ++i)
        ASSERT_EQ(again[i].T, plan.toolpath[i].T) << i;

    const SlowDowns& d = plan.slowDowns;
    ASSERT_GT(d.slowed, 2u);
    const std::string summary = jobSummaryText(job, plan);
    const std::string last = summary.substr(summary.rfind('\n') + 1);
    const double designed = plan.totalTime - d.added;
    EXPECT_TRUE(last.starts_with(
        "Machine slow-downs: " + integerText(static_cast<std::int64_t>(d.slowed)) + " steps, +" +
        fixedText(d.added, 1) + " s (" + fixedText(100 * d.added / designed, 1) +
        " %); the largest at step " + integerText(static_cast<std::int64_t>(d.worstStep)) +
        " (Part 1), " + fixedText(d.worstFactor, 2) + " times as long, its kerf "))
        << last;
    // The kerf a + b / v at the slowed speed: b (f - 1) / v wider at the root's speed.
    const double wider = job.setup.kerfB * (d.worstFactor - 1) / plan.parts[0].root().speed;
    EXPECT_NE(last.find(fixedText(wider, 3) + " mm wider at the root"), std::string::npos) << last;
}

TEST(JobSides, a_block_that_holds_one_side_at_a_time) {
    struct Case {
        const char* name;
        Side side;
        double gFace; // of the block, from 0
        bool oneSide;
    };
    // The panel's left half runs from its root at 600 to its tip at 0; the right half, mirrored
    // about the middle of the towers at 1175, from 575 to 1175.
    const Case cases[] = {
        {"both halves, a block for the left", Side::Both, 600, true},
        {"both halves, the right half's tip outside", Side::Both, 1100, true},
        {"both halves in one block", Side::Both, 1175, false},
        {"the left half alone", Side::Left, 600, false},
        {"the right half alone", Side::Right, 600, false},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = defaultJob();
        std::get<PanelPart>(job.parts[0].kind).side = c.side;
        job.setup.block.gFace = c.gFace;
        EXPECT_EQ(blockHoldsOneSide(job), c.oneSide);
    }
}

TEST(JobHeader, describes_the_speed_the_material_and_the_side) {
    struct Case {
        const char* name;
        std::function<void(Job&)> change;
        Side side;
        GcodeOptions expected;
    };
    const auto shapes = [](Job& job) { job.parts = {JobPart{"", defaultShape()}}; };
    const std::vector<Case> cases = {
        {"a panel at its root",
         [](Job&) {},
         Side::Both,
         {.speed = "3 mm/s at the root face",
          .material = "EPS 20 kg/m3, kerf 0.4 + 1.2 / speed: 0.8 mm at 3 mm/s"}},
        {"the left side at the tip",
         [](Job& job) { job.setup.speedAt = SpeedFace::Tip; },
         Side::Left,
         {.side = "left",
          .speed = "3 mm/s at the tip face",
          .material = "EPS 20 kg/m3, kerf 0.4 + 1.2 / speed: 0.8 mm at 3 mm/s"}},
        {"shapes by their faces",
         [&](Job& job) {
             shapes(job);
             job.setup.speedAt = SpeedFace::Tip;
         },
         Side::Right,
         {.side = "right",
          .speed = "3 mm/s at the D face",
          .material = "EPS 20 kg/m3, kerf 0.4 + 1.2 / speed: 0.8 mm at 3 mm/s"}},
        {"at the faster face, a kerf of its own",
         [](Job& job) {
             job.setup.speedAt = SpeedFace::Faster;
             job.setup.material.clear();
             job.setup.kerfB = 0;
         },
         Side::Both,
         {.speed = "3 mm/s at whichever face moves farther", .material = "not named, kerf 0.4 mm"}},
        {"a calibration's strips, each at its speed",
         [](Job& job) {
             job.parts.clear();
             job.calibration = CalibrationCut{};
         },
         Side::Both,
         {.speed = "strip by strip, 1, 1.5, 2, 3, 4, 6 mm/s",
          .material = "EPS 20 kg/m3, kerf 0.4 + 1.2 / speed"}},
    };
    ASSERT_FALSE(cases.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = defaultJob();
        job.setup.speed = 3;
        job.setup.material = "EPS 20 kg/m3";
        job.setup.kerfA = 0.4;
        job.setup.kerfB = 1.2;
        c.change(job);
        GcodeOptions options{.source = "kept.toml", .date = "2027-01-04"};
        describeJob(options, job, c.side);
        EXPECT_EQ(options.source, "kept.toml");
        EXPECT_EQ(options.date, "2027-01-04");
        EXPECT_EQ(options.side, c.expected.side);
        EXPECT_EQ(options.speed, c.expected.speed);
        EXPECT_EQ(options.material, c.expected.material);
    }
}

} // namespace
} // namespace korvex
