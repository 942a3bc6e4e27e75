// Cost of the metaball field and its surfaces per frame of the metaballs part:
// FillGrid with its five balls, then Polygonize for both groups, at a few show
// times (strengths at their caps, positions turned by their spin factors).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "math/matrix.h"
#include "math/metaball.h"

namespace {

constexpr int kBalls = 5;
constexpr double kSamples = 31.0 * 31.0 * 31.0;
constexpr double kCells = 30.0 * 30.0 * 30.0;
const float kTimes[] = {10.0f, 15.5f, 22.0f, 30.0f};

void PlaceBalls(float t, Metaball* balls) {
    const Vector3 base[kBalls] = {
        {-2.5f, 0, 0}, {2.5f, 0, 0}, {0, 3, 0}, {0, -3, 0}, {-0.1f, 1, -2}};
    const float caps[kBalls] = {3.5f, 3.0f, 4.0f, 5.5f, 4.5f};
    const float spin[kBalls] = {1.75f, -2.0f, -1.0f, 1.5f, -0.75f};
    const int groups[kBalls] = {0, 1, 0, 1, 0};
    for (int b = 0; b < kBalls; ++b) {
        const float a = t * spin[b];
        const Vector3 p = TransformPoint(base[b], RotationMatrix(a, a, 0));
        balls[b] = Metaball{p.x, p.y, p.z, caps[b], groups[b]};
    }
}

struct Field {
    std::unique_ptr<MetaballGrid> grid = std::make_unique<MetaballGrid>();
    Metaball balls[kBalls];
    std::vector<D3DVERTEX> group0 = std::vector<D3DVERTEX>(20000);
    std::vector<D3DVERTEX> group1 = std::vector<D3DVERTEX>(20000);

    explicit Field(float t) {
        InitGrid(grid.get(), 0, 0, 0, 25);
        PlaceBalls(t, balls);
        FillGrid(grid.get(), balls, kBalls);
    }
};

// Time per unit of work (printed in ns), from the run's total time.
benchmark::Counter TimePer(double units) {
    return benchmark::Counter(
        units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FillGrid(benchmark::State& state) {
    Field field(kTimes[state.range(0)]);
    for (auto _ : state) {
        FillGrid(field.grid.get(), field.balls, kBalls);
        benchmark::DoNotOptimize(field.grid->samples[15][15][15]);
        benchmark::ClobberMemory();
    }
    state.counters["per_sample"] = TimePer(kSamples);
}
BENCHMARK(BM_FillGrid)->DenseRange(0, 3);

void BM_Polygonize(benchmark::State& state) {
    Field field(kTimes[state.range(0)]);
    const int selector = static_cast<int>(state.range(1));
    int count = 0;
    for (auto _ : state) {
        count = Polygonize(*field.grid, field.balls, kBalls, field.group0.data(), selector);
        benchmark::DoNotOptimize(count);
        benchmark::ClobberMemory();
    }
    state.counters["per_cell"] = TimePer(kCells);
    state.counters["vertices"] = count;
}
BENCHMARK(BM_Polygonize)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

// What the metaballs part spends per frame: fill, then both surfaces.
void BM_MetaballFrame(benchmark::State& state) {
    Field field(kTimes[state.range(0)]);
    for (auto _ : state) {
        FillGrid(field.grid.get(), field.balls, kBalls);
        const int n1 = Polygonize(*field.grid, field.balls, kBalls, field.group1.data(), 1);
        const int n0 = Polygonize(*field.grid, field.balls, kBalls, field.group0.data(), 0);
        benchmark::DoNotOptimize(n0 + n1);
        benchmark::ClobberMemory();
    }
    state.SetLabel("target < 1.5 ms");
}
BENCHMARK(BM_MetaballFrame)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
