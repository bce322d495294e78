// Draw.
#include "view/draw.h"

#include "model/failure.h"
#include "view/screen_mapping.h"

namespace korvex {

namespace {

// Needs at least one step, since front() of an empty list is undefined; drawToolpath returns early
// for that. Each point is mapped just before its line is drawn, so an error leaves the earlier
// lines standing.
template <class Map> void drawPolyline(Raster& raster, const TVertexArray& toolpath, Map map) {
    Pixel p = map(toolpath.front());
    raster.moveTo(p.x, p.y);
    for (std::size_t i = 1; i < toolpath.size(); ++i) {
        p = map(toolpath[i]);
        raster.lineTo(p.x, p.y);
    }
}

} // namespace

void drawToolpath(Raster& raster, const TVertexArray& toolpath, const ViewSettings& settings) {
    raster.fillRect(0, 0, raster.width(), raster.height());
    if (toolpath.empty())
        return;
    const int h = raster.height();
    raster.setPenColour(kGreen);
    drawPolyline(raster, toolpath, [&](const TVertex& v) { return mapG(v.XG, v.YG, settings, h); });
    raster.setPenColour(kBlack);
    drawPolyline(raster, toolpath, [&](const TVertex& v) { return mapD(v.XD, v.YD, settings, h); });
}

// Repeats drawToolpath's mappings without a raster, so `height` must be the raster's height for
// the two to agree. If G fails at step 5 and D at step 2, the answer is 5.
std::optional<std::size_t> unmappedStep(const TVertexArray& toolpath, const ViewSettings& settings,
                                        int height) {
    // G's whole polyline is drawn before D's, so a G point at fault comes first.
    for (const bool g : {true, false})
        for (std::size_t i = 0; i < toolpath.size(); ++i) {
            const TVertex& v = toolpath[i];
            // Only whether the mapping fails matters here; the pixel is dropped.
            if (failureOf([&] {
                    g ? mapG(v.XG, v.YG, settings, height) : mapD(v.XD, v.YD, settings, height);
                }))
                return i;
        }
    return std::nullopt;
}

} // namespace korvex
