#pragma once
// Everything that UpdateNetwork services: socket connections and the HTTP
// request updater register themselves on construction.

#include "grellwick/core/gw_defines.h"

#include <list>

namespace Grellwick::gwImplementation {

class NetworkUpdatable : public Core::Noncopyable {
public:
    NetworkUpdatable();
    virtual ~NetworkUpdatable();
    virtual void OnNetworkUpdate(float deltaTime) = 0;
};

// The process-wide list, in order of construction.
std::list<NetworkUpdatable*>& NetworkUpdatables();

} // namespace Grellwick::gwImplementation
