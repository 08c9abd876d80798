#include "kel/graphics/kel_sky.h"

#include "kel/graphics/kel_shader_manager.h"

namespace Kelvane::Graphics {

Sky::Sky(const SkySettings& settings, ShaderHandle skyShader, MeshHandle mesh) : mSkyShader(skyShader)
{
    SetSkySettings(settings);
    SetShader(skyShader);
    SetMesh(mesh);
    SetObjectToWorld(Matrix4());
    SetCastsShadows(false);
    // Its quad lies on the far plane: drawn last among the opaque graphics it
    // shades only the pixels they leave uncovered.
    SetBackground(true);
}

void Sky::SetSkySettings(const SkySettings& settings)
{
    mSettings = settings;
    // Set on the sky's own program, whichever is bound now.
    const float whiteAndExposure[4] = {settings.whiteRed, settings.whiteGreen, settings.whiteBlue, settings.exposure};
    theShaderManager.SetShaderUniform(mSkyShader, "uCameraWhiteAndExposure", whiteAndExposure, 4);
    theShaderManager.SetShaderUniform(mSkyShader, "uSkyLuminance", &settings.luminance, 1);
    theShaderManager.SetShaderUniform(mSkyShader, "uSkyReileigh", &settings.rayleigh, 1);
    theShaderManager.SetShaderUniform(mSkyShader, "uSkyTurbidity", &settings.turbidity, 1);
}

} // namespace Kelvane::Graphics
