#pragma once
// The GLSL texts of the engine's built-in programs. Each text opens with a
// comment line naming its program, then "#version 150"; most include the
// virtual preludes "kel_shader_api.vert" and "kel_shader_api.frag", which the
// shader manager expands. Programs that differ only in a few steps share one
// text and switch those steps with preprocessor definitions.

#include <string>

namespace Kelvane::kelImplementation {

struct InternalShaderText {
    std::string vertex;
    std::string fragment;
};

InternalShaderText SkyShaderText();
InternalShaderText GridShaderText();
InternalShaderText NoDetailShaderText();
InternalShaderText LowDetailShaderText();
InternalShaderText HighDetailShaderText();
InternalShaderText HighDetailAmbientOcclusionShaderText();
InternalShaderText BloomFilterShaderText();
InternalShaderText BloomDownShaderText();
InternalShaderText BloomUpShaderText();
InternalShaderText BloomCombineShaderText();
InternalShaderText DecalShaderText();
InternalShaderText SimpleCopyShaderText();
InternalShaderText PostEffectsShaderText();
InternalShaderText AnimationShaderText();
InternalShaderText ShadowShaderText();
InternalShaderText AmbientOcclusionShaderText();
InternalShaderText AmbientCombineShaderText();
InternalShaderText AmbientBlurShaderText();
InternalShaderText BillboardShaderText();
InternalShaderText ParticleShaderText();
InternalShaderText VisualizationShaderText();

} // namespace Kelvane::kelImplementation
