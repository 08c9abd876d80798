#pragma once
// The daytime sky: a graphic of the full-screen quad drawn by the render
// queue with the built-in sky program, an analytic scattering model lit by
// the scene's sun. It never casts a shadow but shows in environment maps, and
// it is a background graphic: drawn where nothing opaque is.
// Main thread only.

#include "kel/graphics/kel_graphic.h"

namespace Kelvane::Graphics {

struct SkySettings {
    // Stops.
    float exposure = 1.5f;
    float whiteRed = 4.0f;
    float whiteGreen = 4.25f;
    float whiteBlue = 4.5f;
    float turbidity = 8.0f;
    float luminance = 1.05f;
    float rayleigh = 1.25f;
};

class Sky : public Graphic {
public:
    // The mesh is the full-screen quad; the program keeps the settings.
    Sky(const SkySettings& settings, ShaderHandle skyShader, MeshHandle mesh);

    // Keeps a copy and sets the sky program's white point and exposure,
    // luminance, Rayleigh factor and turbidity.
    void SetSkySettings(const SkySettings& settings);
    const SkySettings& GetSkySettings() const { return mSettings; }

private:
    ShaderHandle mSkyShader;
    SkySettings mSettings;
};

} // namespace Kelvane::Graphics
