#include "kel/graphics/kel_decal.h"

#include "grellwick/graphics/gw_texture_manager.h"
#include "kel/graphics/kel_internal_shaders.h"
#include "kel/graphics/kel_mesh.h"
#include "kel/graphics/kel_renderer.h"

#include <GL/glew.h>

#include <algorithm>

namespace Kelvane::Graphics {

namespace {

// The decal program reads the scene depth from this unit; units 0 to 3 hold
// the material.
constexpr uint8 kDepthTextureUnit = 5;

std::vector<Decal*>& DecalList()
{
    static std::vector<Decal*> decals;
    return decals;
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
    using Grellwick::Graphics::RenderTarget;
    Grellwick::Graphics::theTextureManager.BindTexture(RenderTarget::GetDepthTexture(*depthSource), kDepthTextureUnit);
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
