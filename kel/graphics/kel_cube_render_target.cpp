/*
 * Manages off-screen cube render targets and the OpenGL objects behind them. Every live target
 * sits in a static list, so the context hooks can delete each target's objects and rebuild them
 * later. Rendering goes BindRenderTarget, then Clear and SetFace for each face, then
 * FinishRendering, which builds the colour mipmaps and returns to the window framebuffer. Cube
 * texture memory is added to the texture manager's total when a texture is made and taken off when
 * it is deleted, using the same byte count both times.
 */
#include "kel/graphics/kel_cube_render_target.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/graphics/gw_renderer.h"
#include "grellwick/graphics/gw_screen.h"

#include <GL/glew.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace Kelvane::Graphics {

namespace {

using Grellwick::Core::Error::TriggerError;
using Grellwick::Graphics::TextureFormat;
using Grellwick::Graphics::theTextureManager;
namespace Renderer = Grellwick::gwImplementation::Renderer;

// A function-local static holds the list. Constructors add to it, destructors erase from it, and
// the two context functions at the end walk it.
std::vector<CubeRenderTarget*>& TargetList()
{
    static std::vector<CubeRenderTarget*> targets;
    return targets;
}

// The six faces of a cube at bytesPerTexel, as the texture memory total counts them.
uint32 CubeBytes(uint16 size, uint32 bytesPerTexel)
{
    // The product is computed in 64 bits and then clamped, because a large cube overflows 32 bits.
    // For example, 16384 × 16384 × 4 × 6 = 6,442,450,944 is cut to 4,294,967,295. Increment and
    // decrement both go through here, so they still match.
    const uint64 bytes = uint64{size} * size * bytesPerTexel * CubeRenderTarget::kFaceCount;
    return static_cast<uint32>(std::min<uint64>(bytes, std::numeric_limits<uint32>::max()));
}

// This relies on the six face enums being consecutive in +X, -X, +Y, -Y, +Z, -Z order. For
// example, face 2 gives GL_TEXTURE_CUBE_MAP_POSITIVE_Y.
GLenum FaceTarget(uint8 face) { return GL_TEXTURE_CUBE_MAP_POSITIVE_X + face; }

// A cube texture bound on the active unit, clamped at its edges, with six
// empty faces of level 0.
uint32 CreateCubeTexture(uint16 size, GLint minification, GLint internalFormat, GLenum format, GLenum type)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // This binds on whichever unit is active and leaves that unit's cube binding at 0 afterwards.
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, minification);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (const GLenum wrap : {GL_TEXTURE_WRAP_R, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
        glTexParameteri(GL_TEXTURE_CUBE_MAP, wrap, GL_CLAMP_TO_EDGE);
    }
    for (uint8 face = 0; face < CubeRenderTarget::kFaceCount; ++face) {
        // A null data pointer allocates storage without uploading anything. Only level 0 exists,
        // so with a mipmapped minification filter the colour cube cannot be sampled until
        // FinishRendering's glGenerateMipmap fills the chain.
        glTexImage2D(FaceTarget(face), 0, internalFormat, size, size, 0, format, type, nullptr);
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return texture;
}

bool CheckBound(bool bound)
{
    if (!bound) {
        TriggerError(__FILE__, __LINE__,
            "kelExternalError: CubeRenderTarget is not yet bound for rendering, call BindRenderTarget() first.");
    }
    // The flag is returned so that callers can report and return in one test.
    return bound;
}

} // namespace

CubeRenderTarget::CubeRenderTarget(uint16 size, TextureFormat colorFormat, TextureFormat depthFormat)
    : mSize(size), mColorFormat(colorFormat), mDepthFormat(depthFormat)
{
    TargetList().push_back(this);
    CreateGraphicsObjects();
}

CubeRenderTarget::~CubeRenderTarget()
{
    DestroyGraphicsObjects();
    std::erase(TargetList(), this);
}

void CubeRenderTarget::Create(std::unique_ptr<CubeRenderTarget>& slot, uint16 size, TextureFormat colorFormat,
    TextureFormat depthFormat)
{
    GLint maximumSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maximumSize);
    // After this error is reported, creation still goes ahead. The slot's previous target is
    // destroyed only when the new one is assigned, so both exist for a moment.
    if (size > maximumSize) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: Expected size to be less than max render buffer size.");
    }
    slot = std::make_unique<CubeRenderTarget>(size, colorFormat, depthFormat);
}

void CubeRenderTarget::Destroy(std::unique_ptr<CubeRenderTarget>& slot) { slot.reset(); }

void CubeRenderTarget::CreateGraphicsObjects()
{
    // Under legacy OpenGL no objects are made, and every handle stays 0.
    if (Renderer::IsLegacyOpenGL()) {
        TriggerError(__FILE__, __LINE__, "kelInternalError: CubeRenderTarget not supported or implemented in Legacy OpenGL.");
        return;
    }
    // The face contents are lost on every rebuild, so the target counts as unrendered until the
    // next FinishRendering.
    mRendered = false;
    // This is context-wide state: filtering reads across face edges for every cube map, not only
    // this one.
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    if (mColorFormat != TextureFormat::None) {
        if (mColorFormat != TextureFormat::ARGB8) {
            TriggerError(__FILE__, __LINE__,
                "kelCubeRenderTarget is currently only supporting ARGB8 color textures, see todo.");
        }
        mColorTexture = CreateCubeTexture(mSize, GL_LINEAR_MIPMAP_LINEAR, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
        // The count covers level 0 only; the mipmap chain is not included.
        theTextureManager.IncrementTextureMemory(CubeBytes(mSize, 4));
    }
    if (mDepthFormat != TextureFormat::None) {
        if (mDepthFormat != TextureFormat::Depth16) {
            TriggerError(__FILE__, __LINE__, "kelCubeRenderTarget is currently only supporting Depth16 textures, see todo.");
        }
        mDepthTexture = CreateCubeTexture(mSize, GL_LINEAR, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
        theTextureManager.IncrementTextureMemory(CubeBytes(mSize, 2));
    }
    else {
        // Without it the faces would be drawn in submission order, far
        // surfaces over near ones.
        glGenRenderbuffers(1, &mDepthRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, mDepthRenderbuffer);
        // This single face-sized buffer serves as depth for all six faces, which is why SetFace
        // clears it each time.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, mSize, mSize);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    glGenFramebuffers(1, &mFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    // Face 0 is attached here so that the completeness check below has attachments to test.
    AttachFace(0);
    // A depth-only target needs GL_NONE here; otherwise a draw buffer with no colour attachment
    // can make the framebuffer incomplete.
    const GLenum drawBuffer = mColorTexture != 0 ? GL_COLOR_ATTACHMENT0 : GL_NONE;
    glDrawBuffers(1, &drawBuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // An incomplete framebuffer is only reported. The objects are kept.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        TriggerError(__FILE__, __LINE__, "gwError: RenderTarget FrameBuffer was not used, won't work. Status: %d",
            static_cast<int>(status));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void CubeRenderTarget::DestroyGraphicsObjects()
{
    // Without a context, deleting would fail. The handles and the texture memory total are then
    // left untouched.
    if (!Renderer::IsContextAvailable()) {
        return;
    }
    if (mColorTexture != 0) {
        glDeleteTextures(1, &mColorTexture);
        theTextureManager.DecrementTextureMemory(CubeBytes(mSize, 4));
        mColorTexture = 0;
    }
    if (mDepthTexture != 0) {
        glDeleteTextures(1, &mDepthTexture);
        theTextureManager.DecrementTextureMemory(CubeBytes(mSize, 2));
        mDepthTexture = 0;
    }
    if (mDepthRenderbuffer != 0) {
        glDeleteRenderbuffers(1, &mDepthRenderbuffer);
        mDepthRenderbuffer = 0;
    }
    if (mFramebuffer != 0) {
        glDeleteFramebuffers(1, &mFramebuffer);
        mFramebuffer = 0;
    }
    // Both flags are reset, so a target that was bound when the context went comes back unbound.
    mRendered = false;
    mBound = false;
}

void CubeRenderTarget::AttachFace(uint8 face) const
{
    // Colour is attached only when it exists. Depth goes to the matching face of the depth cube,
    // or else to the one shared renderbuffer.
    if (mColorTexture != 0) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, FaceTarget(face), mColorTexture, 0);
    }
    if (mDepthTexture != 0) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, FaceTarget(face), mDepthTexture, 0);
    }
    else {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepthRenderbuffer);
    }
}

void BindRenderTarget(CubeRenderTarget& target)
{
    if (target.mBound) {
        TriggerError(__FILE__, __LINE__, "kelExternalError: CubeRenderTarget is already bound for rendering.");
        return;
    }
    target.mBound = true;
    // The framebuffer still holds whichever face was last attached, so call Clear or SetFace
    // before drawing. Only Clear sets the viewport to the face size.
    glBindFramebuffer(GL_FRAMEBUFFER, target.mFramebuffer);
}

void CubeRenderTarget::Clear(CubeRenderTarget& target, const Grellwick::Graphics::Color& color)
{
    if (!CheckBound(target.mBound)) {
        return;
    }
    glViewport(0, 0, target.mSize, target.mSize);
    glClearColor(color.GetRed(), color.GetGreen(), color.GetBlue(), color.GetAlpha());
    // Each face is attached and cleared in turn, which leaves face 5 attached at the end.
    for (uint8 face = 0; face < kFaceCount; ++face) {
        target.AttachFace(face);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
}

void CubeRenderTarget::SetFace(CubeRenderTarget& target, uint8 face)
{
    if (!CheckBound(target.mBound)) {
        return;
    }
    if (face >= kFaceCount) {
        TriggerError(__FILE__, __LINE__, "kelExternalError: Expected a cube face from 0 to 5, not %d.", face);
        return;
    }
    target.AttachFace(face);
    // Only the shared renderbuffer is cleared here. A depth cube keeps the depth each face got
    // from Clear.
    if (target.mDepthRenderbuffer != 0) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
}

void CubeRenderTarget::FinishRendering(CubeRenderTarget& target)
{
    if (!CheckBound(target.mBound)) {
        return;
    }
    if (target.mColorTexture != 0) {
        glBindTexture(GL_TEXTURE_CUBE_MAP, target.mColorTexture);
        // The mipmaps are rebuilt after every render, because level 0 has just changed.
        glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    target.mBound = false;
    target.mRendered = true;
    // The viewport is reset to the full screen whatever it was before the bind.
    glViewport(0, 0, Grellwick::Graphics::ScreenWidth(), Grellwick::Graphics::ScreenHeight());
}

void CubeRenderTarget::BindColorTexture(const CubeRenderTarget& target, bool enable, uint8 textureUnit)
{
    if (target.mColorFormat == TextureFormat::None) {
        TriggerError(__FILE__, __LINE__, "kelExternalError: Cannot bind color texture as it was not created.");
        // On either error, unit 0's cube binding is cleared instead. Unit 0 is left active in
        // every case.
        textureUnit = 0;
        enable = false;
    }
    else if (target.mColorTexture == 0) {
        TriggerError(__FILE__, __LINE__, "kelInternalError: CubeRenderTarget Color texture not created as it should be.");
        textureUnit = 0;
        enable = false;
    }
    glActiveTexture(GL_TEXTURE0 + textureUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, enable ? target.mColorTexture : 0);
    glActiveTexture(GL_TEXTURE0);
}

void CreateCubeTargetsContext()
{
    // This runs after a new context exists, rebuilding every listed target.
    for (CubeRenderTarget* target : TargetList()) {
        target->CreateGraphicsObjects();
    }
}

void DestroyCubeTargetsContext()
{
    // This runs before the context goes, while deleting is still possible.
    for (CubeRenderTarget* target : TargetList()) {
        target->DestroyGraphicsObjects();
    }
}

} // namespace Kelvane::Graphics
