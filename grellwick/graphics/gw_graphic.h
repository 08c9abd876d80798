#pragma once
// The base of everything drawn in 2D: a placement (position, origin, scale,
// rotation, depth), a colour and the visible, active and relative-to-parent
// flags, with the virtual operations through which a frame updates and draws
// a tree of graphics. Main thread only.
//
// A graphic draws in its own pixel space, its content's top-left corner at
// (0, 0). Render pushes the renderer's object matrix so that this space is
// scaled, moved so the origin sits at (0, 0), rotated about the origin, and
// moved to the position (less the camera's share) at z = depth, all inside
// the parent's transform.

#include "grellwick/core/gw_defines.h"
#include "grellwick/graphics/gw_color.h"
#include "grellwick/graphics/gw_screen.h"
#include "grellwick/math/gw_vector.h"

namespace Grellwick::Graphics {

// A point of a graphic's rectangle, used to place its origin. Any other value
// places the origin at the offset alone, like TopLeft.
enum class AnchorLocation : uint8 {
    Center = 0,
    TopLeft = 1,
    TopCenter = 2,
    TopRight = 3,
    CenterLeft = 4,
    CenterRight = 5,
    BottomLeft = 6,
    BottomCenter = 7,
    BottomRight = 8,
};

class Graphic {
public:
    Graphic() = default;
    virtual ~Graphic() = default;

    virtual void SetColor(const Color& color);
    virtual PixelSpace GetPixelWidth() const { return 0; }
    virtual PixelSpace GetPixelHeight() const { return 0; }
    // Seconds since the last update.
    virtual void OnUpdate(float deltaTime) {}
    virtual void OnRender() = 0;
    virtual void ApplyTransform();
    virtual void PopTransform();

    // Draws with the transform when visible.
    void Render();
    // Calls OnUpdate when active.
    void Update(float deltaTime);

    void SetPosition(const Math::Vector2& position) { mPosition = position; }
    void SetPosition(float x, float y) { mPosition = {x, y}; }
    const Math::Vector2& GetPosition() const { return mPosition; }

    // The origin becomes the anchor's point of the current pixel size plus the
    // offset, in unscaled pixels. It is not moved when the size changes later.
    void SetOrigin(AnchorLocation anchor, const Math::Vector2& offset);
    const Math::Vector2& GetOrigin() const { return mOrigin; }

    // Negative scales are reported and leave the scale unchanged.
    void SetScale(float scale);
    void SetScale(float scaleX, float scaleY);
    const Math::Vector2& GetScale() const { return mScale; }

    // Degrees about the z axis, around the origin; positive turns
    // counter-clockwise on the screen.
    void SetRotation(float degrees) { mRotation = degrees; }
    float GetRotation() const { return mRotation; }

    // Also the sort key in a graphic list, read when the graphic is added.
    void SetDepth(float depth) { mDepth = depth; }
    float GetDepth() const { return mDepth; }

    void SetVisible(bool visible) { mVisible = visible; }
    bool IsVisible() const { return mVisible; }
    void SetActive(bool active) { mActive = active; }
    bool IsActive() const { return mActive; }
    // Only graphics relative to their parent are supported inside a list.
    void SetRelativeToParent(bool relative) { mRelativeToParent = relative; }
    bool IsRelativeToParent() const { return mRelativeToParent; }

    // How much of the active camera's position is subtracted: (1, 1) follows
    // the camera fully, (0, 0) stays put on the screen.
    void SetCameraFactor(const Math::Vector2& factor) { mCameraFactor = factor; }
    const Math::Vector2& GetCameraFactor() const { return mCameraFactor; }

    const Color& GetColor() const { return mColor; }

    // Strictly inside the scaled, unrotated rectangle placed by the position
    // and origin; the point is in the same space as the position.
    bool IsPointContained(const Math::Vector2& point) const;

protected:
    Math::Vector2 mPosition;
    Math::Vector2 mCameraFactor{1.0f, 1.0f};
    Math::Vector2 mOrigin;
    Math::Vector2 mScale{1.0f, 1.0f};
    float mRotation = 0.0f;
    float mDepth = 0.0f;
    bool mActive = true;
    bool mVisible = true;
    bool mRelativeToParent = true;
    Color mColor;
};

} // namespace Grellwick::Graphics

namespace Grellwick::gwImplementation {

// A pixel size from a float already rounded or truncated by the caller: the
// integer part kept to its low 16 bits; not-a-number and values beyond the
// 64-bit range give 0.
Graphics::PixelSpace ToPixelSpace(double value);

} // namespace Grellwick::gwImplementation
