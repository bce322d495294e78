// Auto scale.
#include "view/auto_scale.h"

#include "model/arith.h"
#include "model/error.h"
#include "model/number_text.h"

#include <cmath>

namespace korvex {

namespace {

struct Box {
    double maxX, maxY, minX, minY;
};

// Each extreme starts from the G value of step 0 and runs over every G value, then every D
// value; only a strictly greater (smaller) value replaces it, so a NaN never does, and a NaN
// start stays. The four passes are independent, so one loop does them all.
Box boundingBox(const TVertexArray& dat) {
    Box b{dat[0].XG, dat[0].YG, dat[0].XG, dat[0].YG};
    auto take = [&b](double x, double y) {
        if (x > b.maxX)
            b.maxX = x;
        if (y > b.maxY)
            b.maxY = y;
        if (x < b.minX)
            b.minX = x;
        if (y < b.minY)
            b.minY = y;
    };
    for (const TVertex& v : dat)
        take(v.XG, v.YG);
    for (const TVertex& v : dat)
        take(v.XD, v.YD);
    return b;
}

// Floor to 32 bits; a finite value out of range is a scale we refuse in words of our own.
std::int32_t scaleHundredths(double v) {
    if (!std::isnan(v) && std::floor(v) > 2147483647.0)
        throw Error(kAutoScaleTooSmall);
    return floorToInt32(v);
}

std::int32_t centredOffset(int size, double scale, double max, double min) {
    // size * 0.5 in single precision, exact for any area narrower than 2^24 pixels.
    const double half = static_cast<double>(static_cast<float>(size) * 0.5f);
    return floorToInt32(fsub(half, fmul(fmul(scale, fadd(max, min)), 0.5)));
}

} // namespace

AutoScaleTexts autoScaleTexts(const TVertexArray& Dat, int width, int height) {
    if (Dat.empty())
        throw Error(kAutoScaleEmpty);
    const Box b = boundingBox(Dat);
    // The aspect in single precision, as the area's own arithmetic gives it.
    const double aspect =
        static_cast<double>(static_cast<float>(width) / static_cast<float>(height));
    const double extentX = fsub(b.maxX, b.minX);
    const double extentY = fsub(b.maxY, b.minY);
    const double ratio = fdiv(std::fabs(extentX), std::fabs(extentY));
    const std::int32_t k = ratio > aspect ? scaleHundredths(fmul(fdiv(width, extentX), 100))
                                          : scaleHundredths(fmul(fdiv(height, extentY), 100));
    AutoScaleTexts texts;
    texts.scale = numberText(k / 100.0);
    // The offsets use the scale as read back from its text.
    const double s = readNumber(texts.scale);
    texts.offsetX = numberText(centredOffset(width, s, b.maxX, b.minX));
    texts.offsetY = numberText(centredOffset(height, s, b.maxY, b.minY));
    return texts;
}

} // namespace korvex
