#pragma once
// Constants shared by the client's interface code: the interface palette the
// widgets and name tags draw with, the colours of the sprite-button styles,
// the racing interface's text shadow, the title scene's fade length and the component type the racetrack graphic
// places spectators for. All are built before the program's entry runs and
// never change.

#include "grellwick/core/gw_uuid.h"
#include "grellwick/game/gw_game_timer.h"
#include "grellwick/graphics/gw_color.h"

namespace Vellmara::GameClient {

// The interface palette, thirteen entries in this order. Other code and the
// comments name a colour by its entry number.
namespace InterfacePalette {

using Grellwick::Graphics::Color;

extern const Color kWhite;           // entry 1: checked checkbox fill; name-tag text
extern const Color kBlue;            // entry 2: outlines, slider handle at rest, selected tab
extern const Color kPink;            // entry 3
extern const Color kOrange;          // entry 4
extern const Color kPanel;           // entry 5: half-transparent panels and unchecked fill
extern const Color kPressed;         // entry 6: clicked style-3 button, dragged slider handle
extern const Color kHovered;         // entry 7: anything under the mouse or focused
extern const Color kRed;             // entry 8: style-3 button at rest
extern const Color kDisabled;        // entry 9: anything disabled
extern const Color kCoral;           // entry 10
extern const Color kNameTagCoral;    // entry 11, a copy of entry 10: name tags
extern const Color kSpareCoral;      // entry 12, a copy of entry 10
extern const Color kNameTagBlue;     // entry 13: name tags

} // namespace InterfacePalette

// The background colours of a sprite button of one style.
struct ButtonStyleColors {
    Grellwick::Graphics::Color atRest;
    Grellwick::Graphics::Color hovered;
    // In the frame of the click.
    Grellwick::Graphics::Color clicked;
};

// Styles 0, 1 and 2 have colours of their own; every other style takes the
// palette's red (entries 8, 7 and 6).
const ButtonStyleColors& GetButtonStyleColors(int style);

// The shadow behind the racing interface's texts (name tags, swarm bar, win
// or lose screen).
extern const Grellwick::Graphics::Color kTextShadowColor;

// The title scene's fade-in.
extern const Grellwick::Game::GameTimer kTitleFadeTime;

// The component type for which the racetrack graphic places spectators
// instead of creating a component.
extern const Grellwick::Core::Uuid kSpectatorComponentType;

} // namespace Vellmara::GameClient
