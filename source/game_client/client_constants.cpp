#include "source/game_client/client_constants.h"

namespace Vellmara::GameClient {

const Grellwick::Core::Uuid kSpectatorComponentType = Grellwick::Core::UuidFromString("f541890d-8f33-4926-bc20-5a4e615e23b7");

} // namespace Vellmara::GameClient
