// Speed of the 3D view: building the scene of a large toolpath once, then frames (projection,
// depth order and drawing) at several orbits; prints each size's slowest frame against its target.
#include "bench/ratio_reporter.h"
#include "view/camera.h"
#include "view/draw.h"
#include "view/draw3d.h"
#include "view/scene3d.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

using namespace korvex;

namespace {

constexpr double kGTower = 1175;

// A tapered wing's outline traced round and round: the tip smaller and swept, each pass a little
// shifted, so the lines spread over the picture as a real cut's do.
TVertexArray wing(std::int64_t steps) {
    TVertexArray v(static_cast<std::size_t>(steps));
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double a = static_cast<double>(i) * 0.002;
        const double drift = static_cast<double>(i) * 1e-5;
        const double x = 150 + 120 * std::cos(a), y = 60 + 18 * std::sin(a) * (1 + std::cos(a));
        v[i] = {0.01, x + drift, y, 40 + 0.6 * x + drift, 10 + 0.6 * y};
    }
    return v;
}

const Scene3& sceneOf(std::int64_t steps) {
    static std::map<std::int64_t, Scene3> scenes;
    auto it = scenes.find(steps);
    if (it == scenes.end())
        it = scenes.emplace(steps, toolpathScene(wing(steps), kGTower)).first;
    return it->second;
}

void BM_SceneBuild(benchmark::State& state) {
    const TVertexArray t = wing(state.range(0));
    for (auto _ : state) {
        Scene3 scene = toolpathScene(t, kGTower);
        benchmark::DoNotOptimize(scene.polylines.data());
    }
}

// One frame at an orbit (azimuth, elevation in degrees), the buffers kept between frames as the
// window keeps them.
void BM_Frame(benchmark::State& state) {
    const Scene3& scene = sceneOf(state.range(0));
    Camera camera;
    camera.azimuth = static_cast<double>(state.range(1));
    camera.elevation = static_cast<double>(state.range(2));
    Raster raster(kImageWidth, kImageHeight);
    SceneDrawBuffers buffers;
    for (auto _ : state) {
        drawScene(raster, scene, camera, buffers);
        benchmark::DoNotOptimize(raster.data());
    }
}

constexpr std::int64_t kOrbits[][2] = {{0, 0}, {45, 35}, {90, 0}, {135, 20}, {200, 60}, {90, 90}};

void frameArgs(benchmark::internal::Benchmark* b) {
    for (const std::int64_t steps : {100'000, 1'000'000})
        for (const auto& o : kOrbits)
            b->Args({steps, o[0], o[1]});
}

BENCHMARK(BM_SceneBuild)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Frame)
    ->Apply(frameArgs)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    korvex::bench::RatioReporter reporter;
    korvex::bench::runBenchmarks(argc, argv, reporter);
    std::printf("\nSlowest median frame over the orbits (target in brackets):\n");
    for (const auto& [steps, target] : {std::pair{100'000, 30.0}, std::pair{1'000'000, 150.0}}) {
        double slowest = 0;
        for (const auto& [key, time] : reporter.times)
            if (key.rfind("BM_Frame/" + std::to_string(steps) + "/", 0) == 0)
                slowest = std::max(slowest, time);
        std::printf("  %9d steps  %7.2f ms  [<= %.0f ms]\n", steps, slowest, target);
    }
    return 0;
}
