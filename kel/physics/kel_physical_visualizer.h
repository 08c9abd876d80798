#pragma once
// The physics draws and reports through an interface of its own, so it needs
// no knowledge of the renderer: everything it draws is coloured line segments.
// Colours are red, green, blue doubles in 0..1; points are world-space doubles.

#include "kel/physics/kel_collision.h"

#include <memory>

namespace Kelvane::Graphics {
class Visualization;
}

namespace Kelvane::Physics {

class PhysicalVisualizerInterface {
public:
    virtual ~PhysicalVisualizerInterface() = 0;
    virtual void DrawLine(const Vector3d& from, const Vector3d& to, const Vector3d& color) = 0;
    virtual void LogInfo(const char* text) {}
    virtual void LogWarning(const char* text) {}
    virtual void LogError(const char* text) {}

    // Wireframes built on DrawLine alone. A shape frame F is carried into the
    // world as F x objectToWorld (F applied first).
    void DrawBoundingVolume(const Matrix4d& objectToWorld, const BoundingVolume& volume, const Vector3d& color);
    // Circles around both contact points and the normal from the point on B.
    void DrawCollisionReport(const CollisionReport& report);
    // 20 segments in the plane of the frame's first and third axes.
    void DrawCircle(const Matrix4d& frame, double radius, const Vector3d& color);
    // The 12 edges of the box of the half extents, carried by the frame.
    void DrawBox(const Matrix4d& frame, const Vector3d& halfExtents, const Vector3d& color);
    // Three rings across each frame axis, at -r/2, 0 and r/2 along it.
    void DrawSphere(const Matrix4d& frame, double radius, const Vector3d& color);
    // Circles of radius 2, 3, 5, 8 and 13 in the plane of the frame's first and third axes.
    void DrawPlane(const Matrix4d& frame, const Vector3d& color);
    void DrawCapsule(const Matrix4d& objectToWorld, const Vector3d& start, const Vector3d& end, double radius,
        const Vector3d& color);

private:
    // 20 segments of center + sin(angle) * radius * sineAxis + cos(angle) * radius * cosineAxis,
    // for angles from startAngle over sweep radians.
    void DrawArc(const Vector3d& center, const Vector3d& sineAxis, const Vector3d& cosineAxis, double radius,
        double startAngle, double sweep, const Vector3d& color);
};

// Collects the lines in a 3D debug visualization shared by its copies, and
// logs on the channel "Physics".
class PhysicalVisualizer : public PhysicalVisualizerInterface {
public:
    PhysicalVisualizer();
    ~PhysicalVisualizer() override;

    // The colour is packed 0xFFRRGGBB with each channel truncated from 255
    // times its value (not clamped).
    void DrawLine(const Vector3d& from, const Vector3d& to, const Vector3d& color) override;
    void LogInfo(const char* text) override;
    void LogWarning(const char* text) override;
    void LogError(const char* text) override;

    // The owner calls it after the world has drawn into the visualizer.
    void Render();
    Kelvane::Graphics::Visualization& GetVisualization() { return *mVisualization; }

private:
    std::shared_ptr<Kelvane::Graphics::Visualization> mVisualization;
};

// Each triangle of a Mesh volume (consecutive positions 3k, 3k+1, 3k+2) as three lines.
void DrawMeshVolume(const BoundingVolume& volume, PhysicalVisualizerInterface& visualizer,
    const Matrix4d& objectToWorld, const Vector3d& color);

} // namespace Kelvane::Physics
