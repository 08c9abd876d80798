#pragma once
// The finish zone, the game's own racetrack component: the racecar and each
// creature of its swarm that drive through it are marked finished, and the
// racecar names the racetrack that follows. The zone is the plane through its
// object's position across the object's third axis, within 10 m of that
// position; it is crossed by moving against the third axis. It is also the
// start and finish checkpoint of timing and scoring.
//
// The game's ComponentCreator makes it from bundle components of its kind
// while a racetrack loads; its one instance is registered at static
// initialisation (see racetrack_state.cpp).

#include "source/game_state/object_state.h"

#include <string>

namespace Vellmara::GameState {

class ZoneFinishComponent : public ComponentState {
public:
    // Reads "next_track" (empty when missing).
    ZoneFinishComponent(ObjectState& owner, const Ferndex::BundleComponent& component);

    // Registers the zone as checkpoint 0.
    void OnAddedToWorld() override;
    // Marks what crossed the zone during this step.
    void OnSimulate() override;

    const std::string& GetNextRacetrackName() const { return mNextRacetrackName; }

private:
    std::string mNextRacetrackName;
};

// Makes the game's simulation components: the finish zone.
class ComponentCreator : public ComponentCreatorInterface {
protected:
    void CreateComponent(std::unique_ptr<ComponentState>& created, ObjectState& owner,
                         const Ferndex::BundleComponent& component) override;
};

} // namespace Vellmara::GameState
