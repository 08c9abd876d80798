// Cost of the physics queries and of one fixed physics step: a ray against a
// large racetrack mesh (the tree beside the brute-force loop), the game's case
// of one raycast vehicle on that mesh, a 200-creature swarm's ground probes,
// building the mesh volume, and a crowded world of small bodies.

#include "kel/physics/kel_intersection.h"
#include "kel/physics/kel_physical_vehicle.h"
#include "kel/physics/kel_physical_world.h"

#include "../tests/kel/physics_brute_force_mesh_tests.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace Kelvane::Physics;

namespace {

constexpr double kStep = 0.01;
// Floors of 10 m cells: 100 a side make 20,000 triangles, 200 make 80,000,
// 708 about a million.
constexpr double kCellSize = 10.0;

// A square floor at y = 0 of cells x cells quads, every triangle facing up.
MeshShape MakeFloor(int cells)
{
    MeshShape mesh;
    const double halfSize = cells * kCellSize / 2.0;
    for (int row = 0; row < cells; ++row) {
        for (int column = 0; column < cells; ++column) {
            const double x0 = -halfSize + column * kCellSize;
            const double z0 = -halfSize + row * kCellSize;
            const double x1 = x0 + kCellSize;
            const double z1 = z0 + kCellSize;
            const Vector3d corners[6] = {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z0}, {x1, 0, z1}, {x1, 0, z0}, {x0, 0, z1}};
            for (const Vector3d& corner : corners) {
                mesh.indices.push_back(static_cast<uint32>(mesh.positions.size()));
                mesh.positions.push_back(corner);
            }
        }
    }
    return mesh;
}

// Points at the given height over the floor of that many cells a side,
// spread over all of it.
std::vector<Vector3d> SpreadOrigins(int cells, double height, int count)
{
    std::mt19937 random(5);
    const double reach = cells * kCellSize / 2.0 - 1.0;
    std::uniform_real_distribution<double> across(-reach, reach);
    std::vector<Vector3d> origins;
    for (int i = 0; i < count; ++i) {
        const double x = across(random);
        origins.push_back({x, height, across(random)});
    }
    return origins;
}

// A wheel's ray: from a little above the floor, slanting down onto it.
const Vector3d kSlantedDown = Grellwick::Math::Vector3Normalized(Vector3d{0.3, -1.0, 0.2});

void RunRayAgainstFloor(benchmark::State& state, bool bruteForce)
{
    const int cells = static_cast<int>(state.range(0));
    const BoundingVolume floor(MakeFloor(cells));
    const std::vector<Vector3d> origins = SpreadOrigins(cells, 1.0, 1024);
    const Matrix4d identity;
    size_t next = 0;
    int hits = 0;
    for (auto _ : state) {
        const BoundingVolume ray(RayShape{origins[next++ % origins.size()], kSlantedDown});
        CollisionReport report;
        const bool hit = bruteForce ? PhysicsBruteForce::RayMesh(identity, ray, identity, floor, report)
                                    : TestIntersection(identity, ray, identity, floor, report);
        hits += hit ? 1 : 0;
        benchmark::DoNotOptimize(report);
    }
    state.counters["triangles"] = static_cast<double>(floor.Get<MeshShape>().GetTriangleCount());
    state.counters["hit"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}

void BM_RayAgainstMeshBruteForce(benchmark::State& state) { RunRayAgainstFloor(state, true); }
BENCHMARK(BM_RayAgainstMeshBruteForce)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_RayAgainstMeshTree(benchmark::State& state) { RunRayAgainstFloor(state, false); }
BENCHMARK(BM_RayAgainstMeshTree)->Arg(100)->Arg(200)->Arg(708)->Unit(benchmark::kMicrosecond);

std::unique_ptr<RaycastVehicle> MakeRacecar()
{
    const double suspension[4] = {0.25, 0.125, 10000, 600};
    auto vehicle = std::make_unique<RaycastVehicle>(RaycastVehicleParameters{1042.809, {0, 1, 1.5, 1.5, 0.8, 1}});
    const Vector3d attachments[4] = {{0.732454, -0.25, -0.838906}, {-0.732454, -0.25, -0.838906},
        {0.732454, -0.25, 0.838906}, {-0.732454, -0.25, 0.838906}};
    for (const Vector3d& attachment : attachments) {
        vehicle->AddWheel(attachment, {0, -1, 0}, suspension, 0.29337);
    }
    return vehicle;
}

void BM_StepRaycastVehicleOnLargeMesh(benchmark::State& state)
{
    const int cells = static_cast<int>(state.range(0));
    PhysicalWorld world;
    world.mGravity = {0, -10, 0};
    RigidBody track(-1.0);
    track.AddBoundingVolume(std::make_unique<BoundingVolume>(MakeFloor(cells)));
    world.AddBody(&track);
    auto vehicle = MakeRacecar();
    vehicle->GetBody()->SetPosition({0, 0.67, 0});
    world.AddBody(vehicle->GetBody());
    // Rear-wheel drive with the front wheels turned: it drives in circles
    // and stays on the mesh however long the benchmark runs.
    vehicle->SetWheelDriveTorque(2, 300);
    vehicle->SetWheelDriveTorque(3, 300);
    vehicle->SetWheelSteeringAngle(0.3, 0);
    vehicle->SetWheelSteeringAngle(0.3, 1);

    size_t wheelsOnGround = 0;
    for (auto _ : state) {
        world.Step(kStep);
        vehicle->Simulate(world, kStep);
        wheelsOnGround += vehicle->CountWheelsOnGround();
    }
    const MeshShape& mesh = track.GetBoundingVolumes()[0]->Get<MeshShape>();
    state.counters["triangles"] = static_cast<double>(mesh.GetTriangleCount());
    state.counters["wheelsOnGround"] =
        benchmark::Counter(static_cast<double>(wheelsOnGround), benchmark::Counter::kAvgIterations);
    world.RemoveBody(vehicle->GetBody());
}
BENCHMARK(BM_StepRaycastVehicleOnLargeMesh)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// One step's ground probes of a 200-creature swarm, two each: short
// vertical rays from half a metre up, each checked by its caller for a hit
// within a metre.
void BM_SwarmGroundProbes(benchmark::State& state)
{
    constexpr int kCells = 100;
    PhysicalWorld world;
    RigidBody track(-1.0);
    track.AddBoundingVolume(std::make_unique<BoundingVolume>(MakeFloor(kCells)));
    world.AddBody(&track);
    const std::vector<Vector3d> creatures = SpreadOrigins(kCells, 0.5, 400);
    int onGround = 0;
    for (auto _ : state) {
        onGround = 0;
        for (const Vector3d& origin : creatures) {
            Vector3d hitPoint;
            double distance = 0.0;
            if (world.Raycast(origin, {0, -1, 0}, hitPoint, distance) && distance < 1.0) {
                ++onGround;
            }
        }
        benchmark::DoNotOptimize(onGround);
    }
    state.counters["probes"] = static_cast<double>(creatures.size());
    state.counters["onGround"] = onGround;
}
BENCHMARK(BM_SwarmGroundProbes)->Unit(benchmark::kMicrosecond);

// Making a mesh volume from its triangles, the tree included.
void BM_BuildMeshVolume(benchmark::State& state)
{
    const MeshShape floor = MakeFloor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const BoundingVolume volume(floor);
        benchmark::DoNotOptimize(&volume);
    }
    state.counters["triangles"] = static_cast<double>(floor.GetTriangleCount());
}
BENCHMARK(BM_BuildMeshVolume)->Arg(100)->Arg(708)->Unit(benchmark::kMillisecond);

void BM_StepTwoHundredSmallBodies(benchmark::State& state)
{
    PhysicalWorld world;
    world.mGravity = {0, -10, 0};
    RigidBody ground(-1.0);
    ground.AddBoundingVolume(std::make_unique<BoundingVolume>(PlaneShape{{0, 0, 0}, {0, 1, 0}}));
    world.AddBody(&ground);
    std::vector<std::unique_ptr<RigidBody>> bodies;
    for (int i = 0; i < 200; ++i) {
        auto body = std::make_unique<RigidBody>(1.0);
        body->AddBoundingVolume(std::make_unique<BoundingVolume>(SphereShape{{0, 0, 0}, 0.1}));
        body->SetPosition({(i % 20) * 0.3, 0.1 + (i / 20) * 0.05, 0.0});
        body->SetRestitution(0.2);
        world.AddBody(body.get());
        bodies.push_back(std::move(body));
    }

    for (auto _ : state) {
        world.Step(kStep);
    }
    state.counters["bodies"] = static_cast<double>(bodies.size());
}
BENCHMARK(BM_StepTwoHundredSmallBodies)->Unit(benchmark::kMicrosecond);

} // namespace
