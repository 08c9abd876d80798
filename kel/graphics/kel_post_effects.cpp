#include "kel/graphics/kel_post_effects.h"

#include "kel/graphics/kel_internal_shaders.h"
#include "kel/graphics/kel_mesh.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

namespace Kelvane::Graphics {

namespace {

using Grellwick::Graphics::RenderTarget;
using Grellwick::Graphics::TextureFormat;
using Grellwick::Graphics::TextureHandle;
using Grellwick::Graphics::TextureWrap;
using Grellwick::Graphics::theTextureManager;

// Bloom blurs at most this many successively halved levels.
constexpr uint32 kMaximumBloomLevels = 6;
// The smallest side of the bloom targets.
constexpr uint16 kMinimumBloomSide = 100;

std::vector<BloomEffects*>& BloomList()
{
    static std::vector<BloomEffects*> effects;
    return effects;
}

// A new pair at the size replaces the old one; an empty size leaves none.
// With mipmaps, every level is made at once and rendered into by the passes themselves.
void MakeTargetPair(uint16 width, uint16 height, TextureFormat colorFormat, bool mipmaps,
    std::unique_ptr<RenderTarget>& first, std::unique_ptr<RenderTarget>& second)
{
    // The old pair goes first, so that two pairs never take memory at once.
    first.reset();
    second.reset();
    if (width == 0 || height == 0) {
        return;
    }
    first = std::make_unique<RenderTarget>(width, height, colorFormat, TextureFormat::Depth24, mipmaps, mipmaps);
    second = std::make_unique<RenderTarget>(width, height, colorFormat, TextureFormat::Depth24, mipmaps, mipmaps);
}

bool HasSize(const std::unique_ptr<RenderTarget>& target, uint16 width, uint16 height)
{
    return target && RenderTarget::GetWidth(*target) == width && RenderTarget::GetHeight(*target) == height;
}

TextureHandle ColorTexture(const RenderTarget& target, uint8 index = 0)
{
    return RenderTarget::GetColorTexture(target, index);
}

void ClampToEdge(TextureHandle texture)
{
    if (texture.IsValid()) {
        theTextureManager.SetTextureWrapMode(texture, TextureWrap::ClampToEdge, TextureWrap::ClampToEdge);
    }
}

void DrawScreenQuad() { RenderVisualMesh(GetFullScreenQuadMesh()); }

// The quad into one level of the target with the bound program.
void DrawInto(RenderTarget& target, uint16 mipLevel)
{
    Grellwick::Graphics::BindRenderTarget(target, mipLevel);
    DrawScreenQuad();
    Grellwick::Graphics::UnbindRenderTarget(target);
}

// The quad into colour attachment 0 of the scene alone, added by the caller's blending.
void DrawIntoSceneColor(RenderTarget& sceneTarget)
{
    Grellwick::Graphics::BindRenderTarget(sceneTarget, uint8{0}, uint16{0});
    DrawScreenQuad();
    Grellwick::Graphics::UnbindRenderTarget(sceneTarget, 0);
}

void EnableAdditiveBlending()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
}

void RestoreBlendingAndDepth()
{
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Only the levels from first to last of the texture on unit 0 are visible to sampling.
void LimitSampledLevels(GLint first, GLint last)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, first);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, last);
}

} // namespace

// The pair is made by the first render, at the scene target's size.
BloomEffects::BloomEffects() { BloomList().push_back(this); }

BloomEffects::~BloomEffects()
{
    std::erase(BloomList(), this);
    DestroyTargets();
}

void BloomEffects::CreateTargets(uint16 width, uint16 height)
{
    MakeTargetPair(width, height, TextureFormat::RGBA16F, true, mTargetA, mTargetB);
}

void BloomEffects::DestroyTargets()
{
    mTargetB.reset();
    mTargetA.reset();
}

void BloomEffects::PrepareTargets(const RenderTarget& sceneTarget)
{
    const uint16 width = std::max(kMinimumBloomSide, RenderTarget::GetWidth(sceneTarget));
    const uint16 height = std::max(kMinimumBloomSide, RenderTarget::GetHeight(sceneTarget));
    if (!HasSize(mTargetA, width, height)) {
        CreateTargets(width, height);
    }
}

void BloomEffects::Render(RenderTarget& sceneTarget)
{
    PrepareTargets(sceneTarget);
    ClampToEdge(ColorTexture(*mTargetA));
    ClampToEdge(ColorTexture(*mTargetB));

    // Only what is brighter than white, into B.
    theTextureManager.BindTexture(ColorTexture(sceneTarget));
    glDisable(GL_DEPTH_TEST);
    theShaderManager.BindShader(BloomFilterShader);
    DrawInto(*mTargetB, 0);

    const uint32 levelCount = std::min(kMaximumBloomLevels, RenderTarget::GetMipLevelCount(*mTargetA));
    BlurDown(levelCount);
    AddUp(levelCount);

    theShaderManager.BindShader(BloomCombineShader);
    theTextureManager.BindTexture(ColorTexture(*mTargetB));
    DrawIntoSceneColor(sceneTarget);
    RestoreBlendingAndDepth();
}

// Each level is blurred across (into A) and down (back into B), then halved
// into the next level of B.
void BloomEffects::BlurDown(uint32 levelCount)
{
    theShaderManager.BindShader(BloomDownShader);
    for (uint32 level = 0; level < levelCount; ++level) {
        theShaderManager.SetShaderUniform(BloomDownShader, "uMipLevel", static_cast<int>(level));
        for (const bool across : {true, false}) {
            RenderTarget& source = across ? *mTargetB : *mTargetA;
            RenderTarget& destination = across ? *mTargetA : *mTargetB;
            theShaderManager.SetShaderUniform(BloomDownShader, "uBlurDirection",
                Grellwick::Math::Vector2{across ? 1.0f : 0.0f, across ? 0.0f : 1.0f});
            Grellwick::Graphics::BindRenderTarget(destination, static_cast<uint16>(level));
            theTextureManager.BindTexture(ColorTexture(source));
            DrawScreenQuad();
            Grellwick::Graphics::UnbindRenderTarget(destination);
        }
        if (level + 1 < levelCount) {
            RenderTarget::BlitMipLevel(*mTargetB, 0, static_cast<uint16>(level + 1), static_cast<uint16>(level));
        }
    }
}

// From the smallest level up, each level of B is added onto the one above it.
void BloomEffects::AddUp(uint32 levelCount)
{
    theShaderManager.BindShader(BloomUpShader);
    EnableAdditiveBlending();
    const TextureHandle blurred = ColorTexture(*mTargetB);
    for (uint32 level = levelCount; level-- > 1;) {
        theShaderManager.SetShaderUniform(BloomUpShader, "uMipLevel", static_cast<int>(level));
        Grellwick::Graphics::BindRenderTarget(*mTargetB, static_cast<uint16>(level - 1));
        theTextureManager.BindTexture(blurred);
        // The level written is hidden from sampling, so no level is read and
        // written in the same draw.
        LimitSampledLevels(static_cast<GLint>(level), static_cast<GLint>(level));
        DrawScreenQuad();
        LimitSampledLevels(0, 1000);
        Grellwick::Graphics::UnbindRenderTarget(*mTargetB);
    }
}

// The pair is made by the first render, at the scene target's size.
AmbientOcclusionEffects::AmbientOcclusionEffects() = default;

AmbientOcclusionEffects::~AmbientOcclusionEffects()
{
    mTargetB.reset();
    mTargetA.reset();
}

void AmbientOcclusionEffects::CreateTargets(uint16 width, uint16 height)
{
    MakeTargetPair(width, height, TextureFormat::ARGB8, false, mTargetA, mTargetB);
}

void AmbientOcclusionEffects::PrepareTargets(const RenderTarget& sceneTarget)
{
    const uint16 width = RenderTarget::GetWidth(sceneTarget);
    const uint16 height = RenderTarget::GetHeight(sceneTarget);
    if (!HasSize(mTargetA, width, height)) {
        CreateTargets(width, height);
    }
}

void AmbientOcclusionEffects::Render(RenderTarget& sceneTarget, const std::function<void()>& whileOccluding)
{
    glDisable(GL_DEPTH_TEST);
    PrepareTargets(sceneTarget);
    const TextureHandle depth = RenderTarget::GetDepthTexture(sceneTarget);
    const TextureHandle ambient = ColorTexture(sceneTarget, 1);
    for (const TextureHandle texture : {depth, ambient, ColorTexture(*mTargetA)}) {
        ClampToEdge(texture);
    }

    // The visible fraction of each pixel's surroundings, into A.
    theShaderManager.BindShader(AmbientOcclusionShader);
    theTextureManager.BindTexture(depth, 0);
    theTextureManager.BindTexture(ambient, 1);
    DrawInto(*mTargetA, 0);
    if (whileOccluding) {
        whileOccluding();
    }

    // Smoothed within each surface, into B.
    theShaderManager.BindShader(AmbientBlurShader);
    theTextureManager.BindTexture(ColorTexture(*mTargetA), 0);
    theTextureManager.BindTexture(depth, 1);
    DrawInto(*mTargetB, 0);

    // The ambient light, darkened by it, added onto the lit colour.
    EnableAdditiveBlending();
    theShaderManager.BindShader(AmbientCombineShader);
    theTextureManager.BindTexture(ambient, 0);
    theTextureManager.BindTexture(ColorTexture(*mTargetB), 1);
    DrawIntoSceneColor(sceneTarget);
    theTextureManager.BindTexture(TextureHandle(), 1);
    RestoreBlendingAndDepth();
}

// Nothing is made here: each effect makes its pair at its next render, at the
// scene target's size, which the window's size alone does not tell.
void CreatePostEffectsContext() {}

void DestroyPostEffectsContext()
{
    for (BloomEffects* bloom : BloomList()) {
        bloom->DestroyTargets();
    }
}

} // namespace Kelvane::Graphics
