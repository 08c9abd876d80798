/*
 * Collects debug line segments as engine vertices and draws them with the built-in visualization
 * program. The Add functions turn lines, strips and circles into vertex pairs through AppendLine
 * and AppendLineStrip, into either the frame list or the persistent list. Render and RenderOrigin
 * check for the program and a context, push the program, hand each list to the renderer as a line
 * list, and then pop it. The program that was bound before is bound again afterwards.
 */
#include "kel/graphics/kel_visualization.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/graphics/gw_renderer.h"
#include "kel/graphics/kel_internal_shaders.h"
#include "kel/graphics/kel_shader_manager.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <type_traits>

namespace Kelvane::Graphics {

namespace {

// A closed circle of 25 points gives 25 segments, which is 50 vertices.
constexpr int kCirclePointCount = 25;

namespace Renderer = Grellwick::gwImplementation::Renderer;
using Grellwick::Graphics::Vertex3D;
using LineVertex = Kelvane::Core::MeshData::Vertex;

// The engine's vertex is the renderer's 3D vertex field by field.
static_assert(sizeof(LineVertex) == sizeof(Vertex3D) && std::is_trivially_copyable_v<LineVertex>);
// Together with the size and copyability check, these asserts make the byte copy in DrawLineList a
// valid conversion from one vertex type to the other.
static_assert(offsetof(LineVertex, color) == offsetof(Vertex3D, color) &&
    offsetof(LineVertex, u) == offsetof(Vertex3D, u));

// Reports when the built-in programs are missing; false when there is nothing
// to draw with or into (no program, or no graphics context).
bool CanDraw(const char* missingShadersReport)
{
    if (!GetVisualizationShader().IsValid()) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "%s", missingShadersReport);
        return false;
    }
    // A missing context ends the draw without any report; only a missing program is reported.
    return Renderer::IsContextAvailable();
}

void DrawLineList(const std::vector<LineVertex>& lines)
{
    if (lines.empty()) {
        return;
    }
    std::vector<Vertex3D> vertices(lines.size());
    // This copies the vertices into the renderer's vertex type. The asserts above keep both
    // layouts equal byte for byte.
    std::memcpy(vertices.data(), lines.data(), lines.size() * sizeof(Vertex3D));
    Renderer::RenderVertices3D(Grellwick::Graphics::PrimitiveType::Lines, vertices.data(),
        static_cast<uint32>(vertices.size()));
}

} // namespace

Visualization theVisualization;

ShaderHandle GetVisualizationShader() { return VisualizationShader; }

void Visualization::AppendLine(std::vector<Vertex>& lines, const Vector3& from, const Vector3& to, const Color& color)
{
    Vertex start;
    start.position = from;
    start.color = color.GetColorABGR();
    // The end vertex copies the start's colour and any other fields, so only its position differs.
    Vertex end = start;
    end.position = to;
    lines.push_back(start);
    lines.push_back(end);
}

void Visualization::AppendLineStrip(std::vector<Vertex>& lines, const std::vector<Vector3>& points, const Color& color,
    bool closed)
{
    if (points.size() < 2) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
            "Expected pointList to contain at least 2 points to render a line.");
    }
    for (size_t i = 1; i < points.size(); ++i) {
        AppendLine(lines, points[i - 1], points[i], color);
    }
    // With a single point, back and front are the same point. A closed strip of one point
    // therefore adds one zero-length segment after the report.
    if (closed && !points.empty()) {
        AppendLine(lines, points.back(), points.front(), color);
    }
}

void Visualization::AddLine(const Vector3& from, const Vector3& to, const Color& color)
{
    AppendLine(mFrameLines, from, to, color);
}

void Visualization::AddPersistentLine(const Vector3& from, const Vector3& to, const Color& color)
{
    AppendLine(mPersistentLines, from, to, color);
}

void Visualization::AddLineStrip(const std::vector<Vector3>& points, const Color& color, bool closed)
{
    AppendLineStrip(mFrameLines, points, color, closed);
}

void Visualization::AddPersistentLineStrip(const std::vector<Vector3>& points, const Color& color, bool closed)
{
    AppendLineStrip(mPersistentLines, points, color, closed);
}

void Visualization::AddCircle(const Vector3& center, float radius, const Color& color, int axis)
{
    // The sine and cosine axes of the circle's plane, per axis across it.
    static const Vector3 kSineAxes[3] = {{0, 0, -1}, {0, 0, -1}, {0, 1, 0}};
    static const Vector3 kCosineAxes[3] = {{0, 1, 0}, {1, 0, 0}, {1, 0, 0}};
    // Axes outside 0 to 2 would index past the two tables.
    if (axis < 0 || axis > 2) {
        return;
    }
    std::vector<Vector3> points;
    points.reserve(kCirclePointCount);
    for (int k = 0; k < kCirclePointCount; ++k) {
        // k runs from 0 to 24, so the last point sits at 24/25 of a turn and the closing segment
        // of the strip completes the circle. For axis 0, the point at angle 0 is the center plus
        // radius along y, and growing angles move it toward -z.
        const float angle = static_cast<float>(k) / kCirclePointCount * 2.0f * std::numbers::pi_v<float>;
        points.push_back(center + kSineAxes[axis] * (radius * std::sin(angle)) +
            kCosineAxes[axis] * (radius * std::cos(angle)));
    }
    AppendLineStrip(mFrameLines, points, color, true);
}

void Visualization::Clear(bool alsoPersistent)
{
    mFrameLines.clear();
    if (alsoPersistent) {
        mPersistentLines.clear();
    }
}

void Visualization::ClearPersistent() { mPersistentLines.clear(); }

void Visualization::Render()
{
    if (!mEnabled || !CanDraw("kelError: Expected shaders to be created before rendering visualizations.")) {
        return;
    }
    // Push and pop are paired, so whatever program was bound before is bound again afterwards.
    theShaderManager.PushShader(GetVisualizationShader());
    DrawLineList(mFrameLines);
    DrawLineList(mPersistentLines);
    theShaderManager.PopShader();
}

std::vector<Visualization::Vertex> Visualization::MakeOriginLines(float size, bool negativeAxes)
{
    const Vector3 origin;
    std::vector<Vertex> lines;
    // The positive axes come first and then the negative ones, giving 6 vertices, or 12 with
    // negative axes.
    AppendLine(lines, origin, {size, 0, 0}, Color(0xFFFF0000));
    AppendLine(lines, origin, {0, size, 0}, Color(0xFF00FF00));
    AppendLine(lines, origin, {0, 0, size}, Color(0xFF0000FF));
    if (negativeAxes) {
        AppendLine(lines, origin, {-size, 0, 0}, Color(0xFF880000));
        AppendLine(lines, origin, {0, -size, 0}, Color(0xFF008800));
        AppendLine(lines, origin, {0, 0, -size}, Color(0xFF000088));
    }
    return lines;
}

void Visualization::RenderOrigin(float size, bool negativeAxes)
{
    if (!CanDraw("kelError: Expected shaders to be created before rendering visualization origins.")) {
        return;
    }
    theShaderManager.PushShader(GetVisualizationShader());
    // The lines are a temporary: origin lines are drawn once and never stored in either list.
    DrawLineList(MakeOriginLines(size, negativeAxes));
    theShaderManager.PopShader();
}

} // namespace Kelvane::Graphics
