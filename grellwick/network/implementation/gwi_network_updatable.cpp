#include "grellwick/network/implementation/gwi_network_updatable.h"

#include "grellwick/network/gw_peer_log_limiter.h"
#include "grellwick/network/gw_socket_connection.h"

#include <algorithm>
#include <vector>

namespace Grellwick::gwImplementation {

std::list<NetworkUpdatable*>& NetworkUpdatables()
{
    static std::list<NetworkUpdatable*> sUpdatables;
    return sUpdatables;
}

NetworkUpdatable::NetworkUpdatable()
{
    NetworkUpdatables().push_back(this);
}

NetworkUpdatable::~NetworkUpdatable()
{
    NetworkUpdatables().remove(this);
}

} // namespace Grellwick::gwImplementation

namespace Grellwick::Network {

void UpdateNetwork(float deltaTime)
{
    using gwImplementation::NetworkUpdatable;
    using gwImplementation::NetworkUpdatables;

    // Walk a copy: an update may create updatables (they wait for the next
    // call) or destroy itself or another one, which is then skipped.
    const std::vector<NetworkUpdatable*> snapshot(NetworkUpdatables().begin(), NetworkUpdatables().end());
    for (NetworkUpdatable* updatable : snapshot) {
        const auto& live = NetworkUpdatables();
        if (std::find(live.begin(), live.end(), updatable) != live.end()) {
            updatable->OnNetworkUpdate(deltaTime);
        }
    }
    // A minute with lines left out is told of when it ends, even when no
    // peer causes another line.
    ThePeerLogLimiter().Update();
}

} // namespace Grellwick::Network
