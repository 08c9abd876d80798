#pragma once
// Sun shadows for the 3D scene: the camera's view range is split into four
// cascades, each rendered from the sun into one quadrant of a single depth
// texture (cascade k at quadrant (k mod 2, k div 2)), and the lit programs
// sample that atlas with Poisson filtering. The shadow pass draws the render
// queue's shadow casters with the built-in shadow program, in one pass that
// spreads the instances over four viewports when the driver offers
// "GL_AMD_vertex_shader_viewport_index", else in four passes. Distances are
// world units. Main thread only, with the graphics context current.

#include "grellwick/graphics/gw_render_target.h"
#include "grellwick/math/gw_matrix.h"
#include "grellwick/math/gw_vector.h"

#include <memory>
#include <utility>
#include <vector>

namespace Kelvane::Graphics {

struct ShadowSettings {
    // Far end of the last cascade, and half the depth range of the light's box.
    float shadowDistance = 500.0f;
    // Weight of the logarithmic split against the uniform one.
    float splitBlend = 0.756842f;
    // Moves each cascade's crop in whole texels and its scale in 1/64 steps,
    // so that shadow edges do not crawl as the camera moves.
    bool snapToTexels = true;
    // Edge of one cascade in texels; the atlas is twice this each way.
    uint16 mapSize = 2048;
    int32 poissonSamples = 8;
    // Filter radius of each cascade in texels.
    float poissonDivisors[4] = {1.391f, 1.005f, 0.963f, 1.0378f};
    float bias[4] = {0.000137f, 0.000074f, 0.000305f, 0.001905f};
    float normalOffset[4] = {0.035f, 0.05f, 0.05f, 0.05f};
    // Use the one-pass viewport path when the driver has it.
    bool singlePass = true;
    // Gives the atlas a colour attachment too, to look at while debugging.
    bool debugColorAttachment = false;
};

// Per cascade the view-space distances (near, far) it covers.
using CascadeSplits = std::vector<std::pair<float, float>>;

class CascadedShadowMaps : public Grellwick::Core::Noncopyable {
public:
    using Matrix4 = Grellwick::Math::Matrix4;
    using Vector3 = Grellwick::Math::Vector3;

    static constexpr int kCascadeCount = 4;

    // Creates the depth atlas (needs a live context).
    explicit CascadedShadowMaps(const ShadowSettings& settings);
    virtual ~CascadedShadowMaps();

    // count cascades from nearPlane to farPlane: a blend of logarithmic and
    // uniform splits, neighbours overlapping by half a percent.
    static CascadeSplits ComputeSplits(uint32 count, float nearPlane, float farPlane, float splitBlend);

    // The light view (a look-at from the origin along sunDirection, the
    // direction towards the sun, with +Y up) and per cascade the light
    // projection with the crop that fits the cascade's slice of the camera
    // frustum. No GL work.
    static void ComputeCascades(const ShadowSettings& settings, const Matrix4& cameraProjection,
        const Matrix4& cameraWorldToView, const Vector3& sunDirection, Matrix4& lightView,
        Matrix4 (&cascadeMatrices)[kCascadeCount]);

    // The light view and the four cascade matrices for this frame.
    void Update(const ShadowSettings& settings, const Matrix4& cameraProjection, const Matrix4& cameraWorldToView,
        const Vector3& sunDirection);
    // Draws the queue's shadow casters (render flag 8) into the atlas.
    void RenderShadowPass(const ShadowSettings& settings);
    // Binds the atlas to the unit and sets the receiving uniforms on the bound program.
    void SetShadowUniforms(uint8 textureUnit, const ShadowSettings& settings) const;
    static void UnbindShadowTexture(uint8 textureUnit);

    const Matrix4& GetLightView() const { return mLightView; }
    const Matrix4& GetCascadeMatrix(int cascade) const { return mCascadeMatrix[cascade]; }
    // 4 after a one-pass shadow pass, 1 after four passes.
    uint8 GetViewportCount() const { return mViewportCount; }
    const Grellwick::Graphics::RenderTarget& GetShadowTarget() const { return *mShadowTarget; }

    // Whether the driver offers the one-pass viewport path (asked once per run).
    static bool IsSinglePassAvailable();

private:
    void RenderSinglePass(uint16 mapSize);
    void RenderFourPasses(uint16 mapSize);

    Matrix4 mLightView;
    Matrix4 mCascadeMatrix[kCascadeCount];
    uint8 mViewportCount = 1;
    std::unique_ptr<Grellwick::Graphics::RenderTarget> mShadowTarget;
};

// For programs that expect shadow uniforms while shadows are off: identity
// matrices and the blank white texture, so every lookup reads full light.
void SetDisabledShadowUniforms(uint8 textureUnit, const ShadowSettings& settings);

} // namespace Kelvane::Graphics
