/*
 * Casts sunlight shadows with four cascades packed as 2x2 tiles in one depth atlas. Update fits
 * each cascade around a slice of the camera frustum as seen from the sun and stores the light view
 * and the cascade matrices. RenderShadowPass needs those and draws only the shadow casters into
 * the atlas, in a single instanced pass when the driver can pick viewports per vertex, or else in
 * four passes. After the pass, the atlas texture is switched to depth-compare mode. During lit
 * draws, SetShadowUniforms hands the matrices, the atlas and the filter settings to the bound
 * program. SetDisabledShadowUniforms fills the same uniforms when there is no shadow pass.
 */
#include "kel/graphics/kel_cascaded_shadow_maps.h"

#include "grellwick/core/gw_error.h"
#include "kel/graphics/kel_internal_shaders.h"
#include "kel/graphics/kel_render_queue.h"
#include "kel/graphics/kel_renderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace Kelvane::Graphics {

namespace {

using Grellwick::Core::Error::TriggerError;
using Grellwick::Graphics::RenderTarget;
using Grellwick::Graphics::TextureFormat;
using Grellwick::Graphics::theTextureManager;
using Grellwick::Math::Matrix4;
using Grellwick::Math::Vector3;

// IsSinglePassAvailable needs this extension before glViewportIndexedf is used.
constexpr const char* kViewportIndexExtension = "GL_AMD_vertex_shader_viewport_index";
// Only the casters are drawn into the atlas.
constexpr uint32 kShadowPassFlags = kRenderCastsShadows;

// A point through a full 4x4 matrix, divided by the magnitude of its w (the
// sign of w is kept out so that points behind a projection are not mirrored).
Vector3 TransformHomogeneous(const Matrix4& matrix, const Vector3& point)
{
    const Vector3 result = Grellwick::Math::TransformPoint(matrix, point);
    const float* m = matrix.elements;
    // w is the matrix's fourth row (elements 3, 7, 11, 15), taken as an absolute value. A w of
    // exactly zero leaves the point undivided.
    const float w = std::fabs(m[3] * point.x + m[7] * point.y + m[11] * point.z + m[15]);
    return w > 0.0f ? Vector3{result.x / w, result.y / w, result.z / w} : result;
}

// A look-at from the origin along the sun with +Y up. A sun straight above
// (or below) has no side vector against +Y; +Z stands in as the up axis then.
Matrix4 ComputeLightView(const Vector3& sunDirection)
{
    const Vector3 forward = Grellwick::Math::Vector3Normalized(sunDirection);
    Vector3 side = Grellwick::Math::CrossProductCopy(forward, Vector3{0.0f, 1.0f, 0.0f});
    // A squared length under 1e-10 means the sun is within a tiny angle of vertical.
    if (side.LengthSquared() < 1e-10f) {
        side = Grellwick::Math::CrossProductCopy(forward, Vector3{0.0f, 0.0f, 1.0f});
    }
    side = Grellwick::Math::Vector3Normalized(side);
    const Vector3 up = Grellwick::Math::Vector3Normalized(Grellwick::Math::CrossProductCopy(side, forward));
    // The view holds only a rotation, with rows side, up and -forward as in the camera. It has no
    // translation, because the crop below does all the fitting.
    Matrix4 view;
    view[0] = side.x;
    view[4] = side.y;
    view[8] = side.z;
    view[1] = up.x;
    view[5] = up.y;
    view[9] = up.z;
    view[2] = -forward.x;
    view[6] = -forward.y;
    view[10] = -forward.z;
    return view;
}

// An orthographic box two units wide around the light axis, depth from
// +shadowDistance to -shadowDistance, x mirrored.
Matrix4 ComputeLightProjection(float shadowDistance)
{
    Matrix4 projection;
    projection[0] = -1.0f;
    projection[10] = 1.0f / shadowDistance;
    return projection;
}

// The crop that fits the light-space bounds [low, high] of one cascade into clip space.
Matrix4 ComputeCrop(const Vector3& low, const Vector3& high, bool snapToTexels, uint16 mapSize)
{
    // Each scale maps the box's width to the two units of clip space. For low.x -0.3 and high.x
    // 0.5 the scale is 2.5 and the offset -0.25, which sends -0.3 to -1 and 0.5 to +1.
    float scaleX = 2.0f / (high.x - low.x);
    float scaleY = 2.0f / (high.y - low.y);
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    if (snapToTexels) {
        // Rounding 64 / scale up can only shrink the scale, so the box still fits. A scale of 2.5
        // becomes 64 / 26, about 2.46.
        scaleX = 64.0f / std::ceil(64.0f / scaleX);
        scaleY = 64.0f / std::ceil(64.0f / scaleY);
        const float halfMap = static_cast<float>(mapSize) * 0.5f;
        // The offset is rounded up to whole texels of one tile (halfMap texels per clip unit), so
        // the crop moves in texel steps as the camera moves.
        offsetX = std::ceil(-0.5f * (high.x + low.x) * scaleX * halfMap) / halfMap;
        offsetY = std::ceil(-0.5f * (high.y + low.y) * scaleY * halfMap) / halfMap;
    }
    else {
        offsetX = -0.5f * (high.x + low.x) * scaleX;
        offsetY = -0.5f * (high.y + low.y) * scaleY;
    }
    Matrix4 crop;
    crop[0] = scaleX;
    crop[5] = scaleY;
    crop[12] = offsetX;
    crop[13] = offsetY;
    return crop;
}

const std::set<std::string>& DriverExtensions()
{
    // The set is filled once, on the first call; a GL context must be current then. A later
    // context keeps that first list.
    static const std::set<std::string> extensions = [] {
        std::set<std::string> names;
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint index = 0; index < count; ++index) {
            const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(index)));
            if (name != nullptr) {
                names.insert(name);
            }
        }
        return names;
    }();
    return extensions;
}

// Lets shadow samplers compare against the atlas: a lookup answers whether the
// reference depth is nearer than the stored one. The texture manager takes no
// compare state as a filter, and a context rebuild brings a fresh texture, so
// it is set after every shadow pass.
void SetDepthCompare(Grellwick::Graphics::TextureHandle depthTexture)
{
    // The atlas is bound only to set its compare state, and then unbound again.
    theTextureManager.BindTexture(depthTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    theTextureManager.BindTexture(Grellwick::Graphics::InvalidTexture());
}

// The receiving uniforms on the bound program that both the shadowed and the
// unshadowed forms share.
void SetFilterUniforms(uint8 textureUnit, const ShadowSettings& settings)
{
    // All of these go to the program bound now, which must be the receiving one.
    const ShaderHandle shader = theShaderManager.GetBoundShader();
    theShaderManager.SetShaderUniform(shader, "sShadowTexture", textureUnit);
    theShaderManager.SetShaderUniform(shader, "uShadowPoissonSamples", settings.poissonSamples);
    float scales[4];
    for (int cascade = 0; cascade < 4; ++cascade) {
        // Each cascade's Poisson scale is the tile size over its divisor, so mapSize 2048 with
        // divisor 512 gives 4.
        scales[cascade] = static_cast<float>(settings.mapSize) / settings.poissonDivisors[cascade];
    }
    theShaderManager.SetShaderUniform(shader, "uShadowPoissonScales", scales, 4);
    theShaderManager.SetShaderUniform(shader, "uShadowNormalOffset", settings.normalOffset, 4);
    theShaderManager.SetShaderUniform(shader, "uShadowBias", settings.bias, 4);
}

void SetLightMatrices(const Matrix4 (&cascades)[CascadedShadowMaps::kCascadeCount], const Matrix4& lightView)
{
    const ShaderHandle shader = theShaderManager.GetBoundShader();
    for (int cascade = 0; cascade < CascadedShadowMaps::kCascadeCount; ++cascade) {
        // The name is built per element, from "uSunCameraProjection[0]" up to
        // "uSunCameraProjection[3]".
        const std::string name = "uSunCameraProjection[" + std::to_string(cascade) + "]";
        theShaderManager.SetShaderUniform(shader, name, cascades[cascade], true);
    }
    theShaderManager.SetShaderUniform(shader, "uSunCameraView", lightView, true);
}

} // namespace

CascadedShadowMaps::CascadedShadowMaps(const ShadowSettings& settings)
{
    // The atlas is two tiles on a side, so mapSize 1024 makes a 2048 x 2048 target.
    const uint16 side = static_cast<uint16>(settings.mapSize * 2);
    // A colour attachment is made only for debugging; otherwise the target has depth alone.
    const TextureFormat color = settings.debugColorAttachment ? TextureFormat::ARGB8 : TextureFormat::None;
    mShadowTarget = std::make_unique<RenderTarget>(side, side, color, TextureFormat::Depth24);
}

CascadedShadowMaps::~CascadedShadowMaps() = default;

CascadeSplits CascadedShadowMaps::ComputeSplits(uint32 count, float nearPlane, float farPlane, float splitBlend)
{
    // Zero splits are reported and give an empty list.
    if (count == 0) {
        TriggerError(__FILE__, __LINE__, "Expected splits to be sized greater than zero.");
        return {};
    }
    // A tiny near plane is reported, but the splits are still computed with it.
    if (nearPlane <= 0.00001f) {
        TriggerError(__FILE__, __LINE__, "Expected nearPlane to be larger, this could be divide by zero.");
    }
    CascadeSplits splits(count);
    for (uint32 index = 0; index < count; ++index) {
        // t only runs over [0, 0.5) because it divides by 2 * count. With count 4, near 1, far 100
        // and blend 1, the starts are 1, 1.78, 3.16 and 5.62, and only the last cascade stretches
        // to 100.
        const float t = static_cast<float>(index) / static_cast<float>(2 * count);
        const float logarithmic = nearPlane * std::pow(farPlane / nearPlane, t);
        const float uniform = nearPlane + (farPlane - nearPlane) * t;
        splits[index].first = splitBlend * logarithmic + (1.0f - splitBlend) * uniform;
    }
    for (uint32 index = 0; index + 1 < count; ++index) {
        // Each slice ends 0.5% past the next one's start, so neighbouring cascades overlap a
        // little.
        splits[index].second = splits[index + 1].first * 1.005f;
    }
    splits.front().first = nearPlane;
    splits.back().second = farPlane;
    return splits;
}

void CascadedShadowMaps::ComputeCascades(const ShadowSettings& settings, const Matrix4& cameraProjection,
    const Matrix4& cameraWorldToView, const Vector3& sunDirection, Matrix4& lightView,
    Matrix4 (&cascadeMatrices)[kCascadeCount])
{
    // The splits always start at distance 1 and end at the shadow distance, whatever the camera's
    // own planes are.
    const CascadeSplits splits = ComputeSplits(kCascadeCount, 1.0f, settings.shadowDistance, settings.splitBlend);
    lightView = ComputeLightView(sunDirection);
    const Matrix4 lightProjection = ComputeLightProjection(settings.shadowDistance);
    Matrix4 cameraToWorld;
    // The inverse takes the frustum corners from view space back to world space.
    Grellwick::Math::ComputeInverse(cameraWorldToView, cameraToWorld);

    for (int cascade = 0; cascade < kCascadeCount; ++cascade) {
        // These extreme values are replaced by the first corner.
        Vector3 low{1e30f, 1e30f, 1e30f};
        Vector3 high{-1e30f, -1e30f, -1e30f};
        for (const float distance : {splits[cascade].first, splits[cascade].second}) {
            for (const float signX : {-1.0f, 1.0f}) {
                for (const float signY : {-1.0f, 1.0f}) {
                    // At view distance d, a corner's half-width is d / P[0] and its half-height d
                    // / P[5]. Only these two elements are read, so a symmetric projection like the
                    // Camera's is expected.
                    const Vector3 viewCorner{signX * distance / cameraProjection[0],
                        signY * distance / cameraProjection[5], -distance};
                    const Vector3 world = TransformHomogeneous(cameraToWorld, viewCorner);
                    // The eight corners of the slice are bounded in light space.
                    const Vector3 light = TransformHomogeneous(lightView, world);
                    low = {std::min(low.x, light.x), std::min(low.y, light.y), std::min(low.z, light.z)};
                    high = {std::max(high.x, light.x), std::max(high.y, light.y), std::max(high.z, light.z)};
                }
            }
        }
        low = TransformHomogeneous(lightProjection, low);
        high = TransformHomogeneous(lightProjection, high);
        // The crop is fitted to the bounds after they pass through the light projection.
        const Matrix4 crop = ComputeCrop(low, high, settings.snapToTexels, settings.mapSize);
        // Each cascade matrix joins the shared light projection with its own crop.
        // RenderShadowPass then puts the light view in front of it.
        Grellwick::Math::MultiplyMatrices(cascadeMatrices[cascade], lightProjection, crop);
    }
}

void CascadedShadowMaps::Update(const ShadowSettings& settings, const Matrix4& cameraProjection,
    const Matrix4& cameraWorldToView, const Vector3& sunDirection)
{
    ComputeCascades(settings, cameraProjection, cameraWorldToView, sunDirection, mLightView, mCascadeMatrix);
    // The viewport count is the one left by the last shadow pass, so it is 1 before any pass.
    theShaderManager.SetShaderUniform(ShadowShader, "uTotalViewportCount", static_cast<int>(mViewportCount));
}

bool CascadedShadowMaps::IsSinglePassAvailable()
{
    // The extension and the loaded entry point must both be present.
    return DriverExtensions().contains(kViewportIndexExtension) && glViewportIndexedf != nullptr;
}

void CascadedShadowMaps::RenderShadowPass(const ShadowSettings& settings)
{
    theShaderManager.PushShader(ShadowShader);
    // The projection is saved here and restored at the end, because the casters are drawn from the
    // light.
    const Matrix4 savedProjection = GetProjectionMatrix();
    Grellwick::Graphics::BindRenderTarget(*mShadowTarget, 0);
    // White clears the debug colour attachment, when there is one.
    RenderTarget::Clear(*mShadowTarget, Grellwick::Graphics::ColorPalette::White);
    for (int cascade = 0; cascade < kCascadeCount; ++cascade) {
        const std::string name = "uShadowMatrices[" + std::to_string(cascade) + "]";
        // Each uShadowMatrices element is the light view times that cascade's matrix, the full
        // transform into that cascade.
        theShaderManager.SetShaderUniform(ShadowShader, name,
            Grellwick::Math::MultiplyMatricesCopy(mLightView, mCascadeMatrix[cascade]), true);
    }
    // Casters draw their back faces, which keeps lit front faces off themselves.
    glCullFace(GL_FRONT);
    // The count is reset to 1 here; only RenderSinglePass raises it to 4.
    mViewportCount = 1;
    if (settings.singlePass && IsSinglePassAvailable()) {
        RenderSinglePass(settings.mapSize);
    }
    else {
        RenderFourPasses(settings.mapSize);
    }
    glCullFace(GL_BACK);
    Grellwick::Graphics::UnbindRenderTarget(*mShadowTarget);
    // Compare mode is set only after the target is unbound, on the depth texture just written.
    SetDepthCompare(RenderTarget::GetDepthTexture(*mShadowTarget));
    theShaderManager.PopShader();
    SetProjectionMatrix(savedProjection);
    // Rebinding framebuffer 0 leaves the default framebuffer bound for whatever draws next.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Each instance goes to cascade (instance mod 4): one draw covers all four.
void CascadedShadowMaps::RenderSinglePass(uint16 mapSize)
{
    // The tiles are laid out as cascade 0 at (0, 0), 1 at (size, 0), 2 at (0, size) and 3 at
    // (size, size).
    mViewportCount = kCascadeCount;
    theShaderManager.SetShaderUniform(ShadowShader, "uTotalViewportCount", kCascadeCount);
    const float size = static_cast<float>(mapSize);
    for (int cascade = 0; cascade < kCascadeCount; ++cascade) {
        glViewportIndexedf(static_cast<GLuint>(cascade), size * static_cast<float>(cascade % 2),
            size * static_cast<float>(cascade / 2), size, size);
    }
    RenderQueue& queue = TheRenderQueue();
    // With graphic shaders off, the queue keeps the shadow program bound for every caster. They
    // are turned back on right after.
    queue.useGraphicShaders = false;
    // The instance count of 4 lets the program send each copy to its own viewport.
    queue.Render(mLightView, nullptr, kShadowPassFlags, kCascadeCount);
    queue.useGraphicShaders = true;
}

void CascadedShadowMaps::RenderFourPasses(uint16 mapSize)
{
    theShaderManager.SetShaderUniform(ShadowShader, "uTotalViewportCount", 1);
    RenderQueue& queue = TheRenderQueue();
    for (int cascade = 0; cascade < kCascadeCount; ++cascade) {
        // The same 2x2 layout is used here, one viewport per pass. uCurrentViewportIndex tells the
        // program which cascade is being drawn.
        glViewport(mapSize * (cascade % 2), mapSize * (cascade / 2), mapSize, mapSize);
        theShaderManager.SetShaderUniform(ShadowShader, "uCurrentViewportIndex", cascade);
        queue.useGraphicShaders = false;
        queue.Render(mLightView, nullptr, kShadowPassFlags, 1);
        queue.useGraphicShaders = true;
    }
}

void CascadedShadowMaps::SetShadowUniforms(uint8 textureUnit, const ShadowSettings& settings) const
{
    SetLightMatrices(mCascadeMatrix, mLightView);
    // The atlas goes to the caller's texture unit, which the sampler uniform names below.
    theTextureManager.BindTexture(RenderTarget::GetDepthTexture(*mShadowTarget), textureUnit);
    SetFilterUniforms(textureUnit, settings);
}

void CascadedShadowMaps::UnbindShadowTexture(uint8 textureUnit)
{
    theTextureManager.BindTexture(Grellwick::Graphics::InvalidTexture(), textureUnit);
}

// Default-constructed matrices stand in for all five matrices. A blank texture takes the atlas's
// unit so the sampler still has a texture.
void SetDisabledShadowUniforms(uint8 textureUnit, const ShadowSettings& settings)
{
    const Matrix4 identities[CascadedShadowMaps::kCascadeCount];
    SetLightMatrices(identities, Matrix4());
    theTextureManager.BindTexture(Grellwick::Graphics::BlankTexture(), textureUnit);
    SetFilterUniforms(textureUnit, settings);
}

} // namespace Kelvane::Graphics
