// Loading a JSON data file of about 1 MB into a value, against the nlohmann
// parser alone building its own document from the same text.
#include "bench/sample_values.h"
#include "grellwick/core/gw_json_file.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace {

// Matches the binary stream benchmark, so both measure a catalogue of the same size.
constexpr int kEntryCount = 3300;

// Generated on first call and kept as a static, so producing the text is outside every timed loop.
const std::string& SampleText()
{
    static const std::string text = VellmaraBench::CatalogueText(VellmaraBench::MakeCatalogue(kEntryCount));
    return text;
}

// The file is written into the system temporary folder on first call, and every later call returns
// the same path.
const std::string& SamplePath()
{
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "json_load_bench_sample.json").string();
        std::ofstream(file, std::ios::binary) << SampleText();
        return file;
    }();
    return path;
}

// Times reading from disk together with parsing. The gap to ParseJsonTextIntoValue is the cost of
// the file access.
void LoadJsonFileIntoValue(benchmark::State& state)
{
    const std::string& path = SamplePath();
    for (auto _ : state) {
        Grellwick::Core::DynamicStructure value = Grellwick::Core::LoadJsonFile(path);
        benchmark::DoNotOptimize(value);
    }
    // The text is written in binary mode, so its size equals the file's size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SampleText().size()));
}
BENCHMARK(LoadJsonFileIntoValue)->Unit(benchmark::kMillisecond);

// Parses the same text from memory into a DynamicStructure, with no file access.
void ParseJsonTextIntoValue(benchmark::State& state)
{
    const std::string& text = SampleText();
    for (auto _ : state) {
        Grellwick::Core::DynamicStructure value = Grellwick::Core::ParseJsonText(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ParseJsonTextIntoValue)->Unit(benchmark::kMillisecond);

// Baseline: nlohmann builds only its own document from the text, with no conversion into a
// DynamicStructure.
void NlohmannParseAlone(benchmark::State& state)
{
    const std::string& text = SampleText();
    state.counters["text_bytes"] = static_cast<double>(text.size());
    for (auto _ : state) {
        nlohmann::json document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(NlohmannParseAlone)->Unit(benchmark::kMillisecond);

} // namespace
