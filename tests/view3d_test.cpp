// The 3D view: the camera's standard views, the scene of a toolpath and of a job, the ribbon's
// thinning, the wire at a time, and pictures drawn with depth order and fading.
#include "job/job_file.h"
#include "job/job_plan.h"
#include "job/job_scene.h"
#include "view/camera.h"
#include "view/draw3d.h"
#include "view/scene3d.h"
#include "view/stroke_letters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

namespace korvex {
namespace {

Box3 boxOf(Point3 a, Point3 b) {
    Box3 box;
    box.take(a);
    box.take(b);
    return box;
}

// On a mismatch the picture is kept for a person to look at, as a PPM beside the other
// temporary files of the test run.
std::string keepPicture(const Raster& r, const std::string& name) {
    const std::string path = ::testing::TempDir() + name + ".actual.ppm";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return "(could not write " + path + ")";
    const std::string header =
        "P6\n" + std::to_string(r.width()) + " " + std::to_string(r.height()) + "\n255\n";
    std::fwrite(header.data(), 1, header.size(), f);
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            const Colour c = r.pixel(x, y);
            const unsigned char rgbBytes[3] = {static_cast<unsigned char>(c >> 16),
                                               static_cast<unsigned char>(c >> 8),
                                               static_cast<unsigned char>(c)};
            std::fwrite(rgbBytes, 1, 3, f);
        }
    std::fclose(f);
    return "actual picture: " + path;
}

// A box 100 wide (x), 50 high (y), 1000 long (z), on a picture of 200 x 100: the area inside the
// margin is 184 x 84.
TEST(Camera, standard_views_project_hand_computed_points) {
    const Box3 box = boxOf({0, 0, 0}, {100, 50, 1000});
    struct Case {
        const char* name;
        StandardView view;
        Point3 p;
        double x, y, depth;
    };
    // front: scale min(184/100, 84/50) = 1.68 about the pixel (100, 50), x right, y up, G (high
    // z) nearest. side and top: the 1000 along the wire fills 184 pixels (0.184 a unit), G left.
    const Case cases[] = {
        {"front G corner", StandardView::Front, {0, 0, 1000}, 16, 92, 0},
        {"front D corner", StandardView::Front, {100, 50, 0}, 184, 8, 1},
        {"front inside", StandardView::Front, {25, 40, 300}, 58, 24.8, 0.7},
        {"side G low front", StandardView::Side, {0, 0, 1000}, 8, 54.6, 1},
        {"side D high back", StandardView::Side, {100, 50, 0}, 192, 45.4, 0},
        {"top G front low", StandardView::Top, {0, 0, 1000}, 8, 40.8, 1},
        {"top D back high", StandardView::Top, {100, 50, 0}, 192, 59.2, 0},
        {"top centre", StandardView::Top, {50, 25, 500}, 100, 50, 0.5},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenPoint s = project(standardView(c.view), box, 200, 100, c.p);
        EXPECT_NEAR(s.x, c.x, 1e-9);
        EXPECT_NEAR(s.y, c.y, 1e-9);
        EXPECT_NEAR(s.depth, c.depth, 1e-9);
    }
}

// Seen from its nearest corner, a cube's nearest and farthest corners fall on its centre, and
// the three edges from the nearest corner are equally long on the picture.
TEST(Camera, iso_view_sees_a_cube_along_its_diagonal) {
    const Box3 cube = boxOf({0, 0, 0}, {100, 100, 100});
    const Projector p(standardView(StandardView::Iso), cube, 300, 300);
    const ScreenPoint near = p.project({100, 100, 100});
    const ScreenPoint far = p.project({0, 0, 0});
    EXPECT_NEAR(near.x, 150, 1e-9);
    EXPECT_NEAR(near.y, 150, 1e-9);
    EXPECT_NEAR(near.depth, 0, 1e-9);
    EXPECT_NEAR(far.x, 150, 1e-9);
    EXPECT_NEAR(far.depth, 1, 1e-9);
    const Point3 ends[] = {{0, 100, 100}, {100, 0, 100}, {100, 100, 0}};
    for (const Point3& e : ends) {
        const ScreenPoint s = p.project(e);
        EXPECT_NEAR(std::hypot(s.x - near.x, s.y - near.y), 100 * p.scale() * std::sqrt(2.0 / 3),
                    1e-9);
    }
    // The top corner of high x and low z stands above the centre, as y is up.
    EXPECT_LT(p.project({0, 100, 0}).y, 150);
}

// The front view draws both tower paths with one mapping, as the 2D drawing does without
// XDOffset and YDOffset: the G and D ends of a wire at the same x and y meet on one pixel, x
// grows to the right and y upwards, and the scale is the same across and up.
TEST(Camera, front_view_of_a_cut_is_the_drawing_geometry) {
    const TVertexArray toolpath{{0, 10, 20, 10, 20}, {1, 110, 20, 30, 25}, {1, 60, 70, 50, 40}};
    const Scene3 scene = toolpathScene(toolpath, 1175);
    const Projector p(standardView(StandardView::Front), scene.box, 1041, 705);
    struct Case {
        const char* name;
        double x, y;
    };
    const Case cases[] = {{"start", 10, 20}, {"corner", 110, 20}, {"top", 60, 70}, {"d", 30, 25}};
    const ScreenPoint origin = p.project({0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenPoint g = p.project({c.x, c.y, 1175});
        const ScreenPoint d = p.project({c.x, c.y, 0});
        EXPECT_NEAR(g.x, d.x, 1e-9);
        EXPECT_NEAR(g.y, d.y, 1e-9);
        EXPECT_NEAR(g.x - origin.x, c.x * p.scale(), 1e-9);
        EXPECT_NEAR(origin.y - g.y, c.y * p.scale(), 1e-9);
        EXPECT_LT(g.depth, d.depth) << "G is the near tower";
    }
}

TEST(Camera, view_names) {
    EXPECT_EQ(standardViewNamed("front"), StandardView::Front);
    EXPECT_EQ(standardViewNamed("top"), StandardView::Top);
    EXPECT_EQ(standardViewNamed("side"), StandardView::Side);
    EXPECT_EQ(standardViewNamed("iso"), StandardView::Iso);
    EXPECT_EQ(standardViewNamed("Front"), std::nullopt);
    EXPECT_EQ(standardViewNamed(""), std::nullopt);
}

// The mouse's camera moves: what lies under the pointer stays there while zooming, in either
// projection and whatever the pan and zoom already were; a drag turns the scene as a hand would.
TEST(Camera, zoom_about_a_pixel_keeps_what_lies_under_it) {
    const Box3 box = boxOf({0, 0, 0}, {100, 50, 1000});
    const Point3 p{80, 10, 900};
    for (const Projection projection : {Projection::Orthographic, Projection::Perspective}) {
        SCOPED_TRACE(projection == Projection::Orthographic ? "orthographic" : "perspective");
        Camera camera = standardView(StandardView::Iso);
        camera.projection = projection;
        camera.panX = 13;
        camera.panY = -7;
        camera.zoom = 1.5;
        const Point3 q{0, 50, 0};
        const ScreenPoint before = project(camera, box, 300, 200, p);
        const ScreenPoint qBefore = project(camera, box, 300, 200, q);
        zoomAbout(camera, 2.5, before.x, before.y, 300, 200);
        EXPECT_DOUBLE_EQ(camera.zoom, 3.75);
        const ScreenPoint after = project(camera, box, 300, 200, p);
        EXPECT_NEAR(after.x, before.x, 1e-9);
        EXPECT_NEAR(after.y, before.y, 1e-9);
        // Any other point moves away from it by the factor.
        const ScreenPoint qAfter = project(camera, box, 300, 200, q);
        EXPECT_NEAR(qAfter.x - after.x, 2.5 * (qBefore.x - before.x), 1e-9);
        EXPECT_NEAR(qAfter.y - after.y, 2.5 * (qBefore.y - before.y), 1e-9);
    }
}

TEST(Camera, zoom_stops_at_its_bounds_and_ignores_no_factor) {
    Camera camera;
    zoomAbout(camera, 1e6, 10, 10, 100, 100);
    EXPECT_EQ(camera.zoom, kMaxZoom);
    const Camera atMax = camera;
    zoomAbout(camera, 2, 90, 30, 100, 100);
    EXPECT_EQ(camera.zoom, kMaxZoom);
    EXPECT_EQ(camera.panX, atMax.panX) << "a zoom that cannot grow does not move the picture";
    zoomAbout(camera, 1e-9, 50, 50, 100, 100);
    EXPECT_EQ(camera.zoom, kMinZoom);
    for (const double bad : {0.0, -2.0, std::nan(""), HUGE_VAL}) {
        Camera c = camera;
        zoomAbout(c, bad, 5, 5, 100, 100);
        EXPECT_EQ(c.zoom, kMinZoom);
        EXPECT_EQ(c.panX, camera.panX);
    }
    EXPECT_EQ(fitted(camera).zoom, 1);
    EXPECT_EQ(fitted(camera).panX, 0);
    EXPECT_EQ(fitted(camera).panY, 0);
}

TEST(Camera, drag_turns_the_scene_as_held_in_the_hand) {
    const Box3 box = boxOf({0, 0, 0}, {100, 100, 100});
    Camera camera = standardView(StandardView::Front);
    // Front view: a drag to the right brings the scene's right side (high x) toward the eye and
    // its G face (high z, nearest) to the right.
    const double nearBefore = project(camera, box, 200, 200, {50, 50, 100}).x;
    orbit(camera, 20, 0);
    EXPECT_DOUBLE_EQ(camera.azimuth, -10);
    EXPECT_GT(project(camera, box, 200, 200, {50, 50, 100}).x, nearBefore);
    // A drag down tilts the top toward the eye: the top face's near edge rises in the picture
    // less than its far edge, so the top shows.
    orbit(camera, 0, 40);
    EXPECT_DOUBLE_EQ(camera.elevation, 20);
    EXPECT_LT(project(camera, box, 200, 200, {50, 100, 0}).y,
              project(camera, box, 200, 200, {50, 100, 100}).y);
    // Elevation stops straight up or down; azimuth wraps into (-180, 180].
    orbit(camera, 0, 1000);
    EXPECT_EQ(camera.elevation, 90);
    orbit(camera, 0, -5000);
    EXPECT_EQ(camera.elevation, -90);
    camera.azimuth = 170;
    orbit(camera, -40, 0);
    EXPECT_DOUBLE_EQ(camera.azimuth, -170);
    orbit(camera, 20, 0);
    EXPECT_DOUBLE_EQ(camera.azimuth, 180);
    Camera panned;
    panBy(panned, 3, -4);
    panBy(panned, 1, 1);
    EXPECT_EQ(panned.panX, 4);
    EXPECT_EQ(panned.panY, -3);
}

TEST(Scene3d, ribbon_thins_to_a_few_hundred_wires_spread_evenly) {
    struct Case {
        std::size_t steps;
        std::size_t wires;
    };
    const Case cases[] = {{0, 0},     {1, 1},      {10, 10},      {400, 400},
                          {401, 400}, {1000, 400}, {100000, 400}, {1000000, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        const std::vector<std::size_t> s = ribbonSteps(c.steps);
        ASSERT_EQ(s.size(), c.wires);
        if (s.empty())
            continue;
        EXPECT_EQ(s.front(), 0u);
        EXPECT_EQ(s.back(), c.steps - 1);
        std::size_t least = c.steps, most = 0;
        for (std::size_t j = 1; j < s.size(); ++j) {
            ASSERT_GT(s[j], s[j - 1]);
            least = std::min(least, s[j] - s[j - 1]);
            most = std::max(most, s[j] - s[j - 1]);
        }
        if (s.size() > 1) {
            EXPECT_LE(most - least, 1u);
        }
    }
}

std::size_t countLayer(const Scene3& scene, SceneLayer layer) {
    std::size_t n = 0;
    for (const Polyline3& line : scene.polylines)
        n += line.layer == layer;
    return n;
}

TEST(Scene3d, toolpath_scene_has_both_paths_the_ribbon_and_the_planes) {
    struct Case {
        std::size_t steps;
        std::size_t wires;
    };
    const Case cases[] = {{10, 10}, {1000, 400}, {100000, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        TVertexArray t(c.steps);
        for (std::size_t i = 0; i < c.steps; ++i)
            t[i] = {0.1, static_cast<double>(i % 97), 5, 2 * static_cast<double>(i % 89), 7};
        const Scene3 scene = toolpathScene(t, 900);
        EXPECT_EQ(countLayer(scene, SceneLayer::Ribbon), c.wires);
        EXPECT_EQ(countLayer(scene, SceneLayer::Travel), 2u);
        for (const Polyline3& line : scene.polylines) {
            if (line.layer == SceneLayer::ToolpathG) {
                EXPECT_EQ(line.colour, kGreen);
                EXPECT_EQ(line.points.size(), c.steps);
                EXPECT_EQ(line.points[3], (Point3{3, 5, 900}));
            }
            if (line.layer == SceneLayer::ToolpathD) {
                EXPECT_EQ(line.colour, kBlack);
                EXPECT_EQ(line.points[3], (Point3{6, 7, 0}));
            }
        }
        EXPECT_EQ(scene.box.min.z, 0);
        EXPECT_EQ(scene.box.max.z, 900);
    }
}

// A program's moves with the heat off are drawn again over both tower paths, one polyline a
// stretch, in their own colour, and named in the legend; without heat flags, or with flags of
// another toolpath's length, nothing is.
TEST(Scene3d, moves_with_the_heat_off_stand_apart) {
    TVertexArray t(6);
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = {1, static_cast<double>(i), 0, static_cast<double>(10 + i), 1};
    const std::vector<bool> heat{false, false, true, true, false, false};
    const Scene3 scene = toolpathScene(t, 900, heat);
    std::vector<std::vector<Point3>> cold;
    for (const Polyline3& line : scene.polylines)
        if (line.layer == SceneLayer::ColdMove) {
            EXPECT_EQ(line.colour, kColdMoveColour);
            cold.push_back(line.points);
        }
    const std::vector<std::vector<Point3>> expected{
        {{10, 1, 0}, {11, 1, 0}},             // D: the way in, step 1
        {{0, 0, 900}, {1, 0, 900}},           // G
        {{13, 1, 0}, {14, 1, 0}, {15, 1, 0}}, // D: steps 4 and 5
        {{3, 0, 900}, {4, 0, 900}, {5, 0, 900}}};
    EXPECT_EQ(cold, expected);
    bool named = false;
    for (const LegendEntry& e : sceneLegend(scene))
        named = named || std::string(e.label) == "moves with the heat off";
    EXPECT_TRUE(named);
    EXPECT_EQ(countLayer(toolpathScene(t, 900), SceneLayer::ColdMove), 0u);
    EXPECT_EQ(countLayer(toolpathScene(t, 900, {false, true}), SceneLayer::ColdMove), 0u);
}

TEST(Scene3d, wire_at_a_time_follows_the_summed_step_times) {
    // Steps end at 0, 2, 2 and 5 seconds.
    const TVertexArray t{{0, 0, 0, 10, 0}, {2, 4, 8, 14, 8}, {0, 6, 8, 16, 8}, {3, 6, 2, 16, 2}};
    struct Case {
        const char* name;
        double t;
        Point3 d, g;
    };
    const Case cases[] = {
        {"before the start", -1, {10, 0, 0}, {0, 0, 500}},
        {"mid first move", 1, {12, 4, 0}, {2, 4, 500}},
        {"end of the first move", 2, {14, 8, 0}, {4, 8, 500}},
        {"a third into the last", 3, {16, 6, 0}, {6, 6, 500}},
        {"after the end", 9, {16, 2, 0}, {6, 2, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Polyline3 wire = wireAt(t, 500, c.t);
        ASSERT_EQ(wire.points.size(), 2u);
        EXPECT_EQ(wire.points[0], c.d);
        EXPECT_EQ(wire.points[1], c.g);
    }
}

TEST(Scene3d, job_scene_places_block_and_faces_along_the_wire) {
    const Job job = readJob(KORVEX_EXAMPLES "/wing_panel.toml");
    const JobPlan plan = planJob(job);
    const Scene3 scene = jobScene(job.setup, plan);
    EXPECT_EQ(countLayer(scene, SceneLayer::Block), 6u) << "two end rectangles, four long edges";
    std::set<double> outlineAt, wireAt;
    for (const Polyline3& line : scene.polylines) {
        if (line.layer == SceneLayer::Block)
            for (const Point3& p : line.points) {
                EXPECT_TRUE(p.x == 20 || p.x == 320);
                EXPECT_TRUE(p.y == 20 || p.y == 80);
                EXPECT_TRUE(p.z == 200 || p.z == 800);
            }
        if (line.layer == SceneLayer::Outline)
            outlineAt.insert(line.points.front().z);
        if (line.layer == SceneLayer::Wire)
            wireAt.insert(line.points.front().z);
    }
    EXPECT_EQ(outlineAt, (std::set<double>{200, 800}));
    EXPECT_EQ(wireAt, (std::set<double>{200, 800}));
    EXPECT_EQ(scene.box.max.z, 1000) << "the G tower plane";

    // The legend names every kind of line once, in drawing order; a cut file's has no block.
    auto labels = [](const Scene3& s) {
        std::vector<std::string> names;
        for (const LegendEntry& e : sceneLegend(s))
            names.emplace_back(e.label);
        return names;
    };
    EXPECT_EQ(labels(scene), (std::vector<std::string>{
                                 "tower planes' travel", "block", "wire's sweep", "designed faces",
                                 "kerf-grown faces", "D tower path", "G tower path"}));
    EXPECT_EQ(labels(toolpathScene(plan.toolpath, 1000)),
              (std::vector<std::string>{"tower planes' travel", "wire's sweep", "D tower path",
                                        "G tower path"}));
}

// A 100-unit cube seen from the side (G left) on 200 x 200: it fills 8..192 both ways. A straight
// wire along z through its middle runs from (192, 100) to (8, 100), halfway in depth.
TEST(Draw3d, block_and_wire_land_on_the_expected_pixels) {
    Scene3 scene;
    addBoxEdges(scene, boxOf({0, 0, 0}, {100, 100, 100}), kBlockColour, SceneLayer::Block);
    addPolyline(scene, {{50, 50, 0}, {50, 50, 100}}, kGreen, SceneLayer::ToolpathG);
    Raster r(200, 200);
    drawScene(r, scene, standardView(StandardView::Side));
    const Colour midWire = r.pixel(100, 100);
    struct Case {
        const char* name;
        int x, y;
        Colour colour;
    };
    const Case cases[] = {
        {"near left edge", 8, 100, kBlockColour},
        {"near top edge", 100, 8, kBlockColour},
        {"near bottom edge", 100, 192, kBlockColour},
        {"near edge over the wire's start", 192, 100, kBlockColour},
        {"wire", 50, 100, midWire},
        {"wire", 150, 100, midWire},
        {"inside", 100, 60, kWhite},
        {"outside", 4, 4, kWhite},
        {"below", 100, 196, kWhite},
    };
    std::string kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.pixel(c.x, c.y), c.colour)
            << (kept.empty() ? kept = keepPicture(r, "block") : kept);
    }
    // The wire, halfway back, is green made fainter, no channel beyond white.
    EXPECT_NE(midWire, kGreen);
    EXPECT_EQ(midWire, fadedColour(kGreen, kFarFade * (512 + 0.5) / kDepthSlices));
    EXPECT_GT((midWire >> 16) & 0xFF, 0u);
}

// Two lines crossing on the picture at different depths: the nearer one's colour wins at the
// crossing, whichever comes first in the scene, and turning the camera round swaps them.
TEST(Draw3d, near_line_is_drawn_over_a_far_one) {
    const Colour red = rgb(255, 0, 0), blue = rgb(0, 0, 255);
    struct Case {
        const char* name;
        bool redFirst;
        double azimuth;
        Colour atCrossing;
    };
    const Case cases[] = {
        {"red near, listed first", true, 0, red},
        {"red near, listed last", false, 0, red},
        {"seen from D, blue near, listed first", true, 180, blue},
        {"seen from D, blue near, listed last", false, 180, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene3 scene;
        // Red lies across at z = 100 (near the G side), blue upright at z = 0.
        const Polyline3 across{{{0, 50, 100}, {100, 50, 100}}, red, SceneLayer::Outline};
        const Polyline3 upright{{{50, 0, 0}, {50, 100, 0}}, blue, SceneLayer::Outline};
        for (const Polyline3& l :
             c.redFirst ? std::vector{across, upright} : std::vector{upright, across})
            addPolyline(scene, l.points, l.colour, l.layer);
        Camera camera = standardView(StandardView::Front);
        camera.azimuth = c.azimuth;
        Raster r(200, 200);
        drawScene(r, scene, camera);
        EXPECT_EQ(r.pixel(100, 100) & 0xFF00FFu, c.atCrossing & 0xFF00FFu)
            << keepPicture(r, "crossing");
    }
}

TEST(Draw3d, the_overlay_is_drawn_over_everything_in_full_colour) {
    TVertexArray t{{0, 0, 0, 0, 0}, {1, 100, 0, 100, 0}, {1, 100, 50, 100, 50}};
    const Scene3 scene = toolpathScene(t, 1000);
    const Polyline3 wire = wireAt(t, 1000, 1.5);
    Raster r(400, 300);
    Camera camera = standardView(StandardView::Side);
    drawScene(r, scene, camera, std::span(&wire, 1));
    const Projector p(camera, scene.box, 400, 300);
    const ScreenPoint mid = p.project({100, 25, 500});
    EXPECT_EQ(r.pixel(static_cast<int>(std::lrint(mid.x)), static_cast<int>(std::lrint(mid.y))),
              kCurrentWireColour);
}

TEST(Draw3d, empty_scene_is_a_blank_picture) {
    Raster r(50, 40);
    drawScene(r, Scene3{}, standardView(StandardView::Iso));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(r.pixel(x, y), kWhite);
}

// The letters as they are drawn, '#' for the colour and '.' for the white ground.
TEST(StrokeLetters, g_and_d_match_their_pictures) {
    // clang-format off
    const char* const expected[] = {
        "..................................",
        "..................................",
        ".....########.....########........",
        "....##########....#########.......",
        "...###......###...##.....###......",
        "..###........###..##......###.....",
        "..##..........##..##.......###....",
        "..##..............##........###...",
        "..##..............##.........###..",
        "..##..............##..........##..",
        "..##..............##..........##..",
        "..##....########..##..........##..",
        "..##....########..##..........##..",
        "..##..........##..##..........##..",
        "..##..........##..##..........##..",
        "..##..........##..##.........###..",
        "..##..........##..##........###...",
        "..##..........##..##.......###....",
        "..###........###..##......###.....",
        "...###......###...##.....###......",
        "....##########....#########.......",
        ".....########.....########........",
        "..................................",
        "..................................",
    };
    // clang-format on
    ASSERT_GT(std::size(expected), 0u);
    const int width = strokeTextWidth("GD") + 2 * kLetterGap;
    const int height = kLetterHeight + 2 * kLetterGap;
    Raster r(width + 2, height + 2);
    r.setPenColour(kBlack);
    for (int y = 0; y < r.height(); ++y) // a frame of black round the ground
        for (const int x : {0, r.width() - 1}) {
            r.moveTo(x, y);
            r.lineTo(x + 1, y);
        }
    drawStrokeText(r, 1 + kLetterGap, 1 + kLetterGap, "GD", kBlack);
    std::string rows;
    for (int y = 1; y < r.height() - 1; ++y) {
        for (int x = 1; x < r.width() - 1; ++x)
            rows += r.pixel(x, y) == kWhite ? '.' : '#';
        rows += '\n';
    }
    std::string want;
    for (const char* row : expected)
        want += std::string(row) + '\n';
    EXPECT_EQ(rows, want);
}

// Each tower plane's frame is labelled with its tower's name in its path's colour, beside its
// own corner, in every standard view; the labels' white ground covers none of the paths.
TEST(Draw3d, tower_planes_are_labelled_clear_of_the_paths) {
    TVertexArray t;
    for (int i = 0; i <= 40; ++i) {
        const double a = i * 2 * 3.14159265358979 / 40;
        t.push_back({0.1, 100 + 80 * std::cos(a), 60 + 30 * std::sin(a), 110 + 50 * std::cos(a),
                     70 + 20 * std::sin(a)});
    }
    const Scene3 scene = toolpathScene(t, 900);
    ASSERT_EQ(scene.labels.size(), 2u);
    Scene3 unlabelled = scene;
    unlabelled.labels.clear();
    Scene3 paths = unlabelled;
    std::erase_if(paths.polylines, [](const Polyline3& l) {
        return l.layer != SceneLayer::ToolpathG && l.layer != SceneLayer::ToolpathD;
    });
    const char* const views[] = {"front", "top", "side", "iso"};
    for (const char* name : views) {
        SCOPED_TRACE(name);
        const Camera camera = standardView(*standardViewNamed(name));
        Raster labelled(400, 300), plain(400, 300), pathsOnly(400, 300);
        drawScene(labelled, scene, camera);
        drawScene(plain, unlabelled, camera);
        drawScene(pathsOnly, paths, camera);
        const Projector projector(camera, scene.box, 400, 300);
        const auto corner = [&](const SceneLabel& label) {
            const ScreenPoint p = projector.project(label.at);
            return std::pair{p.x, p.y};
        };
        // Where each label's colour was drawn, its middle.
        struct Found {
            double x = 0, y = 0;
            int count = 0;
        };
        Found found[2];
        int covered = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                if (pathsOnly.pixel(x, y) != kWhite && labelled.pixel(x, y) != plain.pixel(x, y))
                    ++covered;
                if (labelled.pixel(x, y) == plain.pixel(x, y))
                    continue;
                for (std::size_t i = 0; i < 2; ++i)
                    if (labelled.pixel(x, y) == scene.labels[i].colour) {
                        found[i].x += x;
                        found[i].y += y;
                        ++found[i].count;
                    }
            }
        EXPECT_EQ(covered, 0) << keepPicture(labelled, "labels");
        EXPECT_EQ(scene.labels[0].text, "G");
        EXPECT_EQ(scene.labels[0].colour, kGPathColour);
        EXPECT_EQ(scene.labels[1].text, "D");
        EXPECT_EQ(scene.labels[1].colour, kDPathColour);
        for (std::size_t i = 0; i < 2; ++i) {
            ASSERT_GT(found[i].count, 20) << keepPicture(labelled, "labels");
            const double x = found[i].x / found[i].count, y = found[i].y / found[i].count;
            const auto [ownX, ownY] = corner(scene.labels[i]);
            const auto [otherX, otherY] = corner(scene.labels[1 - i]);
            EXPECT_LT(std::hypot(x - ownX, y - ownY), std::hypot(x - otherX, y - otherY))
                << keepPicture(labelled, "labels");
        }
    }
}

} // namespace
} // namespace korvex
