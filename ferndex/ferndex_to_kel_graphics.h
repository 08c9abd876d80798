#pragma once
// The track library's bridge to the 3D engine: track components turned into
// engine objects, and the track geometry built for them at run time in the
// engine's mesh cache.
//
// Components: decals become engine decals, meshes become graphics, spline
// path plus spline mesh pairs become one generated mesh (and a graphic
// showing it), and the splines of a legacy track bundle become graphics
// through the spline catalogue. Resource keys are looked up in the resource
// table; a file path that may not be opened (see resource_path_check.h)
// counts as no file. Problems with components are logged on "Ferndex"
// (errors at level 1, warnings at level 2) and give null or the invalid
// handle; only the generators below report error conditions.
//
// Meshes along splines: a piece of mesh modelled along the forward (-Z) axis,
// starting at z = 0, is repeated and bent along a spline as many times as
// fit (kerbs, fences, track surfaces), with optional start, final and joint
// meshes. Filled splines: the flat area inside a closed spline (a ground
// patch), optionally framed by a border whose cross-section is the front edge
// (z = 0) of a profile mesh. "Up" is +y throughout; lengths are in the
// spline's own units.
//
// Facing: generated meshes keep the winding of the pieces they are made of.
// The fill of a filled spline has no piece to take it from, and the two users
// of a generated mesh read winding in opposite ways, so its caller chooses the
// form (SplineMeshForm): drawn, the fill's front face is its top under the
// renderer's clockwise-front rule, and the normals the mesh cache computes
// from that winding point up; as the racetrack's collider (built here, also
// on the headless server: nothing here needs a graphics context) it is wound
// so that (b - a) x (c - a) points up, the side the physics' one-sided mesh
// tests hit.
//
// Bad input (missing meshes, pieces not along -Z, control points that are not
// finite numbers, more pieces or vertices than the bounds below) is reported
// through TriggerError and gives the invalid handle.

#include "ferndex/legacy_track_bundle.h"
#include "ferndex/track_catalogues.h"
#include "grellwick/math/gw_curve.h"
#include "grellwick/math/gw_matrix.h"
#include "grellwick/math/gw_vector.h"
#include "kel/core/kel_mesh_data.h"
#include "kel/core/kel_mesh_manager.h"
#include "kel/graphics/kel_decal.h"
#include "kel/graphics/kel_graphic.h"
#include "kel/graphics/kel_visualization.h"

#include <memory>
#include <string>
#include <vector>

namespace Ferndex {

using MeshVertex = Kelvane::Core::MeshData::Vertex;

// Bounds on what one spline may ask for. Coordinates come from track files,
// and a long spline with a tiny piece would otherwise ask for billions of
// copies; a 2 km racetrack needs a few hundred control points and pieces.
inline constexpr size_t kMaxSplineControlPoints = 2048;
inline constexpr size_t kMaxPiecesAlongSpline = 100000;
// Vertices (36 bytes each), and indices, of one generated mesh.
inline constexpr size_t kMaxGeneratedVertices = size_t{1} << 22;

using GraphicList = std::vector<std::unique_ptr<Kelvane::Graphics::Graphic>>;

// What a generated mesh is for: drawing it, or colliding with it.
enum class SplineMeshForm : uint8 { Visual, Collider };

// A decal of the component's "material"; null when the component is not a
// decal component or its material names no file.
std::unique_ptr<Kelvane::Graphics::Decal> CreateDecalGraphic(const BundleComponent& decalComponent,
    const Grellwick::Math::Matrix4& decalToWorld);
// A graphic of the component's "mesh" file with its "material" (none when
// that names no file); null when the component is not a mesh component or
// its mesh names no file.
std::unique_ptr<Kelvane::Graphics::Graphic> CreateMeshGraphic(const BundleComponent& meshComponent,
    const Grellwick::Math::Matrix4& objectToWorld);

// The meshes of every spline of the path component (at least two control
// points each), built from the spline mesh component's "mesh" (the piece, or
// a filled spline's border profile), "start_mesh", "final_mesh" and
// "middle_mesh", all in one new mesh whose reference the caller owns. A
// filled spline mesh fills every path, closed or not, facing as the form says.
Kelvane::Core::MeshHandle CreateGraphic(const BundleComponent& splinePathComponent,
    const BundleComponent& splineMeshComponent, Kelvane::Graphics::Visualization& debugDrawing,
    SplineMeshForm form);

// Appends one graphic showing the mesh CreateGraphic builds for the pair
// (the invalid mesh when it builds none), with the spline mesh component's
// "material". The debug lines of the generation are dropped.
void CreateSplineGraphic(GraphicList& graphics, const BundleComponent& splinePathComponent,
    const BundleComponent& splineMeshComponent, const Grellwick::Math::Matrix4& objectToWorld);
// Appends one graphic per spline of the legacy bundle, made with the spline
// catalogue entry it names: the entry's first material and programs, and its
// mesh generated along or inside the spline (none when the entry has no mesh
// file). A spline whose entry is past the catalogue is logged and skipped.
void CreateLegacySplineGraphics(GraphicList& graphics, const TrackBundle& bundle,
    const std::vector<SplineObjectDefinition>& splineDefinitions);

// The piece repeated along the spline; with start, final and joint meshes
// from the definition's meshFiles. Mesh type 15.
Kelvane::Core::MeshHandle GenerateMeshAlongSpline(const Legacy::TrackSpline& spline,
    const SplineObjectDefinition& definition, Kelvane::Graphics::Visualization& debugDrawing);
// The inside of a closed spline at the height of its first sample, framed by
// the profile of meshFiles[0] when there is one, the fill wound for the form.
// The border's outline is drawn into the debug drawing. Mesh type 13 (the
// mesh cache computes its normals from the winding).
Kelvane::Core::MeshHandle GenerateFilledSplineMesh(const Legacy::TrackSpline& spline,
    const SplineObjectDefinition& definition, Kelvane::Graphics::Visualization& debugDrawing, SplineMeshForm form);

// Catmull-Rom curve through the translations of the control points, looped
// when the spline is closed or the definition is filled.
Grellwick::Math::Curve SplineToCurve(const Legacy::TrackSpline& spline, const SplineObjectDefinition& definition);

// Appends a processed mesh file moved by the transform (normals by its 3x3
// part, not renormalised), with every triangle reversed when asked. Returns
// the number of vertices added: 0 when the file gives no mesh.
size_t AppendMeshFile(const std::string& meshFile, const Grellwick::Math::Matrix4& transform,
    std::vector<MeshVertex>& vertices, std::vector<uint32>& indices, bool flipWinding);
// Replaces both lists by the cached mesh's vertices and indices; an invalid
// handle is reported and gives false.
bool ExtractMeshVertices(Kelvane::Core::MeshHandle meshHandle, std::vector<MeshVertex>& vertices,
    std::vector<uint32>& indices);
// The three edges of every triangle, as a line list (two indices an edge).
std::vector<uint32> TrianglesToEdges(const std::vector<uint32>& triangleIndices);
// The edges whose two ends lie within threshold of the plane z = 0, chained
// into a line list: the first starts at the end nearest the origin, each
// next one at the end nearest the previous edge's far end.
std::vector<uint32> FindLeadingEdgeOnly(const std::vector<MeshVertex>& vertices,
    const std::vector<uint32>& edgeIndices, float threshold);
// Every point of a closed outline moved by offset.x against its mitre
// direction (the normalised mean of cross(edge, up) over its two edges, which
// points inwards when the outline runs counter-clockwise in (x, z), so that
// a positive offset then grows the outline) and by offset.y along up.
std::vector<Grellwick::Math::Vector3> OffsetOutline(const std::vector<Grellwick::Math::Vector3>& points,
    const Grellwick::Math::Vector2& offset, const Grellwick::Math::Vector3& up);
// A closed band of two triangles between each pair of neighbouring points of
// two outlines of the same length; vertexA and vertexB give the attributes
// of the points of edgeA and edgeB.
void StitchEdges(std::vector<MeshVertex>& vertices, std::vector<uint32>& indices,
    const std::vector<Grellwick::Math::Vector3>& edgeA, const MeshVertex& vertexA,
    const std::vector<Grellwick::Math::Vector3>& edgeB, const MeshVertex& vertexB);
// The frame at position whose local -Z runs along forward: elements 0-2 the
// right axis normalize(forward x up), 4-6 the frame's up, 8-10 -forward,
// 12-14 the position.
Grellwick::Math::Matrix4 FrameFromDirection(const Grellwick::Math::Vector3& position,
    const Grellwick::Math::Vector3& forward, const Grellwick::Math::Vector3& up);

} // namespace Ferndex
