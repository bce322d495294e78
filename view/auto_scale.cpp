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
// start stays. The four extremes are independent, and so are interleaved runs over the steps:
// four of them, merged at the end by the same rule, keep the processor's pipelines full.
Box boundingBox(const TVertexArray& dat) {
    auto greater = [](double v, double best) { return v > best ? v : best; };
    auto less = [](double v, double best) { return v < best ? v : best; };
    const Box start{dat[0].XG, dat[0].YG, dat[0].XG, dat[0].YG};
    Box run[4] = {start, start, start, start};
    auto take = [&](Box& b, double x, double y) {
        b.maxX = greater(x, b.maxX);
        b.maxY = greater(y, b.maxY);
        b.minX = less(x, b.minX);
        b.minY = less(y, b.minY);
    };
    const std::size_t n = dat.size();
    auto pass = [&](double TVertex::*xs, double TVertex::*ys) {
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4)
            for (std::size_t k = 0; k < 4; ++k)
                take(run[k], dat[i + k].*xs, dat[i + k].*ys);
        for (; i < n; ++i)
            take(run[0], dat[i].*xs, dat[i].*ys);
    };
    pass(&TVertex::XG, &TVertex::YG);
    pass(&TVertex::XD, &TVertex::YD);
    Box b = run[0];
    for (std::size_t k = 1; k < 4; ++k) {
        b.maxX = greater(run[k].maxX, b.maxX);
        b.maxY = greater(run[k].maxY, b.maxY);
        b.minX = less(run[k].minX, b.minX);
        b.minY = less(run[k].minY, b.minY);
    }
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

AutoScaleTexts autoScaleTexts(const TVertexArray& toolpath, int width, int height) {
    if (toolpath.empty())
        throw Error(kAutoScaleEmpty);
    const Box b = boundingBox(toolpath);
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

AutoScaleTexts fittedTexts(const TVertexArray& toolpath, int width, int height) {
    AutoScaleTexts texts =
        autoScaleTexts(toolpath, width - 2 * kFitMargin, height - 2 * kFitMargin);
    // Both offsets count from the area's edge (x from the left, y from the bottom).
    const auto moved = [](const std::string& offset) {
        return integerText(std::int64_t{readInteger(offset)} + kFitMargin);
    };
    texts.offsetX = moved(texts.offsetX);
    texts.offsetY = moved(texts.offsetY);
    return texts;
}

} // namespace korvex
