#pragma once
// Constants shared by the client's code: the component type the racetrack
// graphic places spectators for. Built before the program's entry runs and
// never changed.

#include "grellwick/core/gw_uuid.h"

namespace Vellmara::GameClient {

// The component type for which the racetrack graphic places spectators
// instead of creating a component.
extern const Grellwick::Core::Uuid kSpectatorComponentType;

} // namespace Vellmara::GameClient
