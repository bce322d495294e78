// Tower-plane projection and the fixed X shift.
#include "geometry/projection.h"

#include "model/arith.h"
#include "model/number_text.h"

namespace korvex {

void projectToTowerPlanes(TVertexArray& toolpath, std::string_view xdPosition,
                          std::string_view xgPosition, std::string_view xgAxisPosition) {
    if (toolpath.empty())
        return;
    // Read in the order the formulas take them, so a bad text is reported before anything moves
    // and a division by zero before the third text is read.
    const double a3 = readNumber(xdPosition);
    const double xg = readNumber(xgPosition);
    fdiv(-a3, fsub(xg, a3));
    projectToTowerPlanes(toolpath, a3, xg, readNumber(xgAxisPosition));
}

void projectToTowerPlanes(TVertexArray& toolpath, double xdPosition, double xgPosition,
                          double xgAxisPosition) {
    if (toolpath.empty())
        return;
    // The factors are the same for every step. Working them out first checks the divisor before
    // anything moves.
    const double a3 = xdPosition;
    const double b3 = fsub(xgPosition, a3);
    const double towardD = fdiv(-a3, b3);
    const double towardG = fdiv(fsub(xgAxisPosition, a3), b3);

    TVertexArray moved = toolpath; // committed only once every step has been worked out
    for (TVertex& v : moved) {
        const double a1 = v.XD;
        const double a2 = v.YD;
        const double b1 = fsub(v.XG, v.XD);
        const double b2 = fsub(v.YG, v.YD);
        // New G from the old D point, never the new one.
        v.XD = fadd(fmul(towardD, b1), a1);
        v.YD = fadd(fmul(towardD, b2), a2);
        v.XG = fadd(fmul(towardG, b1), a1);
        v.YG = fadd(fmul(towardG, b2), a2);
    }
    toolpath = std::move(moved);
}

void translate(TVertexArray& toolpath) {
    TVertexArray moved = toolpath; // committed only once every step has been worked out
    for (TVertex& v : moved) {
        v.XD = fadd(v.XD, 170);
        v.XG = fadd(v.XG, 170);
    }
    toolpath = std::move(moved);
}

} // namespace korvex
