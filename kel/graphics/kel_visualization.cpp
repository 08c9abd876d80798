#include "kel/graphics/kel_visualization.h"

#include "grellwick/core/gw_error.h"

#include <cmath>
#include <numbers>

namespace Kelvane::Graphics {

namespace {

constexpr int kCirclePointCount = 25;

} // namespace

void Visualization::AppendLine(std::vector<Vertex>& lines, const Vector3& from, const Vector3& to, const Color& color)
{
    Vertex start;
    start.position = from;
    start.color = color.GetColorABGR();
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
    if (axis < 0 || axis > 2) {
        return;
    }
    std::vector<Vector3> points;
    points.reserve(kCirclePointCount);
    for (int k = 0; k < kCirclePointCount; ++k) {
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
    if (!mEnabled) {
        return;
    }
    // Drawing needs the 3D renderer and the built-in visualization program,
    // which the engine does not have yet; the lines are collected meanwhile.
}

std::vector<Visualization::Vertex> Visualization::MakeOriginLines(float size, bool negativeAxes)
{
    const Vector3 origin;
    std::vector<Vertex> lines;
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
    // Built now; drawn once the renderer and built-in programs exist (see Render).
    const std::vector<Vertex> lines = MakeOriginLines(size, negativeAxes);
    static_cast<void>(lines);
}

} // namespace Kelvane::Graphics
