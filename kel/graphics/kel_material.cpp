/*
 * Loads JSON material files into a table that lives for the whole process, hands out indices into
 * it as handles, and uploads one entry at a time to the bound program. LoadMaterial reads a file
 * into a new entry with its textures and optional program. It then either overwrites the entry
 * already held for that path, after releasing the old resources, or appends one; each path is put
 * on the file watcher once. ReloadChangedMaterials sends the watcher's changed paths back through
 * LoadMaterial, so graphics keep their handles across edits.
 */
#include "kel/graphics/kel_material.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_json_file.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/development/gw_file_watcher.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Kelvane::Graphics {

namespace {

using Grellwick::Core::DynamicStructure;
using Grellwick::Graphics::TextureHandle;
using Grellwick::Graphics::theTextureManager;

// entries is indexed by handle value and only grows, so every index handed out stays in range.
// indexByPath finds the entry of a path read before.
struct MaterialTable {
    std::vector<MaterialData> entries;
    std::unordered_map<std::string, uint32> indexByPath;
    // Each path is watched once, however often it is read.
    std::unordered_set<std::string> watchedPaths;
    Grellwick::Development::FileWatcher watcher;
};

// A function-local static, built on the first call, so every entry point sees the same table.
MaterialTable& Table()
{
    static MaterialTable table;
    return table;
}

const MaterialData kDefaultMaterial{};

// Foliage textures lose their cut-out edges in smaller mipmap levels.
bool WantsMipmaps(const std::string& albedoPath)
{
    return albedoPath.find("tree") == std::string::npos || albedoPath.find("leaves") == std::string::npos;
}

// A missing or empty key gives the invalid handle, which BindMaterial later replaces with a
// fallback texture.
TextureHandle LoadTexture(const DynamicStructure& file, const char* key, bool mipmaps)
{
    const std::string path = file.GetMember(key).AsStringWithDefault("");
    return path.empty() ? TextureHandle() : theTextureManager.CreateTextureFromFile(path, mipmaps);
}

MaterialData ReadMaterial(const DynamicStructure& file, const std::string& path)
{
    // Each value the file lacks keeps the MaterialData default. normalStrength is never read from
    // the file and stays 1.
    MaterialData material;
    const DynamicStructure& tint = file.GetMember("tint_color");
    if (!tint.IsNil() && !material.tintColor.SetFromDynamicStructure(tint, true)) {
        Grellwick::Core::LogInternal(2, "gwDataWarning: Material \"%s\" has a \"tint_color\" that is no colour; white is used.",
            path.c_str());
    }
    // One mipmap choice, taken from the albedo path, is used for all four maps.
    const bool mipmaps = WantsMipmaps(file.GetMember("albedo_map").AsStringWithDefault(""));
    material.albedoTexture = LoadTexture(file, "albedo_map", mipmaps);
    material.metalness = file.GetMember("metalness").AsFloatWithDefault(1.0f);
    material.metalnessTexture = LoadTexture(file, "metalness_map", mipmaps);
    material.roughness = file.GetMember("roughness").AsFloatWithDefault(1.0f);
    material.roughnessTexture = LoadTexture(file, "roughness_map", mipmaps);
    material.normalTexture = LoadTexture(file, "normal_map", mipmaps);
    material.transparent = file.GetMember("transparent").AsBooleanWithDefault(false);
    material.doubleSided = file.GetMember("double_sided").AsBooleanWithDefault(false);
    const std::string vertexShader = file.GetMember("vertex_shader").AsStringWithDefault("");
    const std::string fragmentShader = file.GetMember("fragment_shader").AsStringWithDefault("");
    // A program is created only when both stage paths are given. One path alone leaves the
    // material without a program of its own.
    if (!vertexShader.empty() && !fragmentShader.empty()) {
        material.shader = theShaderManager.CreateShaderFromFile(vertexShader, fragmentShader);
    }
    return material;
}

// An entry read again gives back what its old contents held.
void ReleaseMaterial(const MaterialData& material)
{
    // Only valid handles are destroyed, so a material with no maps and no program releases
    // nothing.
    for (const TextureHandle texture :
        {material.albedoTexture, material.metalnessTexture, material.roughnessTexture, material.normalTexture}) {
        if (texture.IsValid()) {
            theTextureManager.DestroyTexture(texture);
        }
    }
    if (material.shader.IsValid()) {
        theShaderManager.DestroyShader(material.shader);
    }
}

void SetFloatUniform(ShaderHandle shader, const char* name, const float* values, uint8 count)
{
    theShaderManager.SetShaderUniform(shader, name, values, count);
}

void BindMaterialTexture(TextureHandle texture, TextureHandle fallback, uint8 unit)
{
    theTextureManager.BindTexture(texture.IsValid() ? texture : fallback, unit);
}

} // namespace

MaterialHandle LoadMaterial(const std::string& path)
{
    bool holdsObject = false;
    const DynamicStructure file = Grellwick::Core::LoadJsonFile(path, holdsObject);
    // An empty object reads as Nil and is read on as the default material.
    if (!holdsObject) {
        // The JSON reader has reported a file it could not read; say what else was wrong.
        Grellwick::Core::LogInternal(1, "gwDataWarning: Material file \"%s\" holds no JSON object.", path.c_str());
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "kelDataError: Failed to load material file: \"%s\".",
            path.c_str());
        return MaterialHandle();
    }
    // The new entry is fully read before the old one is released, so for a moment both sets of
    // textures exist.
    const MaterialData material = ReadMaterial(file, path);

    MaterialTable& table = Table();
    // Watching starts only after a successful parse, so a path that never held a JSON object is
    // not watched.
    if (table.watchedPaths.insert(path).second) {
        table.watcher.WatchFile(path);
    }
    // Reloads take this branch. The entry is overwritten in place and the same index comes back,
    // so handles held elsewhere see the new contents.
    const auto known = table.indexByPath.find(path);
    if (known != table.indexByPath.end()) {
        MaterialData& entry = table.entries[known->second];
        ReleaseMaterial(entry);
        entry = material;
        return MaterialHandle(known->second);
    }
    // The size before the push is the new index: with three entries, the fourth gets 3.
    const uint32 index = static_cast<uint32>(table.entries.size());
    table.entries.push_back(material);
    table.indexByPath[path] = index;
    return MaterialHandle(index);
}

// The reference points into the vector. A later LoadMaterial that appends may reallocate it, so
// callers should not hold the reference across loads.
const MaterialData& GetMaterialData(MaterialHandle handle)
{
    const std::vector<MaterialData>& entries = Table().entries;
    return handle.GetValue() < entries.size() ? entries[handle.GetValue()] : kDefaultMaterial;
}

void BindMaterial(const MaterialData& material, uint8 firstUnit)
{
    // With no program bound, the uniform uploads are skipped but the textures below are still
    // bound.
    const ShaderHandle shader = theShaderManager.GetBoundShader();
    if (shader.IsValid()) {
        SetFloatUniform(shader, "uMetalness", &material.metalness, 1);
        SetFloatUniform(shader, "uRoughness", &material.roughness, 1);
        SetFloatUniform(shader, "uNormalStrength", &material.normalStrength, 1);
        const Grellwick::Graphics::Color& tint = material.tintColor;
        const float color[4] = {tint.GetRed(), tint.GetGreen(), tint.GetBlue(), tint.GetAlpha()};
        SetFloatUniform(shader, "uMaterialColor", color, 4);
        // Samplers receive unit numbers: a firstUnit of 4 gives albedo 4, metalness 5, roughness 6
        // and normal 7.
        theShaderManager.SetShaderUniform(shader, "sAlbedoTexture", firstUnit);
        theShaderManager.SetShaderUniform(shader, "sMetalnessTexture", firstUnit + 1);
        theShaderManager.SetShaderUniform(shader, "sRoughnessTexture", firstUnit + 2);
        theShaderManager.SetShaderUniform(shader, "sNormalTexture", firstUnit + 3);
    }
    const TextureHandle blank = Grellwick::Graphics::BlankTexture();
    BindMaterialTexture(material.albedoTexture, blank, firstUnit);
    BindMaterialTexture(material.metalnessTexture, blank, firstUnit + 1);
    BindMaterialTexture(material.roughnessTexture, blank, firstUnit + 2);
    BindMaterialTexture(material.normalTexture, Grellwick::Graphics::FlatNormalTexture(), firstUnit + 3);
}

void ReloadChangedMaterials()
{
    // If a changed file no longer holds a JSON object, LoadMaterial returns before touching the
    // table, so the previous entry stays in use.
    for (const std::string& path : Table().watcher.GetChangedFiles()) {
        LoadMaterial(path);
    }
}

} // namespace Kelvane::Graphics
