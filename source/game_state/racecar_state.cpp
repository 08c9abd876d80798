#include "source/game_state/racecar_state.h"

#include "grellwick/audio/gw_audio_manager.h"
#include "grellwick/core/gw_error.h"
#include "kel/physics/kel_physical_world.h"
#include "source/game_state/helpers/swarm_places.h"
#include "source/game_state/race_session_state.h"
#include "source/game_state/racetrack_state.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <optional>

namespace Vellmara::GameState {

using Grellwick::Audio::AudioHandle;
using Grellwick::Audio::theAudioManager;
using Grellwick::Core::Error::TriggerError;
using Grellwick::Game::GameTimer;
using PhysicsModels::PhysicsModelInterface;

namespace {

constexpr double kStep = 0.01; // s, one fixed step
constexpr double kGravityPerStep = 0.1; // m/s lost to 10 m/s^2 in one step
// Creatures sit this far above the racecar's centre after a reset.
const double kCreatureResetHeight = static_cast<double>(0.06f);
constexpr double kGroundClearance = 0.01; // m above the probed surface
constexpr double kCreatureProbeHeight = 2.0; // the probe starts this far above the creature
constexpr double kCreatureProbeReach = 2.1; // and finds ground only this close below its start
constexpr double kRacecarProbeHeight = 1.0;
constexpr double kRacecarProbeReach = 1.1;
constexpr double kGroundPlaneTolerance = 0.005; // a creature this close above y = 0 with no ground is lost
constexpr double kLostHeight = -0.01; // a falling creature at or below this is lost
constexpr double kTinyLength = 0.00001;
constexpr double kFacingSpeed = 0.4; // m/s: slower creatures face the racecar's way
// A racecar that finished or lost its swarm keeps this share of its speed each step.
constexpr double kStoppingSpeedShare = 0.5 * 0.01;

constexpr uint32 kEngineFadeInMilliseconds = 400;
constexpr float kEngineVolume = 0.5f;
constexpr size_t kEngineSoundCount = 3;
constexpr size_t kMaximumCrashSounds = 5;
constexpr uint32 kCountdownReplayBeforeMilliseconds = 100;
constexpr uint32 kStartSoundAfterMilliseconds = 5000;

// Creature i starts at row i, in the racecar's own space: scattered over the
// disc of radius 2.87 under the racecar, at five heights in turn.
constexpr size_t kFormationRows = 200;
static_assert(kSwarmSize <= kFormationRows, "every creature has a formation row");

const std::array<Vector3d, kFormationRows>& GetFormation()
{
    static const std::array<Vector3d, kFormationRows> formation = [] {
        constexpr double kHeights[] = {-0.65165, -0.64692, -0.64314, -0.64033, -0.6385};
        constexpr double kRadius = 2.87;
        const double goldenAngle = std::numbers::pi * (3.0 - std::sqrt(5.0));
        std::array<Vector3d, kFormationRows> rows{};
        rows[0] = {-1.3686, kHeights[0], 0.77294};
        rows[1] = {-0.98504, kHeights[1], 0.17409};
        rows[2] = {1.1158, kHeights[2], 1.54648};
        rows[3] = {1.18518, kHeights[3], 1.97437};
        rows[4] = {-2.37489, kHeights[4], 0.00899};
        // The rest spread evenly over the disc along a sunflower spiral.
        for (size_t row = 5; row < kFormationRows; ++row) {
            const double radius = kRadius * std::sqrt((static_cast<double>(row) + 0.5) / kFormationRows);
            const double angle = goldenAngle * static_cast<double>(row);
            rows[row] = {radius * std::cos(angle), kHeights[row % 5], radius * std::sin(angle)};
        }
        return rows;
    }();
    return formation;
}

// Process-wide counter of the swarm's ground probes.
uint8 sSwarmProbeCounter = 0;

// The racecar module's sounds, shared by every racecar. A process without a
// sound device (the dedicated server, which also loads no sound table) skips
// them all quietly instead of reporting every unplayable sound every step.
struct RacecarSounds {
    std::array<AudioHandle, kEngineSoundCount> engines;
    AudioHandle countdown;
    AudioHandle music;
    std::vector<AudioHandle> crashes;

    static bool IsEnabled() { return theAudioManager.IsAudioAvailable(); }
    static AudioHandle Play(const char* eventName) { return theAudioManager.PlayEvent("audio_events", eventName); }
};

RacecarSounds& GetRacecarSounds()
{
    static RacecarSounds sounds;
    return sounds;
}

void StartRacecarSounds()
{
    if (!RacecarSounds::IsEnabled()) {
        return;
    }
    RacecarSounds& sounds = GetRacecarSounds();
    const char* const engineEvents[kEngineSoundCount] = {"engine_1", "engine_2", "engine_3"};
    for (size_t engine = 0; engine < kEngineSoundCount; ++engine) {
        sounds.engines[engine] = RacecarSounds::Play(engineEvents[engine]);
        sounds.engines[engine].SetVolume(0.0f);
    }
    // Kept stopped, to be replayed by resets at the start of a race.
    sounds.countdown = RacecarSounds::Play("start_countdown");
    sounds.countdown.Stop();
    if (sounds.music.IsComplete()) {
        sounds.music = RacecarSounds::Play("music");
    }
}

void StopRacecarSounds()
{
    if (!RacecarSounds::IsEnabled()) {
        return;
    }
    RacecarSounds& sounds = GetRacecarSounds();
    sounds.countdown.Stop();
    for (AudioHandle& engine : sounds.engines) {
        engine.Stop();
    }
}

// The countdown again right at the start of a race, "start" once it is on.
void PlayResetSound(uint32 raceTimer)
{
    if (!RacecarSounds::IsEnabled()) {
        return;
    }
    RacecarSounds& sounds = GetRacecarSounds();
    if (raceTimer < kCountdownReplayBeforeMilliseconds) {
        if (sounds.countdown.IsComplete()) {
            sounds.countdown.Play(false);
        }
    }
    else if (raceTimer > kStartSoundAfterMilliseconds) {
        RacecarSounds::Play("start");
    }
}

void PlayCrashSound()
{
    if (!RacecarSounds::IsEnabled()) {
        return;
    }
    std::vector<AudioHandle>& crashes = GetRacecarSounds().crashes;
    if (crashes.size() < kMaximumCrashSounds) {
        crashes.push_back(RacecarSounds::Play("crash"));
    }
}

void DropFinishedCrashSounds()
{
    if (!RacecarSounds::IsEnabled()) {
        return;
    }
    std::vector<AudioHandle>& crashes = GetRacecarSounds().crashes;
    for (size_t index = 0; index < crashes.size();) {
        if (crashes[index].IsComplete()) {
            crashes[index] = crashes.back();
            crashes.pop_back();
        }
        else {
            ++index;
        }
    }
}

void SetEngineVolume(float volume)
{
    if (!RacecarSounds::IsEnabled()) {
        return;
    }
    for (AudioHandle& engine : GetRacecarSounds().engines) {
        engine.SetVolume(volume * kEngineVolume);
    }
}

// Each engine sound follows the speed of one creature: replayed from its
// start at a pitch that rises with the speed, or stopped without a creature.
void FollowCreaturesWithEngines(const std::array<std::optional<Vector3d>, kEngineSoundCount>& samples)
{
    if (!RacecarSounds::IsEnabled()) {
        return;
    }
    for (size_t engine = 0; engine < kEngineSoundCount; ++engine) {
        AudioHandle& sound = GetRacecarSounds().engines[engine];
        if (!samples[engine].has_value()) {
            if (!sound.IsComplete()) {
                sound.Stop();
            }
            continue;
        }
        const float velocityX = static_cast<float>(samples[engine]->x);
        const float velocityZ = static_cast<float>(samples[engine]->z);
        const float horizontalSpeed = std::sqrt(velocityX * velocityX + velocityZ * velocityZ);
        sound.Play(false);
        sound.SetPitch((horizontalSpeed - 1.0f) * 0.022058824f + 0.75f);
    }
}

bool CastRayDown(const Kelvane::Physics::PhysicalWorld* world, const Vector3d& origin, Vector3d& hitPoint,
                 double& distance)
{
    return world != nullptr && world->Raycast(origin, Vector3d{0.0, -1.0, 0.0}, hitPoint, distance);
}

void SetPosition(Matrix4d& matrix, const Vector3d& position)
{
    matrix[12] = position.x;
    matrix[13] = position.y;
    matrix[14] = position.z;
}

// Creatures closer than the separation radius push this one away from them,
// the more the closer; pairs at one spot push nothing. The pushes of the
// near creatures are added in index order.
Vector3d ComputeSeparation(const SwarmPlaces& places, size_t self)
{
    const double selfX = places.X(self);
    const double selfY = places.Y(self);
    const double selfZ = places.Z(self);
    SwarmPlaces::NearList near;
    const size_t nearCount = places.FindNear(self, near);

    // The sum of (away / distance) * (radius - distance), one component at a
    // time in plain locals, which stay in registers. The pushes of two
    // creatures are worked out side by side (the divisions dominate), each
    // lane with the operations of one creature alone, and then added in order.
    using Double2 = double __attribute__((vector_size(16)));
    double separationX = 0.0;
    double separationY = 0.0;
    double separationZ = 0.0;
    const auto add = [&](double distance, double pushX, double pushY, double pushZ) {
        if (distance < kSwarmSeparationRadius && distance >= kTinyLength) {
            separationX += pushX;
            separationY += pushY;
            separationZ += pushZ;
        }
    };
    size_t entry = 0;
    for (; entry + 1 < nearCount; entry += 2) {
        const size_t first = near[entry];
        const size_t second = near[entry + 1];
        const Double2 awayX = {selfX - places.X(first), selfX - places.X(second)};
        const Double2 awayY = {selfY - places.Y(first), selfY - places.Y(second)};
        const Double2 awayZ = {selfZ - places.Z(first), selfZ - places.Z(second)};
        const Double2 squared = awayX * awayX + awayY * awayY + awayZ * awayZ;
        const Double2 distance = {std::sqrt(squared[0]), std::sqrt(squared[1])};
        const Double2 push = kSwarmSeparationRadius - distance;
        const Double2 pushX = awayX / distance * push;
        const Double2 pushY = awayY / distance * push;
        const Double2 pushZ = awayZ / distance * push;
        add(distance[0], pushX[0], pushY[0], pushZ[0]);
        add(distance[1], pushX[1], pushY[1], pushZ[1]);
    }
    if (entry < nearCount) {
        const size_t other = near[entry];
        const double awayX = selfX - places.X(other);
        const double awayY = selfY - places.Y(other);
        const double awayZ = selfZ - places.Z(other);
        const double distance = std::sqrt(awayX * awayX + awayY * awayY + awayZ * awayZ);
        const double push = kSwarmSeparationRadius - distance;
        add(distance, awayX / distance * push, awayY / distance * push, awayZ / distance * push);
    }
    return {separationX, separationY, separationZ};
}

// Steering and movement of one racing creature over one step.
void MoveCreature(SwarmCreature& creature, const Vector3d& separation, const Vector3d& chaseTarget,
                  const Vector3d& racecarForward)
{
    Vector3d position = creature.GetPosition();
    Vector3d& velocity = creature.mVelocity;
    const Vector3d towardsTarget = chaseTarget - position;
    const double targetDistance = towardsTarget.Length();
    double chaseX = 0.0;
    double chaseZ = 0.0;
    if (targetDistance > kTinyLength) {
        chaseX = towardsTarget.x / targetDistance;
        chaseZ = towardsTarget.z / targetDistance;
    }

    double horizontalSpeed = 0.0;
    if (creature.mOnGround != 0) {
        velocity -= velocity * (kSwarmDamping * kStep);
        velocity.x += (kSwarmSeparationWeight * separation.x + kSwarmChaseWeight * chaseX) * kStep;
        velocity.z += (kSwarmSeparationWeight * separation.z + kSwarmChaseWeight * chaseZ) * kStep;
        horizontalSpeed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
        if (horizontalSpeed > kSwarmMaximumSpeed) {
            const double scale = kSwarmMaximumSpeed / horizontalSpeed;
            velocity.x *= scale;
            velocity.z *= scale;
        }
    }
    position += velocity * kStep;

    const Vector3d forward =
        horizontalSpeed > kFacingSpeed ? Grellwick::Math::Vector3Normalized(velocity) : racecarForward;
    Matrix4d& matrix = creature.mCreatureToWorld;
    matrix = Matrix4d();
    matrix[0] = static_cast<double>(-static_cast<float>(forward.z));
    matrix[1] = 0.0;
    matrix[2] = static_cast<double>(static_cast<float>(forward.x));
    matrix[8] = -forward.x;
    matrix[9] = -forward.y;
    matrix[10] = -forward.z;
    SetPosition(matrix, position);
}

} // namespace

RacecarState::RacecarState()
    : mPhysicsModel(std::make_unique<PhysicsModels::NullPhysicsModel>()),
      mController(std::make_unique<NullRacecarController>())
{
}

RacecarState::~RacecarState() = default;

void RacecarState::Create(Kelvane::Physics::PhysicalWorld& physicalWorld)
{
    if (!IsValidRacecarIndex(mRacecarIndex)) {
        TriggerError(__FILE__, __LINE__, "Expected the RacecarIndex to be valid by Create().");
    }
    mPhysicalWorld = &physicalWorld;
    mPhysicsModel =
        PhysicsModelInterface::Instantiate(physicalWorld, PhysicsModelInterface::kExtremelyBasicsPhysicsModel);
    ResetToGrid();
    Reset(GetVehicleToWorld());
    StartRacecarSounds();
}

void RacecarState::Destroy()
{
    mPhysicalWorld = nullptr;
    mPhysicsModel = std::make_unique<PhysicsModels::NullPhysicsModel>();
    // The music goes on.
    StopRacecarSounds();
}

void RacecarState::SetDriver(DriverIndex driverIndex)
{
    const DriverIndex previousDriver = mDriverIndex;
    const bool hadDriver = HasDriver();
    if (hadDriver) {
        BroadcastEvent(Events::RacecarSeatEvent(Events::kDriverLeftRacecar, previousDriver, mRacecarIndex));
    }
    mDriverIndex = driverIndex;
    if (HasDriver()) {
        if (!hadDriver) {
            SetInPhysicalWorld(true);
        }
        ResetToGrid();
        BroadcastEvent(Events::RacecarSeatEvent(Events::kDriverEnteredRacecar, driverIndex, mRacecarIndex));
    }
    else if (hadDriver) {
        SetInPhysicalWorld(false);
    }
}

void RacecarState::SetController(std::unique_ptr<RacecarControllerInterface> controller)
{
    mController = controller != nullptr ? std::move(controller) : std::make_unique<NullRacecarController>();
}

RacecarControllerInterface& RacecarState::GetController() const { return *mController; }

void RacecarState::SetPhysicsModel(uint8 modelId)
{
    if (modelId == mRacecarModelId) {
        return;
    }
    mRacecarModelId = modelId;
    if (!IsCreated()) {
        return;
    }
    // The new vehicle takes the old one's place instead of starting at the
    // world's origin; it starts at rest.
    const Matrix4d vehicleToWorld = GetVehicleToWorld();
    if (HasDriver()) {
        SetInPhysicalWorld(false);
    }
    mPhysicsModel =
        PhysicsModelInterface::Instantiate(*mPhysicalWorld, PhysicsModelInterface::kExtremelyBasicsPhysicsModel);
    mPhysicsModel->SetVehicleToWorld(vehicleToWorld);
    if (HasDriver()) {
        SetInPhysicalWorld(true);
    }
}

void RacecarState::ResetToGrid()
{
    Reset(RacetrackState::GetGridSpotToWorld(RaceSessionState::GetGridIndex(mRacecarIndex)));
}

void RacecarState::Reset(const Matrix4d& vehicleToWorld)
{
    mPhysicsModel->SetVehicleToWorld(vehicleToWorld);
    mPhysicsModel->CallResetPhysics();

    const std::array<Vector3d, kFormationRows>& formation = GetFormation();
    for (size_t index = 0; index < mSwarm.size(); ++index) {
        SwarmCreature& creature = mSwarm[index];
        Matrix4d local;
        SetPosition(local, formation[index]);
        Grellwick::Math::MultiplyMatrices(creature.mCreatureToWorld, local, vehicleToWorld);
        creature.mCreatureToWorld[13] = vehicleToWorld[13] + kCreatureResetHeight;
        creature.mPreviousPosition = creature.GetPosition();
        creature.mVelocity = {};
        creature.mAlive = 1;
        creature.mOnGround = 1;
        creature.mRacing = 1;
    }
    mPreviousPosition = {vehicleToWorld[12], vehicleToWorld[13], vehicleToWorld[14]};

    PlayResetSound(RaceSessionState::GetRaceTimer());

    mTimeSinceReset = GameTimer();
    mFinished = 0;
    mSkipTimerOnce = 1;
    mCreatureCount = kSwarmSize;
}

void RacecarState::SimulateStep()
{
    const Matrix4d vehicleToWorld = GetVehicleToWorld();
    mPreviousPosition = {vehicleToWorld[12], vehicleToWorld[13], vehicleToWorld[14]};

    if (IsFinished() || mCreatureCount == 0) {
        // Coasting to a stop: no throttle, no brake, and most of the speed taken away.
        const BrakeOnlyRacecarController stopping;
        mPhysicsModel->CallSimulate(stopping);
        SetLinearVelocity(GetLinearVelocity() * kStoppingSpeedShare);
    }
    else {
        if (mSkipTimerOnce == 0) {
            mTimeSinceReset.IncrementStep(GameTimer(0xFFFFFFFFu));
        }
        mSkipTimerOnce = 0;
        mController->CallUpdateControls();
        mPhysicsModel->CallSimulate(*mController);
    }

    UpdateSwarm();
    DropFinishedCrashSounds();

    float engineVolume =
        std::clamp(static_cast<float>(mTimeSinceReset.GetMilliseconds()) / kEngineFadeInMilliseconds, 0.0f, 1.0f);
    if (IsFinished() || mCreatureCount == 0) {
        engineVolume = 0.0f;
    }
    SetEngineVolume(engineVolume);
}

void RacecarState::UpdateSwarm()
{
    sSwarmProbeCounter = static_cast<uint8>((sSwarmProbeCounter + 1) % kSwarmProbeInterval);

    const Matrix4d vehicleToWorld = GetVehicleToWorld();
    const Vector3d racecarPosition{vehicleToWorld[12], vehicleToWorld[13], vehicleToWorld[14]};
    const Vector3d chaseTarget{racecarPosition.x, 0.0, racecarPosition.z};
    const Vector3d racecarForward{-vehicleToWorld[8], -vehicleToWorld[9], -vehicleToWorld[10]};

    SwarmPlaces places;
    places.Fill(mSwarm);
    mCreatureCount = 0;
    std::array<std::optional<Vector3d>, kEngineSoundCount> soundSamples;
    bool anyCreatureMoved = false;
    bool racecarKeptOnGround = false;
    for (size_t index = 0; index < mSwarm.size(); ++index) {
        SwarmCreature& creature = mSwarm[index];
        creature.mPreviousPosition = creature.GetPosition();
        if (creature.mAlive == 0) {
            continue;
        }
        if (creature.mRacing == 0) {
            ++mCreatureCount;
            continue;
        }

        // Keeps the racecar from sinking through the racetrack. The probe
        // starts from the racecar's place at the start of the swarm step, so
        // it has the same answer for every creature: it is cast once.
        if (!racecarKeptOnGround) {
            racecarKeptOnGround = true;
            Vector3d hitPoint;
            double distance = 0.0;
            if (CastRayDown(mPhysicalWorld, racecarPosition + Vector3d{0.0, kRacecarProbeHeight, 0.0}, hitPoint,
                            distance) &&
                distance < kRacecarProbeReach) {
                Matrix4d grounded = vehicleToWorld;
                grounded[13] = hitPoint.y + kGroundClearance;
                SetVehicleToWorld(grounded);
            }
        }

        if (index % kSwarmProbeInterval == sSwarmProbeCounter) {
            const Vector3d position = creature.GetPosition();
            Vector3d hitPoint;
            double distance = 0.0;
            if (CastRayDown(mPhysicalWorld, position + Vector3d{0.0, kCreatureProbeHeight, 0.0}, hitPoint, distance) &&
                distance < kCreatureProbeReach) {
                creature.mOnGround = 1;
                creature.mVelocity.y = (hitPoint.y + kGroundClearance) - position.y;
                creature.mCreatureToWorld[13] = hitPoint.y + kGroundClearance;
            }
            else {
                creature.mOnGround = 0;
                // Nothing below and already at the ground plane: lost at once,
                // though it still finishes this step.
                Vector3d crossing;
                if (Kelvane::Physics::SegmentPlaneIntersection(position,
                                                               position - Vector3d{0.0, kGroundPlaneTolerance, 0.0},
                                                               Vector3d{}, Vector3d{0.0, 1.0, 0.0}, crossing)) {
                    LoseCreature(creature);
                }
            }
        }

        std::optional<Vector3d>& soundSample = soundSamples[index % kEngineSoundCount];
        if (!soundSample.has_value()) {
            soundSample = creature.mVelocity;
        }

        creature.mVelocity.y -= kGravityPerStep;
        if (creature.mCreatureToWorld[13] <= kLostHeight) {
            LoseCreature(creature);
            places.Update(index, creature);
            continue;
        }

        places.Update(index, creature);
        const Vector3d separation = ComputeSeparation(places, index);
        MoveCreature(creature, separation, chaseTarget, racecarForward);
        places.Update(index, creature);
        anyCreatureMoved = true;
        ++mCreatureCount;
    }

    if (anyCreatureMoved) {
        FollowCreaturesWithEngines(soundSamples);
    }
}

void RacecarState::LoseCreature(SwarmCreature& creature)
{
    creature.mAlive = 0;
    PlayCrashSound();
}

void RacecarState::MarkCreatureFinished(size_t creatureIndex)
{
    if (creatureIndex >= mSwarm.size()) {
        TriggerError(__FILE__, __LINE__, "Error: creatureIndex(%zu) is out of range; the swarm has %u creatures.",
                     creatureIndex, static_cast<unsigned>(kSwarmSize));
        return;
    }
    mSwarm[creatureIndex].mRacing = 0;
}

const SwarmCreature& RacecarState::GetCreature(size_t creatureIndex) const
{
    if (creatureIndex >= mSwarm.size()) {
        TriggerError(__FILE__, __LINE__, "Error: creatureIndex(%zu) is out of range; the swarm has %u creatures.",
                     creatureIndex, static_cast<unsigned>(kSwarmSize));
        static const SwarmCreature lost = [] {
            SwarmCreature creature;
            creature.mAlive = 0;
            creature.mOnGround = 0;
            creature.mRacing = 0;
            return creature;
        }();
        return lost;
    }
    return mSwarm[creatureIndex];
}

void RacecarState::DebugRender()
{
    if (HasDriver()) {
        mPhysicsModel->DebugRender();
    }
}

std::array<RacecarState, kNumberOfRacecars>& GetRacecarTable()
{
    static std::array<RacecarState, kNumberOfRacecars> table;
    return table;
}

RacecarState& GetRacecar(RacecarIndex racecarIndex)
{
    if (!IsValidRacecarIndex(racecarIndex)) {
        TriggerError(__FILE__, __LINE__, "Error: Invalid racecarIndex(%d).", racecarIndex.GetValue());
        // Made anew for every bad index, so that no caller sees another's
        // changes, in the same place, so that a stand-in handed out before
        // stays a valid object.
        static RacecarState standIn;
        standIn.~RacecarState();
        new (&standIn) RacecarState();
        return standIn;
    }
    return GetRacecarTable()[racecarIndex.GetValue()];
}

std::string RacecarToString(const RacecarState& racecar)
{
    const std::string driverName = racecar.HasDriver() ? GetDriver(racecar.GetDriverIndex()).GetDriverName() : "no driver";
    return "Racecar(" + std::to_string(racecar.GetRacecarIndex().GetValue()) + ", \"" + driverName + "\")";
}

std::vector<uint8> GetRacecarMeshIds() { return {0, 1, 2, 3}; }

std::string GetRacecarMeshFile(uint8 modelId)
{
    static const char* const kFiles[] = {"formula_blue.msh", "formula_red.msh", "formula_yellow.msh",
                                         "formula_pink.msh"};
    const char* file = modelId < std::size(kFiles) ? kFiles[modelId] : kFiles[0];
    return std::string("data/meshes/racecars/") + file;
}

} // namespace Vellmara::GameState
