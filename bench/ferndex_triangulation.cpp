// Triangulating filled-spline outlines: a convex ring and a star-shaped
// concave ring of the sizes sampled spline outlines reach.
#include "ferndex/loading_utilities.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Points on a circle of radius 100 in the y = 0 plane, with every odd-indexed point pulled inward
// by spikeDepth: with 30 the radii alternate 100, 70, 100, 70, giving a star, and with 0 a regular
// convex polygon.
std::vector<Grellwick::Math::Vector3> Ring(size_t count, float spikeDepth)
{
    std::vector<Grellwick::Math::Vector3> ring;
    ring.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        const float radius = 100.0f - ((i % 2) == 1 ? spikeDepth : 0.0f);
        ring.push_back({radius * std::cos(angle), 0.0f, radius * std::sin(angle)});
    }
    return ring;
}

void ConvexOutline(benchmark::State& state)
{
    // The point count comes from the argument, 256 or 2048.
    const auto ring = Ring(static_cast<size_t>(state.range(0)), 0.0f);
    for (auto _ : state) {
        // DoNotOptimize keeps the triangulation from being discarded.
        benchmark::DoNotOptimize(Ferndex::Triangulate(ring));
    }
}
BENCHMARK(ConvexOutline)->Arg(256)->Arg(2048);

void StarOutline(benchmark::State& state)
{
    const auto ring = Ring(static_cast<size_t>(state.range(0)), 30.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Ferndex::Triangulate(ring));
    }
}
BENCHMARK(StarOutline)->Arg(256)->Arg(2048);

} // namespace
