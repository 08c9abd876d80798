#pragma once
// Work to be done at every UpdateNetwork whether or not a connection has
// anything to deliver: a server that sweeps out idle clients, for one.

#include "grellwick/core/gw_defines.h"

#include <memory>

namespace Grellwick::gwImplementation {
class NetworkStepRelay;
}

namespace Grellwick::Network {

class NetworkStepInterface : public Core::Noncopyable {
public:
    NetworkStepInterface();
    virtual ~NetworkStepInterface();

    // Once per UpdateNetwork, in order of creation among the connections.
    virtual void OnNetworkStep() = 0;

private:
    std::unique_ptr<gwImplementation::NetworkStepRelay> mRelay;
};

} // namespace Grellwick::Network
