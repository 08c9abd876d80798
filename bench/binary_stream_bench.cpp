// Writing and reading the same value in the binary stream form.
#include "bench/sample_values.h"
#include "grellwick/core/gw_binary_stream.h"

#include <benchmark/benchmark.h>

#include <sstream>

namespace {

// The same count as the JSON load benchmark, so both measure a catalogue of the same size.
constexpr int kEntryCount = 3300;

// Built on first call and kept as a function-local static, so building the catalogue is never part
// of a timed loop.
const Grellwick::Core::DynamicStructure& SampleValue()
{
    static const Grellwick::Core::DynamicStructure value = VellmaraBench::MakeCatalogue(kEntryCount);
    return value;
}

// Encoded once from SampleValue; it is both the reader's input and the byte count for throughput.
const std::string& SampleBytes()
{
    static const std::string bytes = [] {
        std::ostringstream output(std::ios::binary);
        SampleValue().WriteBinary(output);
        return output.str();
    }();
    return bytes;
}

void WriteBinaryValue(benchmark::State& state)
{
    const Grellwick::Core::DynamicStructure& value = SampleValue();
    // Reports how large the encoded form is beside the timing.
    state.counters["stream_bytes"] = static_cast<double>(SampleBytes().size());
    for (auto _ : state) {
        std::ostringstream output(std::ios::binary);
        value.WriteBinary(output);
        benchmark::DoNotOptimize(output);
    }
    // Each iteration counts the whole encoded size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SampleBytes().size()));
}
BENCHMARK(WriteBinaryValue)->Unit(benchmark::kMillisecond);

void ReadBinaryValue(benchmark::State& state)
{
    const std::string& bytes = SampleBytes();
    for (auto _ : state) {
        // A fresh stream each iteration, so every read starts at the first byte.
        std::istringstream input(bytes, std::ios::binary);
        Grellwick::Core::DynamicStructure value = Grellwick::Core::DynamicStructure::ReadBinary(input);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(ReadBinaryValue)->Unit(benchmark::kMillisecond);

} // namespace
