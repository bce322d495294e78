// Two profiles made to run alike and resampled to one number of points, so that their
// corresponding features arrive together.
#pragma once

#include "geometry/path.h"
#include "model/vertex.h"

#include <optional>
#include <utility>
#include <vector>

namespace korvex {

// The same way round (counter-clockwise, as an airfoil in Selig order runs) and starting at the
// same feature: the trailing edge of an airfoil; for other outlines the point nearest `start`
// (default: the rightmost point, the lowest of several). Open paths other than airfoils are only
// turned round, keeping their ends.
Profile normalised(const Profile& profile, std::optional<Point2> start = std::nullopt);

struct PairingOptions {
    double tolerance = 0.01;   // drawing units: no original point farther from the result
    double cornerDegrees = 30; // a turn sharper than this is a corner
    // G and D points that must arrive together: each is moved onto its path's nearest point.
    std::vector<std::pair<Point2, Point2>> pins;
};

struct PairedProfiles {
    std::vector<Point2> g;
    std::vector<Point2> d;  // as many points as g; point i of each arrive together
    std::size_t pieces = 0; // the pieces between key points
    // Indices into g and d of the key points: where each piece starts, then the last point.
    std::vector<std::size_t> keys;
};

// Splits both (normalised) profiles at their key points (corners, leading and trailing edge,
// pins), gives each pair of pieces the same number of points placed by arc length, enough that
// no point of either original lies farther than the tolerance from the resampled path, and keeps
// key points exactly. Both are split at their start and end; a corner is a turn between incoming
// and outgoing direction sharper than cornerDegrees. Throws Error listing the key points found on
// each side when the two have different numbers of pieces.
PairedProfiles pairProfiles(const Profile& g, const Profile& d, const PairingOptions& options);

enum class StepTiming { G, D, Faster };

// The toolpath: one step per paired point, each step's time its reference end's distance
// divided by `speed` (Faster: the end that moves farther, so neither exceeds the speed).
TVertexArray timedToolpath(const PairedProfiles& paired, double speed, StepTiming timing);

} // namespace korvex
