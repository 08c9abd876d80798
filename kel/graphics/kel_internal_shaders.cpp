/*
 * Builds every built-in GLSL program from its embedded text by walking one table that pairs each
 * exported handle with its text function, then loads the shared uniform defaults onto the
 * programs. CreateInternalShaders fills the handles in table order and ends with
 * ResetInternalShaderDefaults, which writes the particle program's own shadow values first and the
 * engine-wide defaults second. The SetGlobalUniform overloads turn matrices, vectors and colours
 * into float arrays for the shader manager's all-program setter, and the default setup goes
 * through them. AreInternalShadersCreated and IsInternalShader only read the handles.
 */
#include "kel/graphics/kel_internal_shaders.h"

#include "kel/graphics/implementation/kely_internal_shader_texts.h"

namespace Kelvane::Graphics {

// Each stays invalid until CreateInternalShaders assigns it through the table below. A new
// built-in program needs a global here, an extern in the header and a row in the table.
ShaderHandle SkyShader;
ShaderHandle GridShader;
ShaderHandle NoDetailShader;
ShaderHandle LowDetailShader;
ShaderHandle HighDetailShader;
ShaderHandle HighDetailAmbientOcclusionShader;
ShaderHandle BloomFilterShader;
ShaderHandle BloomDownShader;
ShaderHandle BloomUpShader;
ShaderHandle BloomCombineShader;
ShaderHandle DecalShader;
ShaderHandle SimpleCopyShader;
ShaderHandle PostEffectsShader;
ShaderHandle AnimationShader;
ShaderHandle ShadowShader;
ShaderHandle AmbientOcclusionShader;
ShaderHandle AmbientCombineShader;
ShaderHandle AmbientBlurShader;
ShaderHandle BillboardShader;
ShaderHandle ParticleShader;
ShaderHandle VisualizationShader;

namespace {

using Grellwick::Math::Matrix4;
using Grellwick::Math::Vector2;
using Grellwick::Math::Vector4;

using kelImplementation::InternalShaderText;

// Every built-in program in the order it is created, with the text it is built from.
struct InternalProgram {
    ShaderHandle* handle;
    InternalShaderText (*text)();
};

// Rows are created top to bottom. AreInternalShadersCreated tests only SkyShader, so that row must
// stay in the table.
const InternalProgram kInternalPrograms[] = {
    {&SkyShader, kelImplementation::SkyShaderText},
    {&GridShader, kelImplementation::GridShaderText},
    {&NoDetailShader, kelImplementation::NoDetailShaderText},
    {&LowDetailShader, kelImplementation::LowDetailShaderText},
    {&HighDetailShader, kelImplementation::HighDetailShaderText},
    {&HighDetailAmbientOcclusionShader, kelImplementation::HighDetailAmbientOcclusionShaderText},
    {&BloomFilterShader, kelImplementation::BloomFilterShaderText},
    {&BloomDownShader, kelImplementation::BloomDownShaderText},
    {&BloomUpShader, kelImplementation::BloomUpShaderText},
    {&BloomCombineShader, kelImplementation::BloomCombineShaderText},
    {&DecalShader, kelImplementation::DecalShaderText},
    {&SimpleCopyShader, kelImplementation::SimpleCopyShaderText},
    {&PostEffectsShader, kelImplementation::PostEffectsShaderText},
    {&AnimationShader, kelImplementation::AnimationShaderText},
    {&ShadowShader, kelImplementation::ShadowShaderText},
    {&AmbientOcclusionShader, kelImplementation::AmbientOcclusionShaderText},
    {&AmbientCombineShader, kelImplementation::AmbientCombineShaderText},
    {&AmbientBlurShader, kelImplementation::AmbientBlurShaderText},
    {&BillboardShader, kelImplementation::BillboardShaderText},
    {&ParticleShader, kelImplementation::ParticleShaderText},
    {&VisualizationShader, kelImplementation::VisualizationShaderText},
};

// The particle program's own shadow values; the shared defaults that follow
// set the same uniforms on every program.
void SetParticleShaderDefaults()
{
    const float normalOffset[4] = {0.05f, 0.05f, 0.05f, 0.05f};
    const float poissonScales[4] = {1500.0f, 2000.0f, 2250.0f, 2500.0f};
    const float bias[4] = {0.0f, 0.0f, 0.0001f, 0.0002f};
    theShaderManager.SetShaderUniform(ParticleShader, "uShadowNormalOffset", normalOffset, 4);
    theShaderManager.SetShaderUniform(ParticleShader, "uShadowPoissonScales", poissonScales, 4);
    theShaderManager.SetShaderUniform(ParticleShader, "uShadowBias", bias, 4);
}

void SetInternalShaderDefaults()
{
    // All six transform uniforms start from the same default-constructed Matrix4, sent as 16
    // floats by the matrix overload.
    const Matrix4 identity;
    for (const char* name : {"uObjectToWorld", "uWorldToView", "uViewToProjection", "uObjectToProjection",
             "uObjectToView", "uSunCameraView"}) {
        SetGlobalUniform(name, identity);
    }
    // These integers act as switches: 1 turns high dynamic range, ambient occlusion and
    // tonemapping on for every program until a scene changes them.
    SetGlobalUniform("uIsHighDynamicRange", 1);
    SetGlobalUniform("uIsAmbientOcclusionEnabled", 1);
    SetGlobalUniform("uTonemap", 1);
    // White point red, green, blue and the exposure in stops.
    SetGlobalUniform("uCameraWhiteAndExposure", Vector4{4.0f, 4.25f, 4.5f, 1.5f});
    SetGlobalUniform("uSkyLuminance", 1.05f);
    SetGlobalUniform("uSkyTurbidity", 8.0f);
    SetGlobalUniform("uSkyReileigh", 1.25f);
    // The single-view defaults: instancing off, one viewport, index 0.
    SetGlobalUniform("uInstancedRendering", 0);
    SetGlobalUniform("uTotalViewportCount", 1);
    SetGlobalUniform("uCurrentViewportIndex", 0);
    // Texture units.
    SetGlobalUniform("sDepthTexture", 0);
    SetGlobalUniform("sAmbientColorTexture", 1);
    SetGlobalUniform("uMipLevel", 0);
    SetGlobalUniform("uBlurDirection", Vector2{0.0f, 0.0f});
    SetGlobalUniform("uViewportSize", Vector2{0.0f, 0.0f});
    SetGlobalUniform("sEnvironmentCubeTexture", 8);
    SetGlobalUniform("sShadowTexture", 4);
    SetGlobalUniform("uShadowPoissonSamples", 8);
    SetGlobalUniform("uShadowPoissonScales", Vector4{1500.0f, 2000.0f, 2250.0f, 2500.0f});
    SetGlobalUniform("uShadowNormalOffset", Vector4{0.05f, 0.05f, 0.05f, 0.05f});
    SetGlobalUniform("uShadowBias", Vector4{0.000137f, 0.000074f, 0.000305f, 0.001905f});
    // Unit vector from the scene towards the sun.
    SetGlobalUniform("uSunLightDirection", Vector4{-0.447766751f, 0.373415232f, 0.812444329f, 0.422158539f});
    const Vector4 white{1.0f, 1.0f, 1.0f, 1.0f};
    SetGlobalUniform("uSunLightColor", white);
    SetGlobalUniform("uAmbientLightColor", white);
    SetGlobalUniform("uMaterialColor", white);
    SetGlobalUniform("uMetalness", 1.0f);
    SetGlobalUniform("uRoughness", 1.0f);
    SetGlobalUniform("uNormalStrength", 1.0f);
    // Units 0 to 3 (albedo, metalness, roughness, normal) match BindMaterial called with a first
    // unit of 0.
    SetGlobalUniform("sAlbedoTexture", 0);
    SetGlobalUniform("sMetalnessTexture", 1);
    SetGlobalUniform("sRoughnessTexture", 2);
    SetGlobalUniform("sNormalTexture", 3);
}

} // namespace

// Sends the elements array as stored, so the uniform gets Matrix4's memory layout of 16 floats.
void SetGlobalUniform(const std::string& name, const Matrix4& value)
{
    theShaderManager.SetShaderUniform(name, value.elements, 16);
}

void SetGlobalUniform(const std::string& name, const Vector2& value)
{
    const float values[2] = {value.x, value.y};
    theShaderManager.SetShaderUniform(name, values, 2);
}

void SetGlobalUniform(const std::string& name, const Vector4& value)
{
    const float values[4] = {value.x, value.y, value.z, value.w};
    theShaderManager.SetShaderUniform(name, values, 4);
}

// Goes through the Vector4 overload, so the colour reaches the programs as four floats.
void SetGlobalUniform(const std::string& name, const Grellwick::Graphics::Color& value)
{
    SetGlobalUniform(name, Vector4{value.GetRed(), value.GetGreen(), value.GetBlue(), value.GetAlpha()});
}

void SetGlobalUniform(const std::string& name, int value) { theShaderManager.SetShaderUniform(name, value); }

void SetGlobalUniform(const std::string& name, float value) { theShaderManager.SetShaderUniform(name, &value, 1); }

// Each call compiles the whole table again and reassigns every handle. The defaults follow, so a
// new set starts from the same values.
void CreateInternalShaders()
{
    for (const InternalProgram& program : kInternalPrograms) {
        const InternalShaderText text = program.text();
        *program.handle = theShaderManager.CreateShaderFromData(text.vertex, text.fragment);
    }
    ResetInternalShaderDefaults();
}

void ResetInternalShaderDefaults()
{
    SetParticleShaderDefaults();
    SetInternalShaderDefaults();
}

bool AreInternalShadersCreated()
{
    // The first program of the set.
    return SkyShader.IsValid();
}

// Checked first because an invalid handle would otherwise equal any built-in handle that is still
// invalid because it was never created.
bool IsInternalShader(ShaderHandle handle)
{
    if (!handle.IsValid()) {
        return false;
    }
    // Nine of the twenty-one built-in programs are listed. Grid, HighDetailAmbientOcclusion,
    // Decal, SimpleCopy, PostEffects and the bloom and ambient programs return false.
    for (const ShaderHandle& internal : {SkyShader, NoDetailShader, LowDetailShader, HighDetailShader, ShadowShader,
             BillboardShader, ParticleShader, VisualizationShader, AnimationShader}) {
        if (handle == internal) {
            return true;
        }
    }
    return false;
}

} // namespace Kelvane::Graphics
