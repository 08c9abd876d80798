#pragma once
// The engine's built-in GLSL programs, compiled from text held in the
// program, and the default values of the uniforms they share. Each handle
// stays invalid until its program is created.

#include "grellwick/graphics/gw_color.h"
#include "grellwick/math/gw_matrix.h"
#include "grellwick/math/gw_vector.h"
#include "kel/graphics/kel_shader_manager.h"

#include <string>

namespace Kelvane::Graphics {

extern ShaderHandle SkyShader;
extern ShaderHandle GridShader;
extern ShaderHandle NoDetailShader;
extern ShaderHandle LowDetailShader;
extern ShaderHandle HighDetailShader;
extern ShaderHandle HighDetailAmbientOcclusionShader;
extern ShaderHandle BloomFilterShader;
extern ShaderHandle BloomDownShader;
extern ShaderHandle BloomUpShader;
extern ShaderHandle BloomCombineShader;
extern ShaderHandle DecalShader;
extern ShaderHandle SimpleCopyShader;
extern ShaderHandle PostEffectsShader;
extern ShaderHandle AnimationShader;
extern ShaderHandle ShadowShader;
extern ShaderHandle AmbientOcclusionShader;
extern ShaderHandle AmbientCombineShader;
extern ShaderHandle AmbientBlurShader;
extern ShaderHandle BillboardShader;
extern ShaderHandle ParticleShader;
extern ShaderHandle VisualizationShader;

// Builds the built-in programs (each call a new set), assigns the handles and
// sets the shared defaults on every program.
void CreateInternalShaders();
// Puts the shared defaults back on every program, whatever scenes set since
// (the sun, the shadows, the occlusion flag).
void ResetInternalShaderDefaults();
// Whether a set of built-in programs exists; the shader manager creates one
// with the first graphics context otherwise.
bool AreInternalShadersCreated();
// True for the programs that graphics may keep in passes that otherwise
// force a program of their own; never for an invalid handle.
bool IsInternalShader(ShaderHandle handle);

// Typed setters on every program: a matrix is 16 floats, a vector 2 or 4.
void SetGlobalUniform(const std::string& name, const Grellwick::Math::Matrix4& value);
void SetGlobalUniform(const std::string& name, const Grellwick::Math::Vector2& value);
void SetGlobalUniform(const std::string& name, const Grellwick::Math::Vector4& value);
// Red, green, blue, alpha.
void SetGlobalUniform(const std::string& name, const Grellwick::Graphics::Color& value);
void SetGlobalUniform(const std::string& name, float value);
// Integers, samplers (texture units) and booleans.
void SetGlobalUniform(const std::string& name, int value);

} // namespace Kelvane::Graphics
