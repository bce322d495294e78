// Speed of Draw and AutoScale against a bare integer Bresenham into a 32-bit buffer, and of a
// far-clipped line against a line of the same visible pixels; prints the ratios at the end.
#include "bench/ratio_reporter.h"
#include "model/view_settings.h"
#include "view/auto_scale.h"
#include "view/draw.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace korvex;

namespace {

constexpr std::int64_t kSteps = 1'000'000;

// A slow double spiral inside the area at the default view: segments of a few pixels each.
const TVertexArray& toolpath() {
    static const TVertexArray t = [] {
        TVertexArray v(kSteps);
        for (std::size_t i = 0; i < v.size(); ++i) {
            const double a = static_cast<double>(i) * 0.01;
            const double r = 40 + 100 * std::fabs(std::sin(a * 0.003));
            v[i] = {0.01, 230 + r * std::cos(a), 75 + r * 0.5 * std::sin(a),
                    230 + 0.8 * r * std::cos(a), 75 + 0.4 * r * std::sin(a)};
        }
        return v;
    }();
    return t;
}

void BM_Draw(benchmark::State& state) {
    Raster raster(kImageWidth, kImageHeight);
    const ViewSettings settings;
    for (auto _ : state) {
        drawToolpath(raster, toolpath(), settings);
        benchmark::DoNotOptimize(raster.data());
    }
}

// The bare work: clear, map every point with plain rounding, and walk each segment with the
// textbook integer Bresenham into a 32-bit buffer, end pixel left out, no clipping.
void BM_BresenhamBaseline(benchmark::State& state) {
    std::vector<std::uint32_t> buffer(std::size_t{kImageWidth} * kImageHeight);
    const ViewSettings s;
    auto line = [&](int x0, int y0, int x1, int y1, std::uint32_t colour) {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        while (x0 != x1 || y0 != y1) {
            buffer[static_cast<std::size_t>(y0) * kImageWidth + static_cast<std::size_t>(x0)] =
                colour;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    };
    auto polyline = [&](auto xOf, auto yOf, int extraX, int extraY, std::uint32_t colour) {
        const TVertexArray& t = toolpath();
        int px = static_cast<int>(std::lrint(xOf(t[0]) * s.Scale)) + s.OffsetX + extraX;
        int py =
            kImageHeight - (static_cast<int>(std::lrint(yOf(t[0]) * s.Scale)) + s.OffsetY + extraY);
        for (std::size_t i = 1; i < t.size(); ++i) {
            const int x = static_cast<int>(std::lrint(xOf(t[i]) * s.Scale)) + s.OffsetX + extraX;
            const int y = kImageHeight -
                          (static_cast<int>(std::lrint(yOf(t[i]) * s.Scale)) + s.OffsetY + extraY);
            line(px, py, x, y, colour);
            px = x;
            py = y;
        }
    };
    for (auto _ : state) {
        std::fill(buffer.begin(), buffer.end(), kWhite);
        polyline([](const TVertex& v) { return v.XG; }, [](const TVertex& v) { return v.YG; }, 0, 0,
                 kGreen);
        polyline([](const TVertex& v) { return v.XD; }, [](const TVertex& v) { return v.YD; },
                 s.XDOffset, s.YDOffset, kBlack);
        benchmark::DoNotOptimize(buffer.data());
    }
}

// Draw with the settings AutoScale picks, the picture AutoScale ends with.
void BM_DrawFitted(benchmark::State& state) {
    Raster raster(kImageWidth, kImageHeight);
    const AutoScaleTexts texts = autoScaleTexts(toolpath(), kImageWidth, kImageHeight);
    ViewSettings settings;
    applySettingsTexts({"0.05", texts.scale, texts.offsetX, texts.offsetY, "0", "0", "2"},
                       settings);
    for (auto _ : state) {
        drawToolpath(raster, toolpath(), settings);
        benchmark::DoNotOptimize(raster.data());
    }
}

void BM_AutoScale(benchmark::State& state) {
    Raster raster(kImageWidth, kImageHeight);
    for (auto _ : state) {
        // What the command does: the texts, Set's conversions, then Draw.
        const AutoScaleTexts texts = autoScaleTexts(toolpath(), kImageWidth, kImageHeight);
        ViewSettings settings;
        applySettingsTexts({"0.05", texts.scale, texts.offsetX, texts.offsetY, "0", "0", "2"},
                           settings);
        drawToolpath(raster, toolpath(), settings);
        benchmark::DoNotOptimize(raster.data());
    }
}

// One horizontal line across the area whose ends lie five million pixels outside it, against
// the same 1041 visible pixels drawn from ends inside.
void BM_FarLine(benchmark::State& state) {
    Raster raster(kImageWidth, kImageHeight);
    for (auto _ : state) {
        raster.moveTo(-5'000'000, 300);
        raster.lineTo(5'000'000, 301);
        benchmark::DoNotOptimize(raster.data());
    }
}

void BM_NearLine(benchmark::State& state) {
    Raster raster(kImageWidth, kImageHeight);
    for (auto _ : state) {
        raster.moveTo(0, 300);
        raster.lineTo(kImageWidth, 300);
        benchmark::DoNotOptimize(raster.data());
    }
}

#define KORVEX_VIEW_BENCH(fn, unit)                                                                \
    BENCHMARK(fn)->Arg(kSteps)->Unit(unit)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true)

KORVEX_VIEW_BENCH(BM_BresenhamBaseline, benchmark::kMillisecond);
KORVEX_VIEW_BENCH(BM_Draw, benchmark::kMillisecond);
KORVEX_VIEW_BENCH(BM_DrawFitted, benchmark::kMillisecond);
KORVEX_VIEW_BENCH(BM_AutoScale, benchmark::kMillisecond);
KORVEX_VIEW_BENCH(BM_NearLine, benchmark::kNanosecond);
KORVEX_VIEW_BENCH(BM_FarLine, benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv) {
    korvex::bench::RatioReporter reporter;
    korvex::bench::runBenchmarks(argc, argv, reporter);
    auto ratio = [&](const char* a, const char* b) {
        return reporter.time(a, kSteps) / reporter.time(b, kSteps);
    };
    std::printf("\nRatios of medians (1,000,000 steps, 2,000,000 segments; target in brackets):\n");
    std::printf("  Draw vs bare Bresenham         %5.2fx  [<= 1.5x]\n",
                ratio("BM_Draw", "BM_BresenhamBaseline"));
    std::printf("  AutoScale vs Draw of its view  %5.2fx  [<= 1.2x]\n",
                ratio("BM_AutoScale", "BM_DrawFitted"));
    std::printf("  far-clipped vs near line       %5.2fx  (same 1041 pixels painted)\n",
                ratio("BM_FarLine", "BM_NearLine"));
    return 0;
}
