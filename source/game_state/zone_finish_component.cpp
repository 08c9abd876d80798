/*
 * Detects the racecar and the creatures of its swarm driving through a finish zone in each step,
 * and marks them finished. GetZone rebuilds the zone's plane from the owner's world transform on
 * every step, so a moving object carries its zone along. CrossesZone tests each step's movement
 * segment against that plane. OnAddedToWorld also hands the same transform to timing and scoring
 * as checkpoint 0, and ComponentCreator makes the component only for bundle components with the
 * finish zone key.
 */
#include "source/game_state/zone_finish_component.h"

#include "kel/physics/kel_collision.h"
#include "source/game_state/race_session_state.h"
#include "source/game_state/racecar_state.h"
#include "source/game_state/racetrack_state.h"
#include "source/game_state/timing_and_scoring_state.h"

namespace Vellmara::GameState {

using Kelvane::Physics::Matrix4d;
using Kelvane::Physics::Vector3d;

namespace {

// Crossings farther than this from the zone's position do not count (m).
constexpr double kZoneRadius = 10.0;

struct Zone {
    Vector3d point;
    Vector3d normal; // the way through
};

Zone GetZone(const ObjectState& object)
{
    const Grellwick::Math::Matrix4& objectToWorld = object.GetWorldTransform();
    // The third column of the column-major transform (elements 8 to 10), normalised and negated,
    // so a movement along this normal goes against the object's third axis. Elements 12 to 14 are
    // the translation, used as the zone's point.
    const Grellwick::Math::Vector3 normal =
        -Grellwick::Math::Vector3Normalized(Grellwick::Math::Vector3{objectToWorld[8], objectToWorld[9], objectToWorld[10]});
    return {{objectToWorld[12], objectToWorld[13], objectToWorld[14]}, {normal.x, normal.y, normal.z}};
}

// The movement from start to end went through the zone the right way.
bool CrossesZone(const Zone& zone, const Vector3d& start, const Vector3d& end)
{
    Vector3d crossing;
    // A segment that misses the plane does not count, and neither does one that meets it 10 m or
    // more from the zone's point. The squared distances are compared, so the bound is 100.
    if (!Kelvane::Physics::SegmentPlaneIntersection(start, end, zone.point, zone.normal, crossing) ||
        (zone.point - crossing).LengthSquared() >= kZoneRadius * kZoneRadius) {
        return false;
    }
    // Only the sign of the movement against the normal matters, so the dot product is taken in
    // single precision. A movement crossing the plane the other way gives a negative product and
    // is not marked.
    const Vector3d direction = Grellwick::Math::Vector3Normalized(end - start);
    const float along = static_cast<float>(direction.x) * static_cast<float>(zone.normal.x) +
                        static_cast<float>(direction.y) * static_cast<float>(zone.normal.y) +
                        static_cast<float>(direction.z) * static_cast<float>(zone.normal.z);
    return along > 0.0f;
}

} // namespace

ZoneFinishComponent::ZoneFinishComponent(ObjectState& owner, const Ferndex::BundleComponent& component)
    : ComponentState(owner), mNextRacetrackName(component.properties.GetMember("next_track").AsStringWithDefault(""))
{
}

void ZoneFinishComponent::OnAddedToWorld()
{
    Matrix4d zoneToWorld;
    const Grellwick::Math::Matrix4& objectToWorld = GetOwner().GetWorldTransform();
    // The object's transform is single precision and timing and scoring takes a double matrix, so
    // each of the 16 elements is widened.
    for (int element = 0; element < 16; ++element) {
        zoneToWorld[element] = static_cast<double>(objectToWorld[element]);
    }
    TimingAndScoringState::AddCheckpoint(zoneToWorld, 0, false);
}

void ZoneFinishComponent::OnSimulate()
{
    const Zone zone = GetZone(GetOwner());
    for (RacecarState& racecar : GetRacecarTable()) {
        // A creature counts while it is alive or still racing, and its movement runs from its
        // position in the previous step to its current one.
        for (size_t creatureIndex = 0; creatureIndex < kSwarmSize; ++creatureIndex) {
            const SwarmCreature& creature = racecar.GetCreature(creatureIndex);
            if ((creature.mAlive != 0 || creature.mRacing != 0) &&
                CrossesZone(zone, creature.mPreviousPosition, creature.GetPosition())) {
                racecar.MarkCreatureFinished(creatureIndex);
            }
        }
        const Matrix4d vehicleToWorld = racecar.GetVehicleToWorld();
        // The racecar's current position is the translation of its vehicle transform. Each racecar
        // that crosses in a step also sets the next racetrack name.
        if (CrossesZone(zone, racecar.GetPreviousPosition(), {vehicleToWorld[12], vehicleToWorld[13], vehicleToWorld[14]})) {
            racecar.MarkRacecarFinished();
            RaceSessionState::SetNextRacetrackName(mNextRacetrackName);
        }
    }
}

void ComponentCreator::CreateComponent(std::unique_ptr<ComponentState>& created, ObjectState& owner,
                                       const Ferndex::BundleComponent& component)
{
    // Any other component key leaves created as it was.
    if (component.definitionKey == RacetrackComponentKeys::FinishZone) {
        created = std::make_unique<ZoneFinishComponent>(owner, component);
    }
}

} // namespace Vellmara::GameState
