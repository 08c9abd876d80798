/*
 * Computes the interface scale from the window height and turns anchor names into points, on a
 * graphic's scaled rectangle or on the window; PlaceOnScreen combines them to set a top-level
 * graphic's origin, position and scale.
 */
#include "source/game_client/user_interface/interface_placement.h"

#include "grellwick/graphics/gw_screen.h"

#include <optional>

namespace Vellmara::GameClient::UserInterface {

namespace {

// The height the interface is laid out for.
constexpr float kDesignHeight = 1080.0f;

// The anchor's point of a width x height rectangle whose top-left is at 0, 0;
// an anchor outside 0..8 has none.
std::optional<Vector2> AnchorPoint(AnchorLocation anchor, float width, float height)
{
    switch (anchor) {
    case AnchorLocation::Center: return Vector2{width / 2.0f, height / 2.0f};
    case AnchorLocation::TopLeft: return Vector2{0.0f, 0.0f};
    case AnchorLocation::TopCenter: return Vector2{width / 2.0f, 0.0f};
    case AnchorLocation::TopRight: return Vector2{width, 0.0f};
    case AnchorLocation::CenterLeft: return Vector2{0.0f, height / 2.0f};
    case AnchorLocation::CenterRight: return Vector2{width, height / 2.0f};
    case AnchorLocation::BottomLeft: return Vector2{0.0f, height};
    case AnchorLocation::BottomCenter: return Vector2{width / 2.0f, height};
    case AnchorLocation::BottomRight: return Vector2{width, height};
    }
    // Reached only for a value outside the nine named anchors.
    return std::nullopt;
}

} // namespace

// A 720-pixel-high window gives about 0.667 and a 2160-pixel one gives 2.
float GetInterfaceScale() { return GetInterfaceHeight() / kDesignHeight; }

float GetInterfaceHeight() { return static_cast<float>(Grellwick::Graphics::ScreenHeight()); }

Vector2 AnchorTo(const Grellwick::Graphics::Graphic& graphic, AnchorLocation anchor, const Vector2& offset)
{
    const Vector2& scale = graphic.GetScale();
    // The origin is in unscaled pixels, so it is scaled before it is taken off: position 500, 300
    // with origin 50, 20 at scale 2 gives a top-left of 400, 260.
    const Vector2 topLeft = graphic.GetPosition() - Vector2{graphic.GetOrigin().x * scale.x, graphic.GetOrigin().y * scale.y};
    const float width = static_cast<float>(graphic.GetPixelWidth()) * scale.x;
    const float height = static_cast<float>(graphic.GetPixelHeight()) * scale.y;
    const std::optional<Vector2> point = AnchorPoint(anchor, width, height);
    // Without an anchor point the offset is returned alone, not added to the top-left.
    return point ? topLeft + offset + *point : offset;
}

Vector2 AnchorTo(AnchorLocation anchor, const Vector2& offset)
{
    const float width = static_cast<float>(Grellwick::Graphics::ScreenWidth());
    const float height = static_cast<float>(Grellwick::Graphics::ScreenHeight());
    // An unknown anchor adds nothing, leaving the offset as the point.
    return offset + AnchorPoint(anchor, width, height).value_or(Vector2{});
}

Vector2 AnchorTo(AnchorLocation anchor, float x, float y) { return AnchorTo(anchor, Vector2{x, y}); }

void PlaceOnScreen(Grellwick::Graphics::Graphic& graphic, AnchorLocation origin, AnchorLocation screenAnchor,
                   float offsetX, float offsetY)
{
    const float scale = GetInterfaceScale();
    graphic.SetOrigin(origin, {});
    // Only the offset is scaled, not the anchor point: offset 100, 40 at scale 0.5 lands 50, 20
    // pixels from the window's anchor.
    graphic.SetPosition(AnchorTo(screenAnchor, offsetX * scale, offsetY * scale));
    graphic.SetScale(scale);
}

} // namespace Vellmara::GameClient::UserInterface
