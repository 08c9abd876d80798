#pragma once
// Off-screen cube maps that the 3D scene renders its world into, face by
// face, to make environment maps: a colour cube with mipmaps, built once per
// render, and a depth buffer for the face being drawn (a depth cube when one
// is asked for, otherwise one depth buffer that each face clears). Every
// target is listed so that its OpenGL objects can be released before the
// graphics context goes and rebuilt after it returns. Main thread only, with
// the context current.

#include "grellwick/core/gw_defines.h"
#include "grellwick/graphics/gw_color.h"
#include "grellwick/graphics/gw_texture_manager.h"

#include <memory>

namespace Kelvane::Graphics {

class CubeRenderTarget : public Grellwick::Core::Noncopyable {
public:
    using TextureFormat = Grellwick::Graphics::TextureFormat;

    // Faces 0 to 5 are +X, -X, +Y, -Y, +Z, -Z.
    static constexpr uint8 kFaceCount = 6;

    // Makes a target of size x size texels a face into the slot (replacing
    // what it held) and builds its OpenGL objects. Colour is ARGB8 or None,
    // depth Depth16 or None; other formats are reported and those two used.
    static void Create(std::unique_ptr<CubeRenderTarget>& slot, uint16 size, TextureFormat colorFormat,
        TextureFormat depthFormat);
    // Releases the OpenGL objects and empties the slot.
    static void Destroy(std::unique_ptr<CubeRenderTarget>& slot);

    // Clears every face to the colour, and the depth.
    static void Clear(CubeRenderTarget& target, const Grellwick::Graphics::Color& color);
    // Directs rendering to one face, with a cleared depth buffer.
    static void SetFace(CubeRenderTarget& target, uint8 face);
    // Ends rendering: builds the colour mipmaps, returns to the window and its
    // viewport, and marks the target rendered.
    static void FinishRendering(CubeRenderTarget& target);
    // False from every (re)build of the OpenGL objects until the next finished render.
    static bool IsRendered(const CubeRenderTarget& target) { return target.mRendered; }
    // Binds the colour cube (or nothing, when enable is false) on the unit.
    static void BindColorTexture(const CubeRenderTarget& target, bool enable, uint8 textureUnit);

    static uint16 GetSize(const CubeRenderTarget& target) { return target.mSize; }
    static uint32 GetColorTexture(const CubeRenderTarget& target) { return target.mColorTexture; }

    // The slot functions make and end targets; the destructor releases.
    CubeRenderTarget(uint16 size, TextureFormat colorFormat, TextureFormat depthFormat);
    ~CubeRenderTarget();

    void CreateGraphicsObjects();
    void DestroyGraphicsObjects();

private:
    friend void BindRenderTarget(CubeRenderTarget& target);
    void AttachFace(uint8 face) const;

    uint16 mSize;
    TextureFormat mColorFormat;
    TextureFormat mDepthFormat;
    uint32 mFramebuffer = 0;
    uint32 mColorTexture = 0;
    uint32 mDepthTexture = 0;
    // Stands in for the depth cube when the target has none.
    uint32 mDepthRenderbuffer = 0;
    bool mRendered = false;
    bool mBound = false;
};

// Starts rendering into the target; a target already bound is reported.
void BindRenderTarget(CubeRenderTarget& target);

// Every listed target; called after the render queue's context hooks.
void CreateCubeTargetsContext();
void DestroyCubeTargetsContext();

} // namespace Kelvane::Graphics
