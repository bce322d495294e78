// Two profiles made to run alike and paired step by step, so that their corresponding features
// arrive together and each is cut exactly as drawn.
#pragma once

#include "model/path.h"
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

// The shortest step pairing makes on its own, drawing units: shorter steps are near-duplicates
// that a controller cannot time (its acceleration needs room) and that only add lines.
inline constexpr double kDefaultMinStep = 0.2;

struct PairingOptions {
    // A vertex of one side this close to the next vertex of the other (the step between them
    // shorter than this at both faces) is paired with it in one step.
    double minStep = kDefaultMinStep;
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
// pins) and pairs each pair of pieces vertex by vertex: every vertex of either side is a step, at
// its fraction of its piece's arc length, with the other side's point at the same fraction of its
// own piece, so that both paths are reproduced exactly; a vertex closer than minStep to one of
// the other side's is paired with it instead. A piece pair of nG and nD segments gives at most
// nG + nD - 1 steps. No step moves both faces by less than kShortestMove: key points and
// vertices that close on both sides are one (the key point, else the vertex, is kept), so each
// path is reproduced to within that. Both are split at their start and end; a corner is a turn
// between incoming and outgoing direction sharper than cornerDegrees. Throws Error listing the key
// points found on each side when the two have different numbers of pieces.
PairedProfiles pairProfiles(const Profile& g, const Profile& d, const PairingOptions& options);

enum class StepTiming { G, D, Faster };

// The toolpath: one step per paired point, each step's time its reference end's distance
// divided by `speed` (Faster: the end that moves farther, so neither exceeds the speed).
TVertexArray timedToolpath(const PairedProfiles& paired, double speed, StepTiming timing);

} // namespace korvex
