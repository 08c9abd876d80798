#include "source/game_client/entities_2d/lap_time_popup_entity.h"

#include "grellwick/core/gw_string.h"
#include "grellwick/express/behaviors/gwx_delay_behavior.h"
#include "grellwick/express/behaviors/gwx_kill_behavior.h"
#include "source/game_client/user_interface/interface_placement.h"

namespace Vellmara::GameClient {

namespace {

using Grellwick::Graphics::AnchorLocation;

constexpr float kCharacterSize = 70.0f;
constexpr uint32 kShowTime = 4000; // ms
// Interface pixels below the top of the screen.
constexpr float kTopMargin = 50.0f;

} // namespace

LapTimePopupEntity::LapTimePopupEntity(uint32 lapTime)
    : Entity("LapTimePopup"),
      mText(new Grellwick::Graphics::Text(Grellwick::Core::TimeToString(lapTime, true), kCharacterSize,
                                          Grellwick::Graphics::Text::BuiltInFontName))
{
    AddManagedGraphic(mText);
    // The delay acts first; when it pops itself the kill behaviour removes the entity.
    PushBehavior(new GrellwickExpress::Behaviors::KillBehavior(*this));
    PushBehavior(new GrellwickExpress::Behaviors::DelayBehavior(*this, Grellwick::Game::GameTimer(kShowTime)));
}

void LapTimePopupEntity::OnUpdate(float deltaTime)
{
    Entity::OnUpdate(deltaTime);
    UserInterface::PlaceOnScreen(*mText, AnchorLocation::TopCenter, AnchorLocation::TopCenter, 0.0f, kTopMargin);
}

} // namespace Vellmara::GameClient
