// The job's 2D preview: what it draws of a plan, line by line, and where it labels the faces.
#include "job/job_preview.h"
#include "view/palette.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace korvex {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

JobFace face(std::vector<Point2> outline, std::vector<Point2> part, std::vector<Point2> wire) {
    JobFace f;
    f.outline.path.points = std::move(outline);
    f.part.path.points = std::move(part);
    f.wire.points = std::move(wire);
    return f;
}

// A panel whose root is at G and whose tip's core differs from its airfoil, then a shape.
JobPlan twoParts() {
    JobPlan plan;
    PartPlan panel;
    panel.g = face({{0, 0}, {10, 5}}, {{0, 0}, {10, 5}}, {{0, 1}});
    panel.d = face({{0, 0}, {8, 4}}, {{1, 1}, {7, 3}}, {{0, 2}});
    PartPlan shape;
    shape.isPanel = false;
    shape.g = face({{20, 0}, {30, 9}}, {{20, 0}, {30, 9}}, {{0, 3}});
    shape.d = face({{20, 0}, {30, 7}}, {{20, 0}, {30, 7}}, {{0, 4}});
    plan.parts = {panel, shape};
    plan.toolpath = {{0, 1, 2, 3, 4}, {1, 5, 6, 7, 8}};
    return plan;
}

TEST(JobPreview, draws_block_faces_cores_wires_and_both_towers_in_order) {
    Job job = defaultJob();
    job.setup.block = {.dFace = 0, .gFace = 600, .front = 1, .back = 2, .bottom = 3, .height = 4};
    const PreviewContent content = jobPreview(job, twoParts());
    struct Line {
        std::string legend;
        Colour colour;
        std::vector<Point2> points;
    };
    const std::vector<Line> expected = {
        {"block", kBlockColour, {{1, 3}, {2, 3}, {2, 7}, {1, 7}, {1, 3}}},
        {"root", kDesignedFaceColour, {{0, 0}, {10, 5}}},
        {"tip", kDesignedTipColour, {{0, 0}, {8, 4}}},
        {"", kDesignedTipColour, {{1, 1}, {7, 3}}}, // the tip's core, not its airfoil
        {"root", kDesignedFaceColour, {{20, 0}, {30, 9}}},
        {"tip", kDesignedTipColour, {{20, 0}, {30, 7}}},
        {"kerf-grown faces", kKerfColour, {{0, 1}}},
        {"kerf-grown faces", kKerfColour, {{0, 2}}},
        {"kerf-grown faces", kKerfColour, {{0, 3}}},
        {"kerf-grown faces", kKerfColour, {{0, 4}}},
        {"wire at G", kGreen, {{1, 2}, {5, 6}}},
        {"wire at D", kBlack, {{3, 4}, {7, 8}}},
    };
    ASSERT_EQ(content.lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(content.lines[i].legend, expected[i].legend);
        EXPECT_EQ(content.lines[i].colour, expected[i].colour);
        EXPECT_EQ(content.lines[i].points, expected[i].points);
    }
    // A panel's faces are its root and tip, a shape's its G and D, each at its highest point.
    ASSERT_EQ(content.labels.size(), 4u);
    const std::vector<std::pair<std::string, Point2>> labels = {
        {"root", {10, 5}}, {"tip", {8, 4}}, {"G", {30, 9}}, {"D", {30, 7}}};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(content.labels[i].text, labels[i].first);
        EXPECT_EQ(content.labels[i].at, labels[i].second);
    }
}

TEST(JobPreview, labels_a_face_at_its_highest_finite_point_and_not_at_all_without_one) {
    JobPlan plan;
    PartPlan panel;
    panel.g = face({{0, 0}, {kNan, 50}, {3, kNan}, {2, 4}}, {}, {});
    panel.d = face({{kNan, kNan}}, {}, {});
    plan.parts = {panel};
    const PreviewContent content = jobPreview(defaultJob(), plan);
    ASSERT_EQ(content.labels.size(), 1u);
    EXPECT_EQ(content.labels[0].text, "root");
    EXPECT_EQ(content.labels[0].at, (Point2{2, 4}));
}

} // namespace
} // namespace korvex
