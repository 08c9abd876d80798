/*
 * Implements what every graphic shares: the matrix push and pop around drawing, the visible and
 * active gates on Render and Update, origin placement from an anchor, the scale check and the
 * rectangle hit test. Render calls ApplyTransform, then OnRender, then PopTransform, so the
 * renderer's matrix stack stays balanced. ToPixelSpace converts float sizes from the derived
 * shapes to pixel units.
 */
#include "grellwick/graphics/gw_graphic.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/graphics/gw_camera.h"
#include "grellwick/graphics/gw_renderer.h"

#include <cmath>

namespace Grellwick::Graphics {

namespace Renderer = gwImplementation::Renderer;

void Graphic::SetColor(const Color& color) { mColor = color; }

void Graphic::ApplyTransform()
{
    // PushMatrix is balanced by PopTransform's PopMatrix. An override of either one must keep them
    // paired, or the parent's transform is lost.
    Renderer::PushMatrix();
    const Math::Vector2 camera = GetActiveCamera()->GetPosition();
    // The camera's share is its position times the factor. For position (100, 50), camera (40, 20)
    // and factor (0.5, 1), the graphic moves to (80, 30).
    Renderer::Translate(mPosition.x - camera.x * mCameraFactor.x, mPosition.y - camera.y * mCameraFactor.y, mDepth);
    Renderer::Rotate(mRotation, 0.0f, 0.0f, 1.0f);
    // The last call acts first on a vertex: the origin (ox, oy) is scaled to (ox*sx, oy*sy), and
    // this Translate brings it to (0, 0), which the rotation leaves fixed.
    Renderer::Translate(-mOrigin.x * mScale.x, -mOrigin.y * mScale.y, 0.0f);
    Renderer::Scale(mScale.x, mScale.y, 1.0f);
}

void Graphic::PopTransform() { Renderer::PopMatrix(); }

void Graphic::Render()
{
    if (!mVisible) {
        return;
    }
    ApplyTransform();
    OnRender();
    PopTransform();
}

void Graphic::Update(float deltaTime)
{
    if (mActive) {
        OnUpdate(deltaTime);
    }
}

void Graphic::SetOrigin(AnchorLocation anchor, const Math::Vector2& offset)
{
    // The sizes are read through the virtual getters at the moment of the call.
    const float width = GetPixelWidth();
    const float height = GetPixelHeight();
    Math::Vector2 point;
    switch (anchor) {
    case AnchorLocation::Center: point = {width / 2.0f, height / 2.0f}; break;
    case AnchorLocation::TopCenter: point = {width / 2.0f, 0.0f}; break;
    case AnchorLocation::TopRight: point = {width, 0.0f}; break;
    case AnchorLocation::CenterLeft: point = {0.0f, height / 2.0f}; break;
    case AnchorLocation::CenterRight: point = {width, height / 2.0f}; break;
    case AnchorLocation::BottomLeft: point = {0.0f, height}; break;
    case AnchorLocation::BottomCenter: point = {width / 2.0f, height}; break;
    case AnchorLocation::BottomRight: point = {width, height}; break;
    // TopLeft and any unlisted value keep the point at (0, 0), so the origin is the offset alone.
    default: break;
    }
    mOrigin = point + offset;
}

void Graphic::SetScale(float scale) { SetScale(scale, scale); }

void Graphic::SetScale(float scaleX, float scaleY)
{
    // A negative value on either axis leaves both axes unchanged; zero is accepted.
    if (scaleX < 0.0f || scaleY < 0.0f) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwExternalError: Cannot set negative scales, perhaps use SetFlipped on the Sprite?");
        return;
    }
    mScale = {scaleX, scaleY};
}

bool Graphic::IsPointContained(const Math::Vector2& point) const
{
    const float left = mPosition.x - mOrigin.x * mScale.x;
    const float top = mPosition.y - mOrigin.y * mScale.y;
    // For position (10, 0), origin (5, 0), scale 2 and width 8, the rectangle spans x from 0 to
    // 16.
    const float right = left + static_cast<float>(GetPixelWidth()) * mScale.x;
    const float bottom = top + static_cast<float>(GetPixelHeight()) * mScale.y;
    return left < point.x && point.x < right && top < point.y && point.y < bottom;
}

} // namespace Grellwick::Graphics

namespace Grellwick::gwImplementation {

Graphics::PixelSpace ToPixelSpace(double value)
{
    // 2^63: the first double beyond the signed 64-bit range.
    constexpr double kBeyondInt64 = 9223372036854775808.0;
    // The negated less-than also catches NaN, which compares false; casting a double beyond int64
    // would be undefined behaviour.
    if (!(std::fabs(value) < kBeyondInt64)) {
        return 0;
    }
    return static_cast<Graphics::PixelSpace>(static_cast<int64>(value));
}

} // namespace Grellwick::gwImplementation
