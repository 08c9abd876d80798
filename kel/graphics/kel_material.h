#pragma once
// Materials: how a surface is shaded (a tint, metalness, roughness, up to four
// texture maps, optionally a program of its own) and two switches graphics
// copy into their render flags. Read from JSON ".mat" files into one
// process-wide table that only grows; a handle is an index into it, and every
// handle outside it (the invalid one included) reads as the default material.
// Reading a file again overwrites its entry in place. Main thread only.
//
// Material files are data: a file that is not a JSON object is reported and
// gives the invalid handle; unknown keys are ignored.

#include "grellwick/core/gw_resource_cache.h"
#include "grellwick/graphics/gw_color.h"
#include "grellwick/graphics/gw_texture_manager.h"
#include "kel/graphics/kel_shader_manager.h"

#include <string>

namespace Kelvane::kelImplementation {
struct MaterialHandleSaver;
}

namespace Kelvane::Graphics {

using MaterialHandle = Grellwick::Core::ResourceHandle<kelImplementation::MaterialHandleSaver>;

struct MaterialData {
    using TextureHandle = Grellwick::Graphics::TextureHandle;

    TextureHandle albedoTexture;
    TextureHandle metalnessTexture;
    TextureHandle roughnessTexture;
    TextureHandle normalTexture;
    ShaderHandle shader;
    Grellwick::Graphics::Color tintColor = Grellwick::Graphics::ColorPalette::White;
    float metalness = 1.0f;
    float roughness = 1.0f;
    float normalStrength = 1.0f;
    bool transparent = false;
    bool doubleSided = false;

    ShaderHandle GetShader() const { return shader; }
    bool IsTransparent() const { return transparent; }
    bool IsDoubleSided() const { return doubleSided; }
};

// Reads the file into the table: a path read before keeps its handle (and
// releases the textures and program its old entry held); a new one is
// appended. The invalid handle after a report when the file is not a JSON object.
MaterialHandle LoadMaterial(const std::string& path);
// The entry, or the default material for a handle outside the table.
const MaterialData& GetMaterialData(MaterialHandle handle);
// Uploads the material to the bound program: its values, and its textures on
// units firstUnit to firstUnit + 3 (blank white, or the flat normal, where it
// has none).
void BindMaterial(const MaterialData& material, uint8 firstUnit);
// Reads the material files that changed since the last call again.
void ReloadChangedMaterials();

} // namespace Kelvane::Graphics
