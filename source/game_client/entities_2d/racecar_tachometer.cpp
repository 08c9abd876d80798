/*
 * Draws one racecar's tachometer: a dial sprite placed from the interface scale, and a needle
 * sprite set on the dial's centre and turned about its pivot by engine speed. A gear text is made
 * anew at each render. Update positions the sprites and render draws them, so the gear text
 * follows the dial position from the last update.
 */
#include "source/game_client/entities_2d/racecar_tachometer.h"

#include "grellwick/graphics/gw_text.h"
#include "source/game_client/user_interface/interface_placement.h"
#include "source/game_state/racecar_state.h"

#include <numbers>

namespace Vellmara::GameClient {

namespace {

using Grellwick::Graphics::AnchorLocation;

// The needle turns about this point of its image, in image pixels.
constexpr Grellwick::Math::Vector2 kNeedlePivot{14.5f, 225.5f};
// Interface pixels from the bottom left corner to the dial's centre.
constexpr float kDialInset = 250.0f;
constexpr float kDialScale = 0.75f;
// Radians the needle turns per 1000 rpm (30 degrees).
constexpr double kRadiansPerThousandRpm = 0.5235988;
constexpr float kGearCharacterSize = 60.0f;
// Window pixels from the dial's centre to the gear text's bottom centre; not scaled.
constexpr Grellwick::Math::Vector2 kGearOffset{80.0f, 80.0f};

} // namespace

float TachometerNeedleRotation(double engineSpeed)
{
    // Starts at pi radians, subtracts 30 degrees' worth per 1000 rpm and converts to degrees. 3000
    // rpm gives pi - pi/2, which is 90 degrees; 6000 rpm gives 0, and above 6000 the angle goes
    // negative.
    return static_cast<float>((std::numbers::pi - engineSpeed / 1000.0 * kRadiansPerThousandRpm) * 180.0 /
                              std::numbers::pi);
}

std::string GearText(int gear)
{
    // Any value above 6 reads as reverse, and any value below 1, negatives included, reads as
    // neutral.
    if (gear > 6) {
        return "R";
    }
    if (gear >= 1) {
        return std::to_string(gear);
    }
    return "N";
}

RacecarTachometer::RacecarTachometer(GameState::RacecarIndex racecarIndex)
    : mRacecarIndex(racecarIndex), mDial("data/interface/basic_tachometer.png", 0, 0, 0, 0),
      mNeedle("data/interface/basic_tachometer_needle.png", 0, 0, 0, 0)
{
    mDial.SetOrigin(AnchorLocation::Center, {});
    // The needle's origin is the pivot point inside its image, so placing it on the dial centre
    // makes it turn about the hub.
    mNeedle.SetOrigin(AnchorLocation::TopLeft, kNeedlePivot);
}

void RacecarTachometer::OnUpdate(float deltaTime)
{
    if (!GameState::IsValidRacecarIndex(mRacecarIndex)) {
        SetVisible(false);
        return;
    }
    const GameState::RacecarState& racecar = GameState::GetRacecar(mRacecarIndex);
    const float scale = UserInterface::GetInterfaceScale();
    // With scale 1 and an interface height of 1080, the dial centre lands at (250, 830).
    mDial.SetPosition(kDialInset * scale, UserInterface::GetInterfaceHeight() - kDialInset * scale);
    mDial.SetScale(kDialScale * scale);
    mNeedle.SetRotation(TachometerNeedleRotation(racecar.GetEngineSpeed()));
    // This copies the dial's centre, so the dial must be placed before the needle each frame.
    mNeedle.SetPosition(mDial.GetPosition());
    mNeedle.SetScale(kDialScale * scale);
    SetVisible(true);
    mDial.Update(deltaTime);
    mNeedle.Update(deltaTime);
}

void RacecarTachometer::OnRender()
{
    mDial.Render();
    mNeedle.Render();
    // The gear is read only for an index inside the table; the dial and needle above are drawn
    // either way.
    if (!GameState::IsValidRacecarIndex(mRacecarIndex)) {
        return;
    }
    // The character size is scaled by the interface scale here, but kGearOffset is added in
    // unscaled window pixels.
    Grellwick::Graphics::Text gear(GearText(GameState::GetRacecar(mRacecarIndex).GetGear()),
                                   kGearCharacterSize * UserInterface::GetInterfaceScale(),
                                   Grellwick::Graphics::Text::BuiltInFontName);
    gear.SetColor(Grellwick::Graphics::ColorPalette::Black);
    gear.SetOrigin(AnchorLocation::BottomCenter, {});
    gear.SetPosition(mDial.GetPosition() + kGearOffset);
    gear.Render();
}

} // namespace Vellmara::GameClient
