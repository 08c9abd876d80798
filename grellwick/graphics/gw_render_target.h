#pragma once
// Off-screen framebuffers: up to four colour attachments and one depth
// attachment, each a texture of the texture manager so that what is drawn
// into it can be drawn or sampled again. Every target is listed so that its
// OpenGL objects can be released before the graphics context goes and
// rebuilt (with fresh, empty textures) after it returns. Main thread only,
// with the context current.

#include "grellwick/core/gw_defines.h"
#include "grellwick/graphics/gw_color.h"
#include "grellwick/graphics/gw_texture_manager.h"

#include <vector>

namespace Grellwick::Graphics {
class RenderTarget;
}

namespace Grellwick::gwImplementation {

using Graphics::TextureFormat;
using Graphics::TextureHandle;

struct RenderTargetData {
    static constexpr int kMaximumColorAttachments = 4;

    Graphics::RenderTarget* owner = nullptr;
    uint16 width = 0;
    uint16 height = 0;
    TextureFormat colorFormats[kMaximumColorAttachments] = {TextureFormat::None, TextureFormat::None, TextureFormat::None,
                                                            TextureFormat::None};
    // None: a depth renderbuffer stands in for the depth texture.
    TextureFormat depthFormat = TextureFormat::None;
    TextureHandle colorTextures[kMaximumColorAttachments];
    TextureHandle depthTexture;
    uint32 depthRenderbuffer = 0;
    uint32 framebuffer = 0;
    uint32 mipLevelCount = 1;
    bool mipmapsEnabled = false;
    // The caller renders every level itself; nothing generates mipmaps.
    bool manualMipmaps = false;
};

} // namespace Grellwick::gwImplementation

namespace Grellwick::Graphics {

class RenderTarget : public Core::Noncopyable {
public:
    // Up to four colour formats in attachment order. Needs a live context.
    // The mipmap settings are those of SetMipmaps, given here so that the
    // attachments are made once with every level they will have. The
    // contents are undefined until something is drawn into the target.
    RenderTarget(uint16 width, uint16 height, const std::vector<TextureFormat>& colorFormats, TextureFormat depthFormat,
                 bool mipmapsEnabled = false, bool manualMipmaps = false);
    // One colour attachment; TextureFormat::None makes a depth-only target.
    RenderTarget(uint16 width, uint16 height, TextureFormat colorFormat, TextureFormat depthFormat,
                 bool mipmapsEnabled = false, bool manualMipmaps = false);
    // Destroys the target when its owner did not.
    ~RenderTarget();

    // Releases the OpenGL objects and the record.
    void Destroy();

    // The target must be bound. Clears colour and depth over the whole target.
    static void Clear(RenderTarget& target, const Color& color);
    static void BlitMipLevel(RenderTarget& target, uint8 colorIndex, uint16 destinationMipLevel, uint16 sourceMipLevel);
    static void SetMipmaps(RenderTarget& target, bool mipmapsEnabled, bool manualMipmaps);

    // The invalid handle for a slot without an attachment.
    static TextureHandle GetColorTexture(const RenderTarget& target, uint8 index);
    static TextureHandle GetDepthTexture(const RenderTarget& target);
    static uint16 GetWidth(const RenderTarget& target);
    static uint16 GetHeight(const RenderTarget& target);
    static uint32 GetMipLevelCount(const RenderTarget& target);
    // The largest side the driver gives a target (at most 65535).
    static uint16 GetMaximumSide();

    // Every listed target, in the order they were made; called right after
    // the context and the textures are created and right before they go.
    static void CreateAllGraphicsContexts();
    static void DestroyAllGraphicsContexts();

    gwImplementation::RenderTargetData* GetData() const { return mData; }

private:
    void Create(uint16 width, uint16 height, const std::vector<TextureFormat>& colorFormats, TextureFormat depthFormat,
                bool mipmapsEnabled, bool manualMipmaps);

    gwImplementation::RenderTargetData* mData = nullptr;
};

// Renders into every attachment at the level.
void BindRenderTarget(RenderTarget& target, uint16 mipLevel);
// Renders into colour attachment colorIndex alone (as attachment 0) and depth.
void BindRenderTarget(RenderTarget& target, uint8 colorIndex, uint16 mipLevel);
// Generates mipmaps (unless manual), returns to the window and its viewport.
void UnbindRenderTarget(RenderTarget& target);
void UnbindRenderTarget(RenderTarget& target, uint8 colorIndex);

} // namespace Grellwick::Graphics
