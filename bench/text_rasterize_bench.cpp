// Cost of making a text image on the CPU (done whenever a text's string,
// size or font changes, never per frame) and of checking a font file before
// it is read (once per font).
#include "grellwick/graphics/implementation/gwi_built_in_font.h"
#include "grellwick/graphics/implementation/gwi_font.h"
#include "grellwick/graphics/implementation/gwi_font_validation.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace Grellwick::gwImplementation;

namespace {

void RasterizeTextBenchmark(benchmark::State& state)
{
    FontRecord* font = FindOrLoadFont(kBuiltInFontName);
    SetFontPixelHeight(*font, static_cast<float>(state.range(0)));
    const std::string text = "Lap 3/5  01:23.456";
    for (auto _ : state) {
        TextImage image = RasterizeText(text, *font, 16384);
        benchmark::DoNotOptimize(image.pixels.get());
    }
}
BENCHMARK(RasterizeTextBenchmark)->Arg(25)->Arg(60);

void CheckBuiltInFontBenchmark(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(IsFontStructureSound(BuiltInFontData(), BuiltInFontSize()));
    }
}
BENCHMARK(CheckBuiltInFontBenchmark);

} // namespace
