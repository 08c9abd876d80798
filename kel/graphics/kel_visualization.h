#pragma once
// Coloured debug line segments in world space. Frame lines stay until the
// owner clears them; persistent lines stay until cleared explicitly. Lines are
// kept as pairs of engine vertices (colour packed 0xAABBGGRR) ready for a
// line-list draw.

#include "grellwick/graphics/gw_color.h"
#include "grellwick/math/gw_vector.h"
#include "kel/core/kel_mesh_data.h"
#include "kel/graphics/kel_shader_manager.h"

#include <vector>

namespace Kelvane::Graphics {

class Visualization {
public:
    using Vertex = Kelvane::Core::MeshData::Vertex;
    using Color = Grellwick::Graphics::Color;
    using Vector3 = Grellwick::Math::Vector3;

    Visualization() = default;
    virtual ~Visualization() = default;

    void AddLine(const Vector3& from, const Vector3& to, const Color& color);
    void AddPersistentLine(const Vector3& from, const Vector3& to, const Color& color);
    // Segments between consecutive points, and from the last back to the
    // first when closed. Fewer than 2 points is reported; the call goes on.
    void AddLineStrip(const std::vector<Vector3>& points, const Color& color, bool closed);
    void AddPersistentLineStrip(const std::vector<Vector3>& points, const Color& color, bool closed);
    // A closed strip of 25 points across the axis (0 x, 1 y, 2 z) into the
    // frame lines; any other axis adds nothing.
    void AddCircle(const Vector3& center, float radius, const Color& color, int axis);

    // Empties the frame lines, and the persistent lines too when asked.
    void Clear(bool alsoPersistent);
    void ClearPersistent();

    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool IsEnabled() const { return mEnabled; }
    const std::vector<Vertex>& GetFrameLines() const { return mFrameLines; }
    const std::vector<Vertex>& GetPersistentLines() const { return mPersistentLines; }

    // Draws the frame lines, then the persistent lines, with the built-in
    // visualization program at the renderer's current transforms; nothing
    // while disabled. Missing built-in programs are reported.
    virtual void Render();
    // Draws coordinate axes of the given size at the current transform at once.
    static void RenderOrigin(float size, bool negativeAxes);
    // The segments RenderOrigin draws: +x red, +y green, +z blue, and the
    // negative axes in darker shades when asked.
    static std::vector<Vertex> MakeOriginLines(float size, bool negativeAxes);

private:
    static void AppendLine(std::vector<Vertex>& lines, const Vector3& from, const Vector3& to, const Color& color);
    static void AppendLineStrip(std::vector<Vertex>& lines, const std::vector<Vector3>& points, const Color& color,
        bool closed);

    std::vector<Vertex> mFrameLines;
    std::vector<Vertex> mPersistentLines;
    bool mEnabled = true;
};

// The process-wide instance for the physics debug drawing; other owners make their own.
extern Visualization theVisualization;

// The built-in visualization program (invalid until the built-in programs exist).
ShaderHandle GetVisualizationShader();

} // namespace Kelvane::Graphics
