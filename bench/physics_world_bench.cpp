// Cost of one fixed physics step: the game's case (one raycast vehicle on a
// large racetrack mesh) and a crowded world of small bodies.

#include "kel/physics/kel_physical_vehicle.h"
#include "kel/physics/kel_physical_world.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Kelvane::Physics;

namespace {

constexpr double kStep = 0.01;

// A square floor at y = 0 of cells x cells quads, every triangle facing up.
MeshShape MakeFloor(double halfSize, int cells)
{
    MeshShape mesh;
    const double step = 2.0 * halfSize / cells;
    for (int row = 0; row < cells; ++row) {
        for (int column = 0; column < cells; ++column) {
            const double x0 = -halfSize + column * step;
            const double z0 = -halfSize + row * step;
            const Vector3d corners[6] = {{x0, 0, z0}, {x0, 0, z0 + step}, {x0 + step, 0, z0},
                {x0 + step, 0, z0 + step}, {x0 + step, 0, z0}, {x0, 0, z0 + step}};
            for (const Vector3d& corner : corners) {
                mesh.indices.push_back(static_cast<uint32>(mesh.positions.size()));
                mesh.positions.push_back(corner);
            }
        }
    }
    return mesh;
}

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
    PhysicalWorld world;
    world.mGravity = {0, -10, 0};
    RigidBody track(-1.0);
    // 100 x 100 quads: 20,000 triangles.
    track.AddBoundingVolume(std::make_unique<BoundingVolume>(MakeFloor(500.0, 100)));
    world.AddBody(&track);
    auto vehicle = MakeRacecar();
    vehicle->GetBody()->SetPosition({0, 0.67, 0});
    world.AddBody(vehicle->GetBody());
    vehicle->SetWheelDriveTorque(2, 300);
    vehicle->SetWheelDriveTorque(3, 300);

    for (auto _ : state) {
        world.Step(kStep);
        vehicle->Simulate(world, kStep);
    }
    const MeshShape& mesh = track.GetBoundingVolumes()[0]->Get<MeshShape>();
    state.counters["triangles"] = static_cast<double>(mesh.GetTriangleCount());
    world.RemoveBody(vehicle->GetBody());
}
BENCHMARK(BM_StepRaycastVehicleOnLargeMesh)->Unit(benchmark::kMicrosecond);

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
