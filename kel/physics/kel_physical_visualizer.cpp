/*
 * Adapts the physics drawing and logging interface to the engine's debug visualization and logger.
 * Lines are converted to single precision with a packed opaque colour and collected in the shared
 * visualization until Render draws them, and the three log methods write entries on the "Physics"
 * channel at levels 3, 2 and 1.
 */
#include "kel/physics/kel_physical_visualizer.h"

#include "grellwick/core/gw_logger.h"
#include "kel/graphics/kel_visualization.h"

namespace Kelvane::Physics {

namespace {

uint32 ChannelBits(double value, int shift)
{
    // Truncates rather than rounds: 0.5 gives 127.5, then 127, which is 0x7F in that byte.
    return static_cast<uint32>(static_cast<int32>(value * 255.0)) << shift;
}

void LogOnPhysicsChannel(int level, const char* text)
{
    Grellwick::Core::Logger& log = Grellwick::Core::Logger::Instance();
    // The channel and level are set between BeginEntry and EndEntry, so they apply to this one
    // entry only.
    log.BeginEntry();
    log.SetChannel("Physics");
    log.SetLevel(level);
    log << text;
    log.EndEntry();
}

Grellwick::Math::Vector3 ToSingle(const Vector3d& point)
{
    return {static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z)};
}

} // namespace

PhysicalVisualizerInterface::~PhysicalVisualizerInterface() = default;

PhysicalVisualizer::PhysicalVisualizer() : mVisualization(std::make_shared<Kelvane::Graphics::Visualization>()) {}

PhysicalVisualizer::~PhysicalVisualizer() = default;

void PhysicalVisualizer::DrawLine(const Vector3d& from, const Vector3d& to, const Vector3d& color)
{
    const uint32 packed = 0xFF000000u | ChannelBits(color.x, 16) | ChannelBits(color.y, 8) | ChannelBits(color.z, 0);
    mVisualization->AddLine(ToSingle(from), ToSingle(to), Grellwick::Graphics::Color(packed));
}

void PhysicalVisualizer::LogInfo(const char* text) { LogOnPhysicsChannel(3, text); }

void PhysicalVisualizer::LogWarning(const char* text) { LogOnPhysicsChannel(2, text); }

void PhysicalVisualizer::LogError(const char* text) { LogOnPhysicsChannel(1, text); }

void PhysicalVisualizer::Render() { mVisualization->Render(); }

void DrawMeshVolume(const BoundingVolume& volume, PhysicalVisualizerInterface& visualizer,
    const Matrix4d& objectToWorld, const Vector3d& color)
{
    // Volumes of any other shape draw nothing here.
    if (!volume.Is<MeshShape>()) {
        return;
    }
    const MeshShape& mesh = volume.Get<MeshShape>();
    // Positions are read in groups of three, one group per triangle, so each triangle's edges are
    // drawn on their own and shared edges are drawn twice.
    for (size_t triangle = 0; triangle < mesh.GetTriangleCount(); ++triangle) {
        const Vector3d a = Grellwick::Math::TransformPoint(objectToWorld, mesh.positions[3 * triangle]);
        const Vector3d b = Grellwick::Math::TransformPoint(objectToWorld, mesh.positions[3 * triangle + 1]);
        const Vector3d c = Grellwick::Math::TransformPoint(objectToWorld, mesh.positions[3 * triangle + 2]);
        visualizer.DrawLine(a, b, color);
        visualizer.DrawLine(b, c, color);
        visualizer.DrawLine(c, a, color);
    }
}

} // namespace Kelvane::Physics
