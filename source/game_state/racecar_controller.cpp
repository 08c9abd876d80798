#include "source/game_state/racecar_controller.h"

#include <cmath>

namespace Vellmara::GameState {

float RacecarControllerInterface::GetSteering() const
{
    // The centre 32767 is half a step left of the true middle: the dead zone
    // makes it, and its neighbour, read as straight ahead.
    const float steering = 2.0f * (static_cast<float>(mSteering) / kFullInput) - 1.0f;
    return std::fabs(steering) < 0.001f ? 0.0f : steering;
}

} // namespace Vellmara::GameState
