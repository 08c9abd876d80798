#include "kel/graphics/kel_decal.h"

#include "grellwick/graphics/gw_texture_manager.h"
#include "kel/graphics/kel_internal_shaders.h"
#include "kel/graphics/kel_mesh.h"
#include "kel/graphics/kel_renderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <memory>

namespace Kelvane::Graphics {

namespace {

// The decal program reads the scene depth from this unit; units 0 to 3 hold
// the material.
constexpr uint8 kDepthTextureUnit = 5;

// Never destroyed: a decal held by a process-wide object (a racetrack) may be
// destroyed at exit after a list with static storage would already be gone.
std::vector<Decal*>& DecalList()
{
    static auto* decals = new std::vector<Decal*>;
    return *decals;
}

// The decal program in use, and its depth unit set once per program (a new
// set of built-in programs brings a new one).
ShaderHandle PrepareDecalShader()
{
    static ShaderHandle sDecalShader;
    if (sDecalShader != DecalShader) {
        sDecalShader = DecalShader;
        if (sDecalShader.IsValid()) {
            theShaderManager.SetShaderUniform(sDecalShader, "sDepthTexture", kDepthTextureUnit);
        }
    }
    return sDecalShader;
}

// Decals drawn into the very target whose depth they read would sample a
// texture that is attached for writing, which OpenGL leaves undefined. They
// read a copy of that depth instead, kept from frame to frame.
std::unique_ptr<Grellwick::Graphics::RenderTarget>& DepthCopy()
{
    static std::unique_ptr<Grellwick::Graphics::RenderTarget> copy;
    return copy;
}

bool IsBoundForDrawing(const Grellwick::Graphics::RenderTarget& target)
{
    GLint drawFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    return drawFramebuffer != 0 && static_cast<uint32>(drawFramebuffer) == target.GetData()->framebuffer;
}

// The depth texture the decals may read: the source's own, or a copy of it
// when the source is the target being drawn into.
Grellwick::Graphics::TextureHandle ReadableDepth(const Grellwick::Graphics::RenderTarget& source)
{
    using Grellwick::Graphics::RenderTarget;
    const Grellwick::Graphics::TextureHandle depth = RenderTarget::GetDepthTexture(source);
    if (!depth.IsValid() || !IsBoundForDrawing(source)) {
        return depth;
    }
    const uint16 width = RenderTarget::GetWidth(source);
    const uint16 height = RenderTarget::GetHeight(source);
    std::unique_ptr<RenderTarget>& copy = DepthCopy();
    if (!copy || RenderTarget::GetWidth(*copy) != width || RenderTarget::GetHeight(*copy) != height) {
        copy = std::make_unique<RenderTarget>(width, height, Grellwick::Graphics::TextureFormat::None,
            source.GetData()->depthFormat);
    }
    const GLuint sourceFramebuffer = source.GetData()->framebuffer;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sourceFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy->GetData()->framebuffer);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, sourceFramebuffer);
    return RenderTarget::GetDepthTexture(*copy);
}

void DrawDecal(const Decal& decal)
{
    PushRendererState();
    MultiplyObjectMatrix(decal.GetDecalToWorld());
    BindMaterial(GetMaterialData(decal.GetMaterial()), 0);
    RenderVisualMesh(GetBoxMesh());
    PopRendererState();
}

} // namespace

Decal::Decal(const std::string& materialPath, const Matrix4& decalToWorld)
    : mDecalToWorld(decalToWorld), mMaterial(LoadMaterial(materialPath))
{
    DecalList().push_back(this);
}

Decal::~Decal()
{
    std::vector<Decal*>& decals = DecalList();
    const auto found = std::find(decals.begin(), decals.end(), this);
    if (found != decals.end()) {
        *found = decals.back();
        decals.pop_back();
    }
}

const std::vector<Decal*>& GetDecals() { return DecalList(); }

void ReleaseDecalDepthCopy() { DepthCopy().reset(); }

void RenderDecals(const Grellwick::Graphics::RenderTarget* depthSource)
{
    if (depthSource == nullptr) {
        return;
    }
    const ShaderHandle shader = PrepareDecalShader();
    if (DecalList().empty() || !shader.IsValid()) {
        return;
    }
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    glDepthMask(GL_FALSE);
    theShaderManager.PushShader(shader);
    Grellwick::Graphics::theTextureManager.BindTexture(ReadableDepth(*depthSource), kDepthTextureUnit);
    for (const Decal* decal : DecalList()) {
        if (decal->IsVisible()) {
            DrawDecal(*decal);
        }
    }
    Grellwick::Graphics::theTextureManager.BindTexture(Grellwick::Graphics::TextureHandle(), kDepthTextureUnit);
    theShaderManager.PopShader();
    glDepthMask(depthWrites);
}

} // namespace Kelvane::Graphics
