// Material files (".mat", JSON), read as a graphic's material is read and then
// used as the renderer uses it: its flags, values and program. The same path
// is read each time, so the table keeps one entry and every read releases the
// textures and program the previous one held.
#include "fuzz_support.h"

#include "kel/graphics/kel_material.h"


namespace {

volatile float gUsed = 0.0f;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* const path = "fuzz.mat";
    VellmaraFuzz::WriteInputFile(path, VellmaraFuzz::Bytes(data, size));
    const Kelvane::Graphics::MaterialHandle handle = Kelvane::Graphics::LoadMaterial(path);
    const Kelvane::Graphics::MaterialData& material = Kelvane::Graphics::GetMaterialData(handle);
    gUsed = material.metalness + material.roughness + material.normalStrength + material.tintColor.GetRed() +
        (material.IsTransparent() ? 1.0f : 0.0f) + (material.IsDoubleSided() ? 1.0f : 0.0f) +
        (material.GetShader().IsValid() ? 1.0f : 0.0f);
    return 0;
}
