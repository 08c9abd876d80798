#pragma once
// The base of everything drawn in 2D: a placement (position, origin, scale,
// rotation, depth), a colour and the active, visible and relative-to-parent
// flags. A frame updates and draws a tree of graphics through the virtual
// operations; drawing goes through the renderer's matrix stack. Main thread
// only.

#include "grellwick/graphics/gw_color.h"
#include "grellwick/graphics/gw_screen.h"
#include "grellwick/math/gw_vector.h"

namespace Grellwick::Graphics {

// A point of a graphic's rectangle. Any other value behaves like TopLeft.
enum class AnchorLocation : int32 {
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

    virtual void SetColor(const Color& color) { mColor = color; }
    virtual PixelSpace GetPixelWidth() const { return 0; }
    virtual PixelSpace GetPixelHeight() const { return 0; }
    virtual void OnUpdate(float deltaTime) {}
    virtual void OnRender() = 0;
    // Places the graphic's own pixel space: scaled, moved by -origin x scale,
    // rotated about the origin, moved to the position less the camera's share
    // at z = depth, all within the parent's transform.
    virtual void ApplyTransform();
    virtual void PopTransform();

    // Draws with the transform when visible.
    void Render();
    // Calls OnUpdate when active.
    void Update(float deltaTime);

    void SetPosition(const Math::Vector2& position) { mPosition = position; }
    void SetPosition(float x, float y) { mPosition = {x, y}; }
    const Math::Vector2& GetPosition() const { return mPosition; }
    // The origin from the anchor at the current pixel size, plus the offset;
    // it is not updated when the size changes later.
    void SetOrigin(AnchorLocation anchor, const Math::Vector2& offset);
    const Math::Vector2& GetOrigin() const { return mOrigin; }
    // Negative scales are refused with a report.
    void SetScale(float scale);
    void SetScale(float scaleX, float scaleY);
    const Math::Vector2& GetScale() const { return mScale; }
    // Degrees about the z axis, around the origin.
    void SetRotation(float degrees) { mRotation = degrees; }
    float GetRotation() const { return mRotation; }
    void SetDepth(float depth) { mDepth = depth; }
    float GetDepth() const { return mDepth; }
    void SetVisible(bool visible) { mVisible = visible; }
    bool IsVisible() const { return mVisible; }
    void SetActive(bool active) { mActive = active; }
    bool IsActive() const { return mActive; }
    void SetRelativeToParent(bool relative) { mRelativeToParent = relative; }
    bool IsRelativeToParent() const { return mRelativeToParent; }
    // How much of the active camera's position is subtracted (0 = fixed).
    void SetCameraFactor(const Math::Vector2& factor) { mCameraFactor = factor; }
    const Math::Vector2& GetCameraFactor() const { return mCameraFactor; }
    const Color& GetColor() const { return mColor; }

    // Strictly inside the scaled rectangle placed by position and origin, in
    // the position's space; rotation, camera and parents are ignored.
    bool IsPointContained(const Math::Vector2& point) const;

private:
    Math::Vector2 mPosition;
    Math::Vector2 mCameraFactor{1.0f, 1.0f};
    // Pivot in unscaled pixels from the top-left corner.
    Math::Vector2 mOrigin;
    Math::Vector2 mScale{1.0f, 1.0f};
    float mRotation = 0.0f;
    // The z of the translation and the sort key within a list.
    float mDepth = 0.0f;
    bool mActive = true;
    bool mVisible = true;
    bool mRelativeToParent = true;
    Color mColor;
};

} // namespace Grellwick::Graphics
