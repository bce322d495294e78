// Pairing kerf-grown outlines through the key points of the outlines they were grown from.
#include "geometry/grown_pairing.h"

#include "geometry/arc_length.h"
#include "geometry/kerf_offset.h"
#include "geometry/segment.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace korvex {
namespace {

// `ring` (closed, its start repeated at its end) started at its point `start` instead.
std::vector<Point2> startedAt(const std::vector<Point2>& ring, std::size_t start) {
    std::vector<Point2> out(ring.begin(), ring.end() - 1);
    std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
    out.push_back(out.front());
    return out;
}

// How much faster one face may run against the other over a grown piece than over the parts'
// piece it was grown from. Growing reshapes corners by about a kerf, which changes short pieces
// by a few times; a key point the offset carried off elsewhere changes them by hundreds.
constexpr double kGrownPace = 8;

// Whether grown pieces of lengths g and d keep in pace with the parts' pieces, whose lengths
// are scaled to the grown faces' totals as partG and partD.
bool inPace(double g, double d, double partG, double partD) {
    const double grown = g * partD, part = partG * d; // g / d against partG / partD
    return grown <= kGrownPace * part && part <= kGrownPace * grown;
}

} // namespace

PairedProfiles pairedGrown(const PairedProfiles& parts, const Path& gWire, double gGrowth,
                           const Path& dWire, double dGrowth, const PairingOptions& pairing) {
    const Path gParts{parts.g, true};
    const Path dParts{parts.d, true};
    std::vector<std::size_t> gAt, dAt;
    for (const std::size_t key : parts.keys) {
        gAt.push_back(offsetImage(gParts, key, gWire, gGrowth));
        dAt.push_back(offsetImage(dParts, key, dWire, dGrowth));
    }
    const std::size_t gCount = gWire.points.size() - 1, dCount = dWire.points.size() - 1;
    const Profile g{{startedAt(gWire.points, gAt[0]), true}, {}, {}};
    const Profile d{{startedAt(dWire.points, dAt[0]), true}, {}, {}};
    const auto& gp = g.path.points;
    const auto& dp = d.path.points;

    // The key points in step on both faces. Where two come out as one point on either face, or
    // out of order, the later one is left out on both; so is one whose piece would run at a
    // pace far from the parts' own over it (an offset that filled a notch finer than the kerf
    // on one face carries its corner elsewhere): one face would stand while the other raced.
    const std::vector<double> gArc = arcLengths(gp), dArc = arcLengths(dp);
    const std::vector<double> gPartArc = arcLengths(parts.g), dPartArc = arcLengths(parts.d);
    std::vector<std::size_t> gKeys{0}, dKeys{0};
    std::size_t lastKey = 0; // of parts.keys, the last one kept
    for (std::size_t k = 1; k < gAt.size(); ++k) {
        const std::size_t gi = (gAt[k] + gCount - gAt[0]) % gCount;
        const std::size_t di = (dAt[k] + dCount - dAt[0]) % dCount;
        if (gi > gKeys.back() && di > dKeys.back() &&
            inPace(gArc[gi] - gArc[gKeys.back()], dArc[di] - dArc[dKeys.back()],
                   (gPartArc[parts.keys[k]] - gPartArc[parts.keys[lastKey]]) * gArc.back() /
                       gPartArc.back(),
                   (dPartArc[parts.keys[k]] - dPartArc[parts.keys[lastKey]]) * dArc.back() /
                       dPartArc.back())) {
            gKeys.push_back(gi);
            dKeys.push_back(di);
            lastKey = k;
        }
    }
    gKeys.push_back(gCount);
    dKeys.push_back(dCount);

    const double cornerCosine = std::cos(pairing.cornerDegrees * std::numbers::pi / 180);
    PairingOptions options{pairing.minStep, 180, {}}; // every corner comes as a pin
    for (std::size_t k = 0; k + 1 < gKeys.size(); ++k) {
        const std::size_t ga = gKeys[k], gb = gKeys[k + 1], da = dKeys[k], db = dKeys[k + 1];
        if (k > 0)
            options.pins.push_back({gp[ga], dp[da]});
        const double gLength = gArc[gb] - gArc[ga], dLength = dArc[db] - dArc[da];
        for (std::size_t j = ga + 1; j < gb; ++j) {
            if (turnCosine(gp[j - 1], gp[j], gp[j + 1]) < cornerCosine && gLength > 0)
                options.pins.push_back(
                    {gp[j],
                     pointAtArc(dp, dArc, dArc[da] + (gArc[j] - gArc[ga]) / gLength * dLength)});
        }
        for (std::size_t j = da + 1; j < db; ++j) {
            if (turnCosine(dp[j - 1], dp[j], dp[j + 1]) < cornerCosine && dLength > 0)
                options.pins.push_back(
                    {pointAtArc(gp, gArc, gArc[ga] + (dArc[j] - dArc[da]) / dLength * gLength),
                     dp[j]});
        }
    }
    return pairProfiles(g, d, options);
}

} // namespace korvex
