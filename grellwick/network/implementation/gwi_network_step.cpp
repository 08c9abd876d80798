/*
 * Gives each NetworkStepInterface a relay on the network update list, so UpdateNetwork calls the
 * owner's OnNetworkStep once per update; the relay is held through a unique_ptr and leaves the
 * list with its owner.
 */
#include "grellwick/network/gw_network_step.h"

#include "grellwick/network/implementation/gwi_network_updatable.h"

namespace Grellwick::gwImplementation {

class NetworkStepRelay : public NetworkUpdatable {
public:
    explicit NetworkStepRelay(Network::NetworkStepInterface& owner) : mOwner(owner) {}
    void OnNetworkUpdate(float) override { mOwner.OnNetworkStep(); }

private:
    Network::NetworkStepInterface& mOwner;
};

} // namespace Grellwick::gwImplementation

namespace Grellwick::Network {

NetworkStepInterface::NetworkStepInterface() : mRelay(std::make_unique<gwImplementation::NetworkStepRelay>(*this)) {}

NetworkStepInterface::~NetworkStepInterface() = default;

} // namespace Grellwick::Network
