// Cost of the matrix products and inverses used per object and per bone every
// frame, in both precisions.
#include "grellwick/math/gw_matrix.h"

#include <benchmark/benchmark.h>

using namespace Grellwick::Math;

namespace {

// The upper 3x3 is a rotation about y, since 0.8² + 0.6² = 1. Elements 12 to 14 hold a translation
// of (3, -2, 5). The double literals are converted to T.
template <typename T>
TypedMatrix4<T> SampleMatrix()
{
    return {{0.8, 0.6, 0, 0, -0.6, 0.8, 0, 0, 0, 0, 1, 0, 3, -2, 5, 1}};
}

template <typename T>
void MultiplyMatricesBenchmark(benchmark::State& state)
{
    const TypedMatrix4<T> left = SampleMatrix<T>();
    const TypedMatrix4<T> right = SampleMatrix<T>();
    TypedMatrix4<T> result;
    for (auto _ : state) {
        // Passing the input's address makes the compiler assume it may change, so the product
        // cannot be computed once and lifted out of the loop.
        benchmark::DoNotOptimize(&left);
        MultiplyMatrices(result, left, right);
        // Keeps the product from being discarded.
        benchmark::DoNotOptimize(result);
    }
}

template <typename T>
void FastInverseBenchmark(benchmark::State& state)
{
    const TypedMatrix4<T> input = SampleMatrix<T>();
    TypedMatrix4<T> result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&input);
        // The same input as ComputeInverseBenchmark, so the two inverses can be compared directly.
        FastInverse(input, result);
        benchmark::DoNotOptimize(result);
    }
}

template <typename T>
void ComputeInverseBenchmark(benchmark::State& state)
{
    const TypedMatrix4<T> input = SampleMatrix<T>();
    TypedMatrix4<T> result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&input);
        ComputeInverse(input, result);
        benchmark::DoNotOptimize(result);
    }
}

} // namespace

// Each template is registered for float and for double.
BENCHMARK(MultiplyMatricesBenchmark<float>);
BENCHMARK(MultiplyMatricesBenchmark<double>);
BENCHMARK(FastInverseBenchmark<float>);
BENCHMARK(FastInverseBenchmark<double>);
BENCHMARK(ComputeInverseBenchmark<float>);
BENCHMARK(ComputeInverseBenchmark<double>);
