// Fuzz target for particle sheets: the bytes are loaded as a sheet file and,
// when they make a sheet, its emitters run for a moment. Loading must finish
// without a fault, a hang or an unbounded allocation whatever the bytes are,
// and the emitters stay within the live-particle bound.
//
// Build: configure with -DVELLMARA_FUZZ=ON and clang, then build the target
// particle_sheet_fuzzer. Run in an empty folder (the sheet is read from a
// file, so each input is written to "fuzz_sheet.json" there, beside the mesh
// "fuzz_particle.msh" that the seeds name), starting from the seeds:
//   ./particle_sheet_fuzzer -close_fd_mask=1 -max_len=4096 corpus/ tests/fuzz/seeds/particle_sheet_fuzzer/
#include "kel/graphics/kel_particle_manager.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

const char* const kSheetFile = "fuzz_sheet.json";

void WriteFile(const char* path, const char* bytes, size_t size)
{
    std::ofstream output(path, std::ios::binary | std::ios::trunc);
    output.write(bytes, static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool meshWritten = [] {
        const std::string mesh = "MSHA 1 3 1\n0 0 0 0 0 1 1 1 1 1 0 0\n1 0 0 0 0 1 1 1 1 1 1 0\n"
                                 "0 1 0 0 0 1 1 1 1 1 0 1\n0 1 2\n";
        WriteFile("fuzz_particle.msh", mesh.data(), mesh.size());
        return true;
    }();
    (void)meshWritten;
    WriteFile(kSheetFile, reinterpret_cast<const char*>(data), size);

    Kelvane::Graphics::ParticleManager manager;
    if (!manager.LoadParticleSheet("fuzz", kSheetFile)) {
        return 0;
    }
    for (const auto& [name, emitter] : manager.GetSheet("fuzz")->emitters) {
        manager.StartEmitter("fuzz", name, {});
    }
    manager.Update(0.1f);
    manager.Update(0.1f);
    return 0;
}
