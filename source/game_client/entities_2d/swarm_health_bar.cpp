#include "source/game_client/entities_2d/swarm_health_bar.h"

#include "grellwick/core/gw_string.h"
#include "grellwick/express/graphics/gwx_shadowed_text.h"
#include "source/game_client/client_constants.h"
#include "source/game_client/user_interface/interface_placement.h"
#include "source/game_state/race_session_state.h"
#include "source/game_state/racecar_state.h"

namespace Vellmara::GameClient {

namespace {

using Grellwick::Graphics::AnchorLocation;
using Grellwick::Graphics::Color;
using Grellwick::Graphics::ColorPalette;

// Bar pixels, before the interface scale.
constexpr uint16 kBarWidth = 800;
constexpr uint16 kBarHeight = 80;
// Interface pixels below the top of the screen.
constexpr float kBarTopMargin = 50.0f;
// Interface pixels in from the top corners to the two texts.
constexpr float kTextMargin = 20.0f;
constexpr float kTimeCharacterSize = 70.0f;
constexpr float kRacetrackNameCharacterSize = 50.0f;

// A text made for one frame at a corner of the screen; both size and scale
// follow the interface scale.
void RenderCornerText(const std::string& text, float characterSize, AnchorLocation corner, float offsetX)
{
    GrellwickExpress::Graphics::ShadowedText shadowed(text, characterSize * UserInterface::GetInterfaceScale(),
                                                      Grellwick::Graphics::Text::BuiltInFontName, kTextShadowColor);
    UserInterface::PlaceOnScreen(shadowed, corner, corner, offsetX, kTextMargin);
    shadowed.Render();
}

} // namespace

Color SwarmHealthColor(uint32 creatureCount, uint32 swarmSize)
{
    if (creatureCount > swarmSize / 2) {
        return ColorPalette::Green;
    }
    if (creatureCount > swarmSize / 4) {
        return ColorPalette::Yellow;
    }
    if (creatureCount > swarmSize / 6) {
        return ColorPalette::PellowOrange;
    }
    return ColorPalette::Red;
}

SwarmHealthBar::SwarmHealthBar(GameState::RacecarIndex racecarIndex)
    : mRacecarIndex(racecarIndex), mBar(ColorPalette::Green, ColorPalette::Black)
{
    mBar.SetTotalHealth(GameState::kSwarmSize);
}

void SwarmHealthBar::OnUpdate(float deltaTime)
{
    if (!GameState::IsValidRacecarIndex(mRacecarIndex)) {
        SetVisible(false);
        return;
    }
    SetVisible(true);
    const uint8 creatureCount = GameState::GetRacecar(mRacecarIndex).GetCreatureCount();
    mBar.SetTotalHealth(GameState::kSwarmSize);
    mBar.SetHealth(creatureCount);
    // The size first, so that the origin is taken from the bar's own size.
    mBar.SetSize(kBarWidth, kBarHeight);
    UserInterface::PlaceOnScreen(mBar, AnchorLocation::TopCenter, AnchorLocation::TopCenter, 0.0f, kBarTopMargin);
    mBar.SetFillColor(SwarmHealthColor(creatureCount, GameState::kSwarmSize));
    mBar.Update(deltaTime);
}

void SwarmHealthBar::OnRender()
{
    mBar.Render();
    if (!GameState::IsValidRacecarIndex(mRacecarIndex)) {
        return;
    }
    const uint32 timeSinceReset = GameState::GetRacecar(mRacecarIndex).GetTimeSinceReset().GetMilliseconds();
    RenderCornerText(Grellwick::Core::TimeToString(timeSinceReset, true), kTimeCharacterSize, AnchorLocation::TopLeft,
                     kTextMargin);
    RenderCornerText(GameState::RaceSessionState::GetCurrentRacetrackName(), kRacetrackNameCharacterSize,
                     AnchorLocation::TopRight, -kTextMargin);
}

} // namespace Vellmara::GameClient
