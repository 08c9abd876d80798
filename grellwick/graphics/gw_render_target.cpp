/*
 * Implements off-screen render targets as OpenGL framebuffers with up to kMaximumColorAttachments
 * colour textures and one depth attachment. Each target's settings and GL names live in a
 * RenderTargetData record kept in a static registry, so all GL objects can be destroyed and made
 * again from the same settings. Binding checks the mip level, attaches every texture at that level
 * and sets the viewport to the level's size. Unbinding regenerates mipmaps unless they are manual
 * and restores the screen framebuffer and viewport. The single-colour forms bind and unbind the
 * same way with one chosen texture moved into slot 0.
 */
#include "grellwick/graphics/gw_render_target.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/graphics/gw_renderer.h"
#include "grellwick/graphics/gw_screen.h"

#include <GL/glew.h>

#include <algorithm>
#include <limits>
#include <list>

namespace Grellwick::Graphics {

namespace {

using gwImplementation::RenderTargetData;
constexpr int kMaximumColorAttachments = RenderTargetData::kMaximumColorAttachments;

std::list<RenderTargetData*>& TargetList()
{
    // The records of every live target, added by Create and removed by Destroy.
    static std::list<RenderTargetData*> targets;
    return targets;
}

GLint MaximumRenderbufferSize()
{
    GLint size = 0;
    // Queried from the current context on each call.
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &size);
    return size;
}

uint32 FullMipLevelCount(const RenderTargetData& data) { return Graphics::FullMipLevelCount(data.width, data.height); }

// The filters for the texture bound on unit 0; answers the number of levels available.
uint32 SetMipmapFilter(const RenderTargetData& data)
{
    // Without mipmaps the texture has one level, so both filters are linear.
    if (!data.mipmapsEnabled) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        return 1;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return FullMipLevelCount(data);
}

// The mipmap filter, and the levels made again from level 0.
uint32 ApplyMipmapFilter(const RenderTargetData& data)
{
    const uint32 levels = SetMipmapFilter(data);
    if (data.mipmapsEnabled) {
        // Rebuilds every level below 0 from level 0 of the bound texture.
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    return levels;
}

// The side of a level: half the one above, never below a pixel.
GLsizei LevelSide(uint16 side, uint16 mipLevel) { return std::max(1, side >> std::min<uint16>(mipLevel, 15)); }

// A texture of the format with every level the target will use, bound on
// unit 0 with its mipmap filter. Nothing is sent from the CPU: whoever draws
// into the target clears what it needs cleared.
TextureHandle CreateAttachmentTexture(RenderTargetData& data, TextureFormat format)
{
    // The level count matches the count SetMipmapFilter returns, so mipLevelCount agrees with the
    // texture's levels.
    const uint32 levels = data.mipmapsEnabled ? FullMipLevelCount(data) : 1;
    const TextureHandle texture = theTextureManager.CreateDrawingTexture(data.width, data.height, format, levels);
    Core::LogInternal(3, "Created RenderTarget texture: %d    of format: %d   and size: %dx%d pixels\n",
                      static_cast<int>(texture.GetValue()), static_cast<int>(format),
                      theTextureManager.GetTextureWidth(texture), theTextureManager.GetTextureHeight(texture));
    theTextureManager.BindTexture(texture);
    // Every attachment has the same size, so each one sets the same count.
    data.mipLevelCount = SetMipmapFilter(data);
    return texture;
}

void SetNoDrawOrReadBuffer()
{
    // OpenGL ES picks its buffers through the draw-buffer list alone.
    if (!gwImplementation::Renderer::IsEmbeddedProfile()) {
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }
}

void CreateGraphicsObjects(RenderTargetData& data)
{
    if (gwImplementation::Renderer::IsLegacyOpenGL()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: RenderTarget not supported or implemented in Legacy OpenGL.");
    }
    // What is queued so far goes to the driver first: a renderer that draws
    // on threads of its own (the software one) then draws it while the new
    // textures' memory is made and cleared, instead of after.
    glFlush();
    glGenFramebuffers(1, &data.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, data.framebuffer);

    // Without a depth format, a depth renderbuffer is attached; a depth format gets a depth
    // texture further down instead.
    if (data.depthFormat == TextureFormat::None) {
        glGenRenderbuffers(1, &data.depthRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, data.depthRenderbuffer);
        // OpenGL ES wants a sized depth format here.
        const GLenum depthStorage = gwImplementation::Renderer::IsEmbeddedProfile() ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT;
        glRenderbufferStorage(GL_RENDERBUFFER, depthStorage, data.width, data.height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, data.depthRenderbuffer);
    }

    bool hasColor = false;
    for (int index = 0; index < kMaximumColorAttachments; ++index) {
        if (data.colorFormats[index] == TextureFormat::None) {
            continue;
        }
        hasColor = true;
        // Each colour texture keeps its slot index as its attachment point.
        data.colorTextures[index] = CreateAttachmentTexture(data, data.colorFormats[index]);
        // The draw and read buffers stay at none here; BindAllAttachments chooses the draw buffers
        // when the target is bound.
        SetNoDrawOrReadBuffer();
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + index, GL_TEXTURE_2D,
                               theTextureManager.GetOpenGLTexture(data.colorTextures[index]), 0);
    }

    if (data.depthFormat != TextureFormat::None) {
        data.depthTexture = CreateAttachmentTexture(data, data.depthFormat);
        if (!hasColor && !gwImplementation::Renderer::IsEmbeddedProfile()) {
            // On desktop, a depth-only target samples its depth texture as depth values.
            glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_STENCIL_TEXTURE_MODE, GL_DEPTH_COMPONENT);
        }
        SetNoDrawOrReadBuffer();
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D,
                               theTextureManager.GetOpenGLTexture(data.depthTexture), 0);
    }

    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // An incomplete framebuffer is reported, but the objects are kept.
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: RenderTarget FrameBuffer was not used, won't work. Status: %d",
                                  static_cast<int>(status));
    }
    // Leaves the screen framebuffer bound after creation.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void DestroyGraphicsObjects(RenderTargetData& data)
{
    // The GL names are released only while a context is available; otherwise they are left as they
    // are.
    if (!gwImplementation::Renderer::IsContextAvailable()) {
        return;
    }
    for (TextureHandle& texture : data.colorTextures) {
        if (texture.IsValid()) {
            theTextureManager.DestroyTexture(texture);
            // Handles are reset so that a later CreateGraphicsObjects starts from empty slots.
            texture = InvalidTexture();
        }
    }
    if (data.depthTexture.IsValid()) {
        theTextureManager.DestroyTexture(data.depthTexture);
        data.depthTexture = InvalidTexture();
    }
    if (data.depthRenderbuffer != 0) {
        glDeleteRenderbuffers(1, &data.depthRenderbuffer);
        data.depthRenderbuffer = 0;
    }
    if (data.framebuffer != 0) {
        glDeleteFramebuffers(1, &data.framebuffer);
        data.framebuffer = 0;
    }
}

bool CheckMipLevel(const RenderTargetData& data, uint16 mipLevel)
{
    // Without mipmaps, mipLevelCount is 1, so only level 0 is allowed.
    if (mipLevel != 0 && !data.mipmapsEnabled) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwExternalError: Expected mipLevel to be 0 when mipmaps are disabled on the render target.");
        return false;
    }
    // With automatic mipmaps, unbinding rebuilds levels from level 0, so only manual mipmaps allow
    // drawing into other levels.
    if (mipLevel != 0 && !data.manualMipmaps) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwExternalError: RenderTarget expected to use manual mipmaps when rendering to specific levels.");
        return false;
    }
    if (mipLevel >= data.mipLevelCount) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Attempting to BindRenderTarget() with out of range mipLevel.");
        return false;
    }
    return true;
}

void AttachAtLevel(GLenum attachment, TextureHandle texture, uint16 mipLevel)
{
    if (!texture.IsValid()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: InvalidTexture found for a valid format in RenderTarget.");
        return;
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, theTextureManager.GetOpenGLTexture(texture), mipLevel);
}

void BindAllAttachments(RenderTargetData& data, uint16 mipLevel)
{
    glBindFramebuffer(GL_FRAMEBUFFER, data.framebuffer);
    GLenum drawBuffers[kMaximumColorAttachments];
    for (int index = 0; index < kMaximumColorAttachments; ++index) {
        // There is one entry per slot, with GL_NONE for empty slots, so each used slot keeps its
        // attachment number.
        drawBuffers[index] = data.colorFormats[index] != TextureFormat::None ? GL_COLOR_ATTACHMENT0 + index : GL_NONE;
    }
    glDrawBuffers(kMaximumColorAttachments, drawBuffers);
    for (int index = 0; index < kMaximumColorAttachments; ++index) {
        if (data.colorFormats[index] != TextureFormat::None) {
            // Every texture is attached at the requested level, replacing whatever level was
            // attached before.
            AttachAtLevel(GL_COLOR_ATTACHMENT0 + index, data.colorTextures[index], mipLevel);
        }
    }
    if (data.depthFormat != TextureFormat::None) {
        AttachAtLevel(GL_DEPTH_ATTACHMENT, data.depthTexture, mipLevel);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: RenderTarget FrameBuffer was not complete, won't work. Status: %d",
                                  static_cast<int>(status));
    }
    // The viewport covers the level: for 256 by 128 at level 2, it is 64 by 32.
    glViewport(0, 0, LevelSide(data.width, mipLevel), LevelSide(data.height, mipLevel));
}

void UnbindAllAttachments(RenderTargetData& data)
{
    // With automatic mipmaps, each attachment's levels are rebuilt after drawing, and
    // mipLevelCount is taken from the filter.
    if (!data.manualMipmaps) {
        for (int index = 0; index < kMaximumColorAttachments; ++index) {
            if (data.colorTextures[index].IsValid()) {
                theTextureManager.BindTexture(data.colorTextures[index]);
                data.mipLevelCount = ApplyMipmapFilter(data);
            }
        }
        if (data.depthTexture.IsValid()) {
            theTextureManager.BindTexture(data.depthTexture);
            data.mipLevelCount = ApplyMipmapFilter(data);
        }
    }
    theTextureManager.BindTexture(InvalidTexture());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Restores the screen framebuffer and a screen-sized viewport.
    glViewport(0, 0, ScreenWidth(), ScreenHeight());
}

// Runs the action while colour attachment colorIndex stands alone in slot 0.
template <typename Action> void WithSingleColorAttachment(RenderTargetData& data, uint8 colorIndex, Action&& action)
{
    if (colorIndex >= kMaximumColorAttachments) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected colorIndex to name one of the %d colour attachments.",
                                  kMaximumColorAttachments);
        return;
    }
    // The whole record is copied so the real slot arrays can be put back after the action.
    const RenderTargetData saved = data;
    for (int index = 0; index < kMaximumColorAttachments; ++index) {
        data.colorFormats[index] = TextureFormat::None;
        data.colorTextures[index] = InvalidTexture();
    }
    data.colorFormats[0] = saved.colorFormats[colorIndex];
    data.colorTextures[0] = saved.colorTextures[colorIndex];
    action();
    // The action's mip level count is kept, since UnbindAllAttachments may update it while the
    // slots are swapped.
    const uint32 mipLevelCount = data.mipLevelCount;
    std::copy(std::begin(saved.colorFormats), std::end(saved.colorFormats), data.colorFormats);
    std::copy(std::begin(saved.colorTextures), std::end(saved.colorTextures), data.colorTextures);
    data.mipLevelCount = mipLevelCount;
}

} // namespace

RenderTarget::RenderTarget(uint16 width, uint16 height, const std::vector<TextureFormat>& colorFormats, TextureFormat depthFormat,
                           bool mipmapsEnabled, bool manualMipmaps)
{
    Create(width, height, colorFormats, depthFormat, mipmapsEnabled, manualMipmaps);
}

RenderTarget::RenderTarget(uint16 width, uint16 height, TextureFormat colorFormat, TextureFormat depthFormat, bool mipmapsEnabled,
                           bool manualMipmaps)
{
    Create(width, height, std::vector<TextureFormat>{colorFormat}, depthFormat, mipmapsEnabled, manualMipmaps);
}

RenderTarget::~RenderTarget()
{
    if (mData != nullptr) {
        Destroy();
    }
}

void RenderTarget::Create(uint16 width, uint16 height, const std::vector<TextureFormat>& colorFormats, TextureFormat depthFormat,
                          bool mipmapsEnabled, bool manualMipmaps)
{
    if (colorFormats.size() > static_cast<size_t>(kMaximumColorAttachments)) {
        // Reported, and the extra formats are dropped by the min below.
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected less than Maximum Attachement for colorFormats.");
    }
    const GLint maximumSize = MaximumRenderbufferSize();
    // The driver's maximum itself is a size it accepts.
    if (width > maximumSize) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected width to be less than max render buffer size.");
    }
    if (height > maximumSize) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected height to be less than max render buffer size.");
    }
    mData = new RenderTargetData;
    mData->owner = this;
    mData->width = width;
    mData->height = height;
    const size_t count = std::min(colorFormats.size(), static_cast<size_t>(kMaximumColorAttachments));
    std::copy_n(colorFormats.begin(), count, mData->colorFormats);
    mData->depthFormat = depthFormat;
    mData->mipmapsEnabled = mipmapsEnabled;
    mData->manualMipmaps = manualMipmaps;
    // Registered before the GL objects exist, so CreateAllGraphicsContexts also covers it.
    TargetList().push_back(mData);
    CreateGraphicsObjects(*mData);
}

void RenderTarget::Destroy()
{
    if (mData == nullptr) {
        return;
    }
    // The record leaves the registry and is deleted even when DestroyGraphicsObjects had no
    // context.
    DestroyGraphicsObjects(*mData);
    TargetList().remove(mData);
    delete mData;
    mData = nullptr;
}

void RenderTarget::Clear(RenderTarget& target, const Color& color)
{
    // Whichever framebuffer is bound is cleared; the target is not bound here. The viewport is set
    // to the size of level 0.
    glViewport(0, 0, target.mData->width, target.mData->height);
    glClearColor(color.GetRed(), color.GetGreen(), color.GetBlue(), color.GetAlpha());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTarget::BlitMipLevel(RenderTarget& target, uint8 colorIndex, uint16 destinationMipLevel, uint16 sourceMipLevel)
{
    RenderTargetData& data = *target.mData;
    // Both levels are checked against mipLevelCount before anything is bound.
    if (destinationMipLevel >= data.mipLevelCount) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: destinationMipLevel is out of range.");
        return;
    }
    if (sourceMipLevel >= data.mipLevelCount) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: sourceMipLevel is out of range.");
        return;
    }
    const TextureHandle texture = GetColorTexture(target, colorIndex);
    if (!texture.IsValid()) {
        return;
    }
    const GLuint textureName = theTextureManager.GetOpenGLTexture(texture);
    glBindFramebuffer(GL_FRAMEBUFFER, data.framebuffer);
    // The destination level goes into slot 0 of the target's framebuffer, replacing what was
    // attached there.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureName, destinationMipLevel);
    GLuint source = 0;
    // A temporary framebuffer reads the source level of the same texture.
    glGenFramebuffers(1, &source);
    glBindFramebuffer(GL_FRAMEBUFFER, source);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureName, sourceMipLevel);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, data.framebuffer);
    // Linear filtering scales the source level's size to the destination level's size.
    glBlitFramebuffer(0, 0, LevelSide(data.width, sourceMipLevel), LevelSide(data.height, sourceMipLevel), 0, 0,
                      LevelSide(data.width, destinationMipLevel), LevelSide(data.height, destinationMipLevel), GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    // Only the read binding is reset; the target's framebuffer stays bound for drawing, with the
    // destination level in slot 0.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &source);
}

void RenderTarget::SetMipmaps(RenderTarget& target, bool mipmapsEnabled, bool manualMipmaps)
{
    RenderTargetData& data = *target.mData;
    const bool changed = data.mipmapsEnabled != mipmapsEnabled || data.manualMipmaps != manualMipmaps;
    data.mipmapsEnabled = mipmapsEnabled;
    data.manualMipmaps = manualMipmaps;
    // The objects are recreated only when manual mipmaps are turned on. Other changes update only
    // the flags, and the textures keep the levels they were made with.
    if (changed && manualMipmaps) {
        DestroyGraphicsObjects(data);
        CreateGraphicsObjects(data);
    }
}

TextureHandle RenderTarget::GetColorTexture(const RenderTarget& target, uint8 index)
{
    if (index >= kMaximumColorAttachments) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected colorIndex to name one of the %d colour attachments.",
                                  kMaximumColorAttachments);
        return InvalidTexture();
    }
    return target.mData->colorTextures[index];
}

TextureHandle RenderTarget::GetDepthTexture(const RenderTarget& target) { return target.mData->depthTexture; }
uint16 RenderTarget::GetWidth(const RenderTarget& target) { return target.mData->width; }
uint16 RenderTarget::GetHeight(const RenderTarget& target) { return target.mData->height; }
uint32 RenderTarget::GetMipLevelCount(const RenderTarget& target) { return target.mData->mipLevelCount; }

uint16 RenderTarget::GetMaximumSide()
{
    // Clamped into the uint16 range that target sizes use.
    return static_cast<uint16>(std::clamp<GLint>(MaximumRenderbufferSize(), 0, std::numeric_limits<uint16>::max()));
}

void RenderTarget::CreateAllGraphicsContexts()
{
    // Each registered record is rebuilt from its stored sizes and formats.
    for (RenderTargetData* data : TargetList()) {
        CreateGraphicsObjects(*data);
    }
}

void RenderTarget::DestroyAllGraphicsContexts()
{
    for (RenderTargetData* data : TargetList()) {
        // The records stay registered with their names reset, so CreateAllGraphicsContexts can
        // make them again.
        DestroyGraphicsObjects(*data);
    }
}

void BindRenderTarget(RenderTarget& target, uint16 mipLevel)
{
    RenderTargetData& data = *target.GetData();
    if (!CheckMipLevel(data, mipLevel)) {
        return;
    }
    BindAllAttachments(data, mipLevel);
}

void BindRenderTarget(RenderTarget& target, uint8 colorIndex, uint16 mipLevel)
{
    RenderTargetData& data = *target.GetData();
    if (!CheckMipLevel(data, mipLevel)) {
        return;
    }
    // The chosen texture sits alone in slot 0 while the framebuffer is set up, so draws reach only
    // that texture.
    WithSingleColorAttachment(data, colorIndex, [&] { BindAllAttachments(data, mipLevel); });
}

void UnbindRenderTarget(RenderTarget& target) { UnbindAllAttachments(*target.GetData()); }

void UnbindRenderTarget(RenderTarget& target, uint8 colorIndex)
{
    RenderTargetData& data = *target.GetData();
    // Only the chosen texture is in the slots, so with automatic mipmaps only its levels are
    // rebuilt.
    WithSingleColorAttachment(data, colorIndex, [&] { UnbindAllAttachments(data); });
}

} // namespace Grellwick::Graphics
