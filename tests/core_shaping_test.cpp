// Wing cores: sheeting, chord trims and spar slots on a real airfoil at root and washed-out tip,
// the shaped root and tip paired, and the overlap of two outlines.
#include "files/airfoil_file.h"
#include "geometry/chord.h"
#include "geometry/chord_trim.h"
#include "geometry/outline_overlap.h"
#include "geometry/pairing.h"
#include "geometry/placement.h"
#include "geometry/segment.h"
#include "geometry/sheeting.h"
#include "geometry/spar_slot.h"
#include "model/number_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace korvex {
namespace {

using test::errorOf;
using Points = std::vector<Point2>;

const PanelShape kPanel{200, 140, 30, 3, 0.25, 8};

Profile airfoilTable() {
    return withLeadingEdge(readAirfoil(KORVEX_EXAMPLES "/root_naca2412.dat").profile);
}

Profile root() {
    return placedRoot(airfoilTable(), kPanel);
}

// Smaller, swept, raised and turned 3 degrees nose-down.
Profile tip() {
    return placedTip(airfoilTable(), kPanel);
}

// The outline's points without a repeated closing point: an open table is closed by the wire
// from its last point to its first, so both read as one ring.
Points ringOf(const Profile& p) {
    Points ring = p.path.points;
    if (ring.size() > 1 && ring.front() == ring.back())
        ring.pop_back();
    return ring;
}

double distanceToPolyline(Point2 p, const Points& line) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
        best = std::min(best, distanceToSegment(p, line[i], line[i + 1]));
    return best;
}

double distanceToRing(Point2 p, Points ring) {
    ring.push_back(ring.front());
    return distanceToPolyline(p, ring);
}

bool insideRing(Point2 p, const Points& ring) {
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point2 a = ring[i], b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

double signedArea(const Points& ring) {
    double sum = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point2 a = ring[i], b = ring[(i + 1) % ring.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

// A point in the chord's frame: x along the chord from its leading edge, y across it towards
// the upper surface.
struct Frame {
    Point2 le, along;
    double length;
    explicit Frame(const ChordLine& c)
        : le(c.leadingEdge), length(distance(c.leadingEdge, c.trailingEdge)) {
        along = {(c.trailingEdge.x - le.x) / length, (c.trailingEdge.y - le.y) / length};
    }
    Point2 operator()(Point2 p) const {
        const double dx = p.x - le.x, dy = p.y - le.y;
        return {dx * along.x + dy * along.y, -dx * along.y + dy * along.x};
    }
};

// The airfoil's upper surface (trailing to leading edge) and lower (leading edge to its end).
Points upperOf(const Profile& airfoil) {
    const auto& p = airfoil.path.points;
    return Points(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(*airfoil.leadingEdge) + 1);
}
Points lowerOf(const Profile& airfoil) {
    const auto& p = airfoil.path.points;
    return Points(p.begin() + static_cast<std::ptrdiff_t>(*airfoil.leadingEdge), p.end());
}

// Where the line across the chord at `along` crosses the outline: lowest and highest `up`.
std::pair<double, double> crossings(const Profile& outline, const Frame& frame, double along) {
    Points ring = ringOf(outline);
    double low = INFINITY, high = -INFINITY;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point2 a = frame(ring[i]), b = frame(ring[(i + 1) % ring.size()]);
        if ((a.x - along) * (b.x - along) > 0 || a.x == b.x)
            continue;
        const double up = a.y + (b.y - a.y) * (along - a.x) / (b.x - a.x);
        low = std::min(low, up);
        high = std::max(high, up);
    }
    return {low, high};
}

// What every shaped core promises: closed, counter-clockwise, its edges set, no two neighbours
// at one place, starting at the point farthest along the chord.
void expectCoreConventions(const Profile& core, const Frame& frame) {
    ASSERT_TRUE(core.path.closed);
    ASSERT_GE(core.path.points.size(), 4u);
    EXPECT_EQ(core.path.points.front(), core.path.points.back());
    EXPECT_EQ(core.trailingEdge, std::optional<std::size_t>(0));
    ASSERT_TRUE(core.leadingEdge);
    EXPECT_LT(*core.leadingEdge, core.path.points.size() - 1);
    EXPECT_GT(signedArea(ringOf(core)), 0);
    double farthest = -INFINITY;
    for (std::size_t i = 1; i < core.path.points.size(); ++i) {
        EXPECT_GE(distance(core.path.points[i - 1], core.path.points[i]), 1e-6) << i;
        farthest = std::max(farthest, frame(core.path.points[i]).x);
    }
    EXPECT_NEAR(frame(core.path.points.front()).x, farthest, 1e-4);
}

// ---------------------------------------------------------------- sheeting

TEST(SheetedCore, keeps_each_skin_thickness_from_its_surface) {
    const struct {
        const char* name;
        Profile airfoil;
        double top, bottom;
    } table[] = {
        {"root_even", root(), 1.5, 1.5},
        {"root_thicker_top", root(), 2.5, 0.8},
        {"root_bottom_only", root(), 0, 1},
        {"root_thin_skin_keeps_the_blunt_edge", root(), 0.1, 0.1},
        {"washed_out_tip_even", tip(), 1.5, 1.5},
        {"washed_out_tip_thicker_bottom", tip(), 0.6, 2.5},
    };
    ASSERT_GT(std::size(table), 0u);
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        const Profile core = sheetedCore(c.airfoil, c.top, c.bottom);
        const Frame frame(*chordLine(c.airfoil));
        expectCoreConventions(core, frame);
        const Points outline = ringOf(c.airfoil);
        const Points upper = upperOf(c.airfoil), lower = lowerOf(c.airfoil);
        for (const Point2& p : core.path.points) {
            EXPECT_TRUE(insideRing(p, outline) || distanceToRing(p, outline) < 1e-5);
            EXPECT_GE(distanceToPolyline(p, upper), c.top - 0.01);
            EXPECT_GE(distanceToPolyline(p, lower), c.bottom - 0.01);
        }
        // Over the thick middle of the chord the core's upper run is the top skin's depth below
        // the surface, its lower run the bottom skin's.
        const std::size_t le = *core.leadingEdge;
        std::size_t sampled[2] = {0, 0};
        for (std::size_t i = 0; i < core.path.points.size(); ++i) {
            const Point2 p = core.path.points[i];
            const double along = frame(p).x / frame.length;
            if (along < 0.2 || along > 0.7)
                continue;
            const bool onUpper = i <= le;
            ++sampled[onUpper ? 0 : 1];
            EXPECT_NEAR(distanceToRing(p, outline), onUpper ? c.top : c.bottom, 0.01)
                << (onUpper ? "upper " : "lower ") << i;
        }
        EXPECT_GT(sampled[0], 10u);
        EXPECT_GT(sampled[1], 10u);
        // The leading edge is the point farthest from the trailing edge.
        EXPECT_EQ(*core.leadingEdge, farthestFromTrailingEdge(core.path));
    }
}

// Where the airfoil is thinner than both skins the core stops: its trailing edge lies where the
// thickness is top + bottom, and with a skin thinner than half the table's parted edge the core
// keeps that blunt edge and starts at its upper corner.
TEST(SheetedCore, ends_where_the_airfoil_is_thinner_than_both_skins) {
    const Profile airfoil = root();
    const Frame frame(*chordLine(airfoil));
    const Profile core = sheetedCore(airfoil, 1.5, 1.5);
    const double end = frame(core.path.points.front()).x;
    const auto [low, high] = crossings(airfoil, frame, end);
    EXPECT_NEAR(high - low, 3.0, 0.05);
    EXPECT_LT(end, 195);

    const Profile thin = sheetedCore(airfoil, 0.1, 0.1);
    const Point2 start = frame(thin.path.points.front());
    const Point2 next = frame(thin.path.points.back() == thin.path.points.front()
                                  ? thin.path.points[thin.path.points.size() - 2]
                                  : thin.path.points.back());
    EXPECT_NEAR(start.x, 200, 1e-4);
    EXPECT_NEAR(next.x, 200, 1e-4); // the edge's lower corner, reached last
    EXPECT_GT(start.y, next.y);
}

TEST(SheetedCore, no_skin_leaves_the_airfoil_as_it_is) {
    const Profile airfoil = tip();
    const Profile core = sheetedCore(airfoil, 0, 0);
    EXPECT_EQ(core.path.points, airfoil.path.points);
    EXPECT_EQ(core.path.closed, airfoil.path.closed);
    EXPECT_EQ(core.leadingEdge, airfoil.leadingEdge);
}

// ---------------------------------------------------------------- trims

TEST(TrimmedAcrossChord, cuts_straight_across_at_both_ends) {
    const struct {
        const char* name;
        Profile outline;
        ChordLine chord;
        double fromLe, fromTe;
    } table[] = {
        {"root_airfoil", root(), *chordLine(root()), 10, 20},
        {"sheeted_root", sheetedCore(root(), 1.5, 1.5), *chordLine(root()), 8, 30},
        {"sheeted_washed_out_tip", sheetedCore(tip(), 1, 2), *chordLine(tip()), 6, 25},
        {"leading_edge_only", root(), *chordLine(root()), 12, 0},
        {"trailing_edge_only", tip(), *chordLine(tip()), 0, 15},
    };
    ASSERT_GT(std::size(table), 0u);
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        const Profile core = trimmedAcrossChord(c.outline, c.chord, c.fromLe, c.fromTe);
        const Frame frame(c.chord);
        expectCoreConventions(core, frame);
        const double from = c.fromLe, to = frame.length - c.fromTe;
        // An uncut end keeps the outline's own, which may reach a little past the chord line's
        // end (a table's parted trailing edge across a chord not quite square to it).
        for (const Point2& p : core.path.points) {
            if (c.fromLe > 0) {
                EXPECT_GE(frame(p).x, from - 1e-5);
            }
            if (c.fromTe > 0) {
                EXPECT_LE(frame(p).x, to + 1e-5);
            }
        }
        // Each cut runs straight across the whole thickness the outline had there.
        for (const double cut : {c.fromLe > 0 ? from : NAN, c.fromTe > 0 ? to : NAN}) {
            if (std::isnan(cut))
                continue;
            SCOPED_TRACE(cut);
            double low = INFINITY, high = -INFINITY;
            for (const Point2& p : core.path.points)
                if (std::abs(frame(p).x - cut) < 1e-5) {
                    low = std::min(low, frame(p).y);
                    high = std::max(high, frame(p).y);
                }
            const auto [outLow, outHigh] = crossings(c.outline, frame, cut);
            EXPECT_NEAR(low, outLow, 1e-4);
            EXPECT_NEAR(high, outHigh, 1e-4);
            if (cut == to) {
                // Starts at the cut's upper corner.
                EXPECT_NEAR(frame(core.path.points.front()).y, high, 1e-5);
            } else {
                // Its leading edge is the middle of the cut.
                const Point2 le = frame(core.path.points[*core.leadingEdge]);
                EXPECT_NEAR(le.x, cut, 1e-5);
                EXPECT_NEAR(le.y, (low + high) / 2, 1e-5);
            }
        }
    }
}

// ---------------------------------------------------------------- slots

TEST(WithSparSlot, cuts_a_slot_of_its_width_and_depth) {
    const Profile sheeted = sheetedCore(root(), 1.5, 1.5);
    const struct {
        const char* name;
        Profile outline;
        ChordLine chord;
        Surface surface;
        double at, width, depth;
    } table[] = {
        {"root_upper", root(), *chordLine(root()), Surface::Upper, 60, 6, 5},
        {"root_lower", root(), *chordLine(root()), Surface::Lower, 60, 6, 5},
        {"tip_upper", tip(), *chordLine(tip()), Surface::Upper, 42, 4, 3},
        {"tip_lower", tip(), *chordLine(tip()), Surface::Lower, 100, 3, 2},
        {"sheeted_trimmed_root_upper", trimmedAcrossChord(sheeted, *chordLine(root()), 8, 30),
         *chordLine(root()), Surface::Upper, 120, 8, 4},
        {"sheeted_tip_lower_on_the_curved_rear", sheetedCore(tip(), 1, 1), *chordLine(tip()),
         Surface::Lower, 90, 10, 2},
    };
    ASSERT_GT(std::size(table), 0u);
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        const Profile core = withSparSlot(c.outline, c.chord, c.surface, c.at, c.width, c.depth);
        const Frame frame(c.chord);
        expectCoreConventions(core, frame);
        const auto [low, high] = crossings(c.outline, frame, c.at);
        const bool upper = c.surface == Surface::Upper;
        const double floor = upper ? high - c.depth : low + c.depth;
        const Points outline = ringOf(c.outline);
        // The new points are the floor's two corners; each wall also ends on the surface.
        Points floorCorners, wallTops;
        for (const Point2& p : ringOf(core)) {
            if (distanceToRing(p, outline) < 1e-5) {
                const bool slotSide = upper ? frame(p).y > floor : frame(p).y < floor;
                if (slotSide && std::abs(frame(p).x - c.at) <= c.width / 2 + 1e-5)
                    wallTops.push_back(frame(p));
            } else {
                floorCorners.push_back(frame(p));
            }
        }
        ASSERT_EQ(floorCorners.size(), 2u);
        ASSERT_EQ(wallTops.size(), 2u);
        for (const Point2& p : floorCorners)
            EXPECT_NEAR(p.y, floor, 1e-5);
        EXPECT_NEAR(std::abs(floorCorners[1].x - floorCorners[0].x), c.width, 1e-5);
        EXPECT_NEAR(std::abs(wallTops[1].x - wallTops[0].x), c.width, 1e-5);
        for (const Point2& top : wallTops)
            EXPECT_TRUE(std::abs(top.x - floorCorners[0].x) < 1e-5 ||
                        std::abs(top.x - floorCorners[1].x) < 1e-5);
        // The slot took exactly the foam between its walls above (below) the floor.
        const double removed = signedArea(ringOf(c.outline)) * (signedArea(outline) < 0 ? -1 : 1) -
                               signedArea(ringOf(core));
        EXPECT_GT(removed, c.width * c.depth * 0.9);
        EXPECT_LT(removed, c.width * c.depth * 1.1);
        // The leading edge stays where the outline had it.
        EXPECT_LT(distance(core.path.points[*core.leadingEdge],
                           c.outline.path.points[*c.outline.leadingEdge]),
                  1e-5);
    }
}

// ---------------------------------------------------------------- root and tip together

Profile shapedCore(const Profile& airfoil) {
    const ChordLine chord = *chordLine(airfoil);
    const double length = distance(chord.leadingEdge, chord.trailingEdge);
    Profile core = sheetedCore(airfoil, 1.5, 1.5);
    core = trimmedAcrossChord(core, chord, 6, 0.15 * length);
    core = withSparSlot(core, chord, Surface::Upper, 0.3 * length, 6, 4);
    core = withSparSlot(core, chord, Surface::Lower, 0.3 * length, 6, 4);
    return core;
}

// Sheeting, both trims and two slots: the root and the washed-out tip have the same corners in
// the same order, so they pair piece for piece: the trailing edge cut's two corners, four of
// each slot, the leading edge cut's two and its middle.
TEST(ShapedCores, root_and_tip_pair_feature_for_feature) {
    const Profile g = shapedCore(root());
    const Profile d = shapedCore(tip());
    PairedProfiles paired;
    ASSERT_EQ(errorOf([&] { paired = pairProfiles(g, d, {}); }), "(no error)");
    EXPECT_EQ(paired.pieces, 13u);
    ASSERT_EQ(paired.keys.size(), 14u);
    // Each key point of one face arrives with the other's like point: the slots' corners lie
    // at like places along their chords.
    const Frame fg(*chordLine(root())), fd(*chordLine(tip()));
    for (std::size_t k : paired.keys) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(fg(paired.g[k]).x / fg.length, fd(paired.d[k]).x / fd.length, 0.02);
    }
}

// ---------------------------------------------------------------- errors

TEST(CoreShaping, reports_errors) {
    const Profile foil = root();
    const ChordLine chord = *chordLine(foil);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A U open towards the trailing edge: cut behind its bend it falls into two prongs.
    const Profile u{{{{0, -30},
                      {100, -30},
                      {100, -10},
                      {20, -10},
                      {20, 10},
                      {100, 10},
                      {100, 30},
                      {0, 30},
                      {0, -30}},
                     true},
                    {},
                    {}};
    const ChordLine uChord{{0, 0}, {100, 0}};
    const struct {
        const char* name;
        std::function<void()> run;
        std::string message;
    } table[] = {
        {"negative_top", [&] { sheetedCore(foil, -1, 1); },
         "The top sheeting cannot be negative, not -1"},
        {"nan_bottom", [&] { sheetedCore(foil, 1, nan); },
         "The bottom sheeting cannot be negative, not " + numberText(nan)},
        {"infinite_top", [&] { sheetedCore(foil, inf, 1); },
         "The top sheeting must be finite, not " + numberText(inf)},
        {"sheeting_thicker_than_the_airfoil", [&] { sheetedCore(foil, 13, 13); },
         "Sheeting of 13 mm top and 13 mm bottom leaves no core"},
        {"sheeting_no_airfoil", [&] { sheetedCore(u, 1, 1); },
         "Only an airfoil with its leading and trailing edge known can be sheeted"},
        {"negative_trim", [&] { trimmedAcrossChord(foil, chord, -2, 0); },
         "The leading edge trim cannot be negative, not -2"},
        {"infinite_trim", [&] { trimmedAcrossChord(foil, chord, 0, inf); },
         "The trailing edge trim must be finite, not " + numberText(inf)},
        {"trims_meet", [&] { trimmedAcrossChord(foil, chord, 130, 80); },
         "The leading edge trim of 130 mm and the trailing edge trim of 80 mm meet on a chord "
         "of 200 mm"},
        {"trim_parts_the_outline", [&] { trimmedAcrossChord(u, uChord, 50, 0); },
         "The trims cut the outline into several pieces"},
        {"slot_of_no_width", [&] { withSparSlot(foil, chord, Surface::Upper, 60, 0, 5); },
         "The spar slot's width must be above 0, not 0"},
        {"slot_of_negative_depth", [&] { withSparSlot(foil, chord, Surface::Lower, 60, 5, -1); },
         "The spar slot's depth must be above 0, not -1"},
        {"slot_past_the_trailing_edge",
         [&] { withSparSlot(foil, chord, Surface::Upper, 198, 6, 1); },
         "The spar slot from 195 to 201 mm along the chord is not within the outline"},
        {"slot_through_the_airfoil", [&] { withSparSlot(foil, chord, Surface::Upper, 60, 6, 30); },
         "The spar slot of 30 mm depth reaches the other side of the outline"},
        {"slot_into_the_lower_surface_near_the_thin_end",
         [&] { withSparSlot(foil, chord, Surface::Lower, 170, 30, 6); },
         "The spar slot of 6 mm depth reaches the other side of the outline"},
        {"overlap_of_a_point_at_infinity",
         [&] {
             overlapArea({{0, 0}, {inf, 0}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}});
         },
         "The outline is too large to compare"},
    };
    ASSERT_GT(std::size(table), 0u);
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.run), c.message);
    }
}

// ---------------------------------------------------------------- overlap

Points square(double x, double y, double side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

TEST(OverlapArea, measures_what_two_outlines_share) {
    Points clockwise = square(5, 5, 10);
    std::reverse(clockwise.begin(), clockwise.end());
    Points closedSquare = square(0, 0, 10);
    closedSquare.push_back(closedSquare.front());
    const struct {
        const char* name;
        Points a, b;
        double area;
    } table[] = {
        {"quarter_overlap", square(0, 0, 10), square(5, 5, 10), 25},
        {"either_way_round_and_closed", closedSquare, clockwise, 25},
        {"one_inside_the_other", square(0, 0, 10), square(2, 3, 2), 4},
        {"apart", square(0, 0, 10), square(20, 0, 10), 0},
        {"touching_along_an_edge", square(0, 0, 10), square(10, 2, 10), 0},
        {"touching_at_a_corner", square(0, 0, 10), square(10, 10, 10), 0},
        {"strip_of_a_micrometre", square(0, 0, 10), square(9.999, 0, 10), 0.01},
        {"too_few_points", square(0, 0, 10), {{1, 1}, {2, 2}}, 0},
    };
    ASSERT_GT(std::size(table), 0u);
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(overlapArea(c.a, c.b), c.area, 1e-9);
        EXPECT_NEAR(overlapArea(c.b, c.a), c.area, 1e-9);
    }
}

} // namespace
} // namespace korvex
