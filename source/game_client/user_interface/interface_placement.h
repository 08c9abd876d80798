#pragma once
// Where the client's 2D screens put things. The interface is laid out for a
// window 1080 pixels high: screens scale their top-level widgets by the
// interface scale and multiply their interface-pixel offsets by it. Points
// are named by an anchor of a graphic or of the window plus an offset.

#include "grellwick/graphics/gw_graphic.h"

namespace Vellmara::GameClient::UserInterface {

using Grellwick::Graphics::AnchorLocation;
using Grellwick::Math::Vector2;

// The window height / 1080.
float GetInterfaceScale();
// The window height in pixels.
float GetInterfaceHeight();

// The anchor's point of the graphic's scaled, unrotated rectangle plus the
// offset, in the space the graphic is positioned in. An anchor outside 0..8
// gives the offset alone.
Vector2 AnchorTo(const Grellwick::Graphics::Graphic& graphic, AnchorLocation anchor, const Vector2& offset);
// The anchor's point of the window plus the offset, in window pixels.
Vector2 AnchorTo(AnchorLocation anchor, const Vector2& offset);
Vector2 AnchorTo(AnchorLocation anchor, float x, float y);

// A top-level graphic of a screen: its own origin anchor at the window's
// anchor point plus an offset in interface pixels (multiplied by the
// interface scale), and scaled by the interface scale.
void PlaceOnScreen(Grellwick::Graphics::Graphic& graphic, AnchorLocation origin, AnchorLocation screenAnchor,
                   float offsetX, float offsetY);

} // namespace Vellmara::GameClient::UserInterface
