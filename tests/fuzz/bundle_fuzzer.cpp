// Fuzz target for the two track bundle readers: the same bytes are read as a
// node/component bundle and as a legacy track file. Both must finish without
// a fault, a hang or an unbounded allocation whatever the bytes are.
//
// Build (from the repository root):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//     tests/fuzz/bundle_fuzzer.cpp ferndex/*.cpp grellwick/core/*.cpp grellwick/math/*.cpp \
//     grellwick/system/*.cpp -o bundle_fuzzer
// Run in an empty folder (the legacy reader takes a file path, so each input
// is written to "fuzz_input.trk" there); every refusal is logged to standard
// output, which -close_fd_mask=1 silences:
//   ./bundle_fuzzer -close_fd_mask=1 -max_len=4096 corpus/
#include "ferndex/ferndex.h"
#include "ferndex/legacy_track_bundle.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const char* const kInputFile = "fuzz_input.trk";

void ReadAsNodeBundle(const std::string& bytes)
{
    std::istringstream stream(bytes);
    Ferndex::ImprovedTrackBundle bundle;
    Ferndex::LoadImprovedTrackBundle(stream, bundle);
}

void ReadAsTrackFile(const std::string& bytes)
{
    {
        std::ofstream output(kInputFile, std::ios::binary | std::ios::trunc);
        output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    Ferndex::TrackBundle bundle;
    Ferndex::LoadTrackBundle(kInputFile, bundle, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadAsNodeBundle(bytes);
    ReadAsTrackFile(bytes);
    return 0;
}
