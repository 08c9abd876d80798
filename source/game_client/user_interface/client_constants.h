#pragma once
// Constants the client's interface and graphics share.

#include "grellwick/core/gw_uuid.h"

namespace Vellmara::GameClient {

// The component type of a racetrack object for which the racetrack graphic
// seats a crowd of spectators; a component of the client only.
inline const Grellwick::Core::Uuid kSpectatorComponentType =
    Grellwick::Core::UuidFromString("f541890d-8f33-4926-bc20-5a4e615e23b7");

} // namespace Vellmara::GameClient
