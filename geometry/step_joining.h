// Joining a toolpath's consecutive short steps into single straight moves, within a tolerance,
// so that a controller that reads only so many blocks a second keeps up with the program, or
// that keeps only steps of some length at their speed gets steps that long.
#pragma once

#include "model/vertex.h"

#include <cstddef>
#include <vector>

namespace korvex {

struct StepJoining {
    double tolerance = 0;       // drawing units, above 0
    double blocksPerSecond = 0; // how many steps a second the controller reads, above 0
    // Join every step shorter than a block's time, up to that time, not only where the
    // controller falls behind: for a controller that keeps only steps that long at their speed.
    bool everyStep = false;
};

struct JoinedToolpath {
    TVertexArray toolpath;
    std::size_t joined = 0; // steps dropped: the input's size less the output's
    // For each step of the result, the input's step it ends at: increasing, from 0 to the
    // input's last, so that messages can name the steps the user knows.
    std::vector<std::size_t> source;
};

// The toolpath with runs of consecutive steps joined into one, as far as the controller's block
// rate needs (model/block_rate.h's rule) and the tolerance allows: first only where the
// controller falls half its planner behind, each joined step up to the pace the controller reads;
// if that is not enough, wherever it falls behind at all; and last, wherever it falls behind,
// each as far as the tolerance allows. The result's invariants:
// - A toolpath whose blocks the controller keeps up with comes back unchanged, step for step.
// - Every step kept is one of the input's, its positions unchanged; the first and last are kept.
// - A joined step's time is the sum of the times of the steps it replaces, so the total is kept.
// - Every vertex dropped lies within the tolerance of the joined straight move at both tower
//   ends at one and the same moment of it, so at every face between them on the straight wire
//   too.
// - A step that does not move (a dwell, or one left out) is never joined, nor joined across.
// With `everyStep`, every step shorter than a block's time is joined up to it as far as the
// tolerance allows, and a toolpath with no such step comes back unchanged.
// Where the steps are so short that the tolerance cannot join enough of them, the result still
// comes faster than the controller reads: the caller's check says so. Linear in the steps but
// for a logarithmic factor in a joined step's length.
JoinedToolpath joinedSteps(const TVertexArray& toolpath, const StepJoining& joining);

} // namespace korvex
