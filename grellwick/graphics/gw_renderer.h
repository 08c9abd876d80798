#pragma once
// The 2D renderer: one built-in shader program, the projection, view and
// object matrices with a stack of saved object matrices, the per-frame state
// of 2D drawing, and the drawing of vertex lists and textured rectangles.
//
// Three modes, chosen by the window layer before Initialize: GLSL 150 shaders
// (OpenGL 3.2 core or compatibility), GLSL 100 shaders (OpenGL ES 2.0), and the
// fixed-function legacy path. Main thread only, with the context current.
//
// Matrices are row-major with row vectors on the left, so every transform
// call multiplies on the left of the object matrix: the last call made applies
// first to a vertex.

#include "grellwick/core/gw_defines.h"
#include "grellwick/math/gw_matrix.h"
#include "grellwick/math/gw_vector.h"

namespace Grellwick::Graphics {

// Colours are packed 0xAABBGGRR: red in the lowest byte.
struct Vertex2D {
    float x, y;
    uint32 color;
    float u, v;
};
static_assert(sizeof(Vertex2D) == 20, "the 2D vertex is a packed 20-byte record");

struct Vertex3D {
    float x, y, z;
    float normalX, normalY, normalZ;
    uint32 color;
    float u, v;
};
static_assert(sizeof(Vertex3D) == 36, "the 3D vertex is a packed 36-byte record");

enum class PrimitiveType : uint8 { Triangles = 0, TriangleStrip, TriangleFan, Lines, LineStrip, LineLoop };

} // namespace Grellwick::Graphics

namespace Grellwick::gwImplementation::Renderer {

void Initialize();
void Cleanup();
bool IsContextAvailable();

// The checks after compiling a shader and linking a program (the 3D engine's
// shader manager uses them too): a failure logs the info log at level 1 and is
// reported. True on success.
bool CheckShaderCompiled(uint32 shader);
bool CheckProgramLinked(uint32 program);

void BeginRendering();
void EndRendering();

void SetLegacyOpenGL(bool legacy);
bool IsLegacyOpenGL();
void SetEmbeddedProfile(bool embedded);
bool IsEmbeddedProfile();

const Math::Matrix4& GetProjectionMatrix();
const Math::Matrix4& GetViewMatrix();
const Math::Matrix4& GetObjectMatrix();
void SetProjectionMatrix(const Math::Matrix4& matrix);
void SetViewMatrix(const Math::Matrix4& matrix);
void SetObjectMatrix(const Math::Matrix4& matrix);
void MultiplyObjectMatrix(const Math::Matrix4& matrix);

void Translate(float x, float y, float z);
void Scale(float x, float y, float z);
// Degrees about the axis; positive turns counter-clockwise on screen (y down).
void Rotate(float angle, float axisX, float axisY, float axisZ);
void PushMatrix();
void PopMatrix();

// True makes a single-channel (glyph) texture draw as white with the channel
// as alpha; false passes texels unchanged.
void SetColorMatrix(bool singleChannel);

void RenderVertices(const Graphics::PrimitiveType& type, const Graphics::Vertex2D* vertices, uint32 count);
void RenderVertices3D(const Graphics::PrimitiveType& type, const Graphics::Vertex3D* vertices, uint32 count);
// The caller binds the texture first. Corner colours: top-left, top-right,
// bottom-left, bottom-right.
void RenderQuad(const Math::Vector2& topLeft, const Math::Vector2& bottomRight, uint32 colorTopLeft,
                uint32 colorTopRight, uint32 colorBottomLeft, uint32 colorBottomRight, float uMin, float vMin,
                float uMax, float vMax);
void RenderQuad(const Math::Vector2& topLeft, const Math::Vector2& bottomRight, uint32 color, float uMin, float vMin,
                float uMax, float vMax);

} // namespace Grellwick::gwImplementation::Renderer
