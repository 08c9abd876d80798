/*
 * Turns bundle components into engine graphics: a decal or mesh component becomes a Decal or
 * Graphic built from the files its properties name, and a spline path component paired with a
 * spline mesh component becomes one generated mesh. Spline meshes are built in one of two ways.
 * The first bends copies of a piece mesh along a Catmull-Rom curve through the control points'
 * translations, with optional start and final caps and middle joints. The second samples a closed
 * outline, sweeps a border profile's front edges ring by ring and triangulates what is left
 * inside. Each generator checks control points and sizes against fixed bounds first, reports a
 * refusal and returns the invalid handle. A returned mesh handle is a reference that AppendGraphic
 * or MergeSplineMesh gives back with DestroyMesh once a graphic or merged mesh holds the mesh.
 */
#include "ferndex/ferndex_to_kel_graphics.h"

#include "ferndex/loading_utilities.h"
#include "ferndex/resource_path_check.h"
#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_uuid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Ferndex {

using Grellwick::Core::DynamicStructure;
using Grellwick::Core::Error::TriggerError;
using Grellwick::Math::Curve;
using Grellwick::Math::Matrix4;
using Grellwick::Math::Vector2;
using Grellwick::Math::Vector3;
using Kelvane::Core::MeshHandle;
using Kelvane::Core::MeshData;

namespace {

// The world up used to build every curve frame, to offset outlines and as the fill's default
// normal.
const Vector3 kUp{0.0f, 1.0f, 0.0f};
// Position, normal, texture coordinate and colour; the fill has no normals of
// its own (the engine gives it flat ones).
constexpr uint8 kAlongSplineMeshType = 15;
constexpr uint8 kFilledSplineMeshType = 13;
// Curve samples per segment for measuring and spacing pieces, and for the
// outline of a fill.
constexpr size_t kLengthSamplesPerSegment = 1000;
constexpr size_t kOutlineSamplesPerSegment = 10;
// How far from z = 0 a profile edge may lie and still be its front edge.
constexpr float kFrontPlaneThreshold = 0.01f;
// The final cap sits just before the curve's end, where its tangent is still
// that of the last segment.
constexpr float kFinalCapInset = 0.001f;
// The border outline in the debug drawing.
constexpr uint32 kOutlineDebugColor = 0xFF000000;
// Chaining front edges is quadratic in their number; real profiles have a
// handful.
constexpr size_t kMaxProfileEdges = 4096;
// The texture coordinate of the fill when there is no border. AppendBorder replaces it with the
// profile's last vertex's coordinate.
constexpr float kFillU = 0.667f;
constexpr float kFillV = 0.419f;

// A mesh file's vertices and triangle indices.
struct MeshPiece {
    std::vector<MeshVertex> vertices;
    std::vector<uint32> indices;
};

// Curve samples about every piece length along the curve.
struct CurveSamples {
    // Only tValues place pieces. The positions are used only to check that the sampler returned as
    // many of them as parameters.
    std::vector<Vector3> positions;
    std::vector<Vector3> tangents;
    std::vector<float> tValues;
};

// Empty when the file gives no processed mesh (its reader reports bad files).
MeshPiece LoadMeshPiece(const std::string& meshFile)
{
    MeshPiece piece;
    uint8 meshType = 0;
    // The mesh type the reader reports is stored in meshType but never used.
    if (!Kelvane::Core::LoadProcessedMesh(meshFile, meshType, piece.vertices, piece.indices)) {
        // A fresh empty piece is returned so that nothing partly read before the failure is kept.
        return {};
    }
    return piece;
}

// Reads one column of a column-major frame as FrameFromDirection lays it out: axis 0 is right, 1
// is up and 2 is back. For example, axis 1 reads elements 4, 5 and 6.
Vector3 FrameAxis(const Matrix4& frame, int axis)
{
    return Vector3{frame[axis * 4], frame[axis * 4 + 1], frame[axis * 4 + 2]};
}

// Appends a transformed copy of the piece. Its indices are offset by base, the vertex count before
// the call, so copies appended one after another never share vertices.
void AppendMesh(const MeshPiece& piece, const Matrix4& transform, std::vector<MeshVertex>& vertices,
    std::vector<uint32>& indices, bool flipWinding)
{
    const uint32 base = static_cast<uint32>(vertices.size());
    for (const MeshVertex& vertex : piece.vertices) {
        MeshVertex moved = vertex;
        moved.position = Grellwick::Math::TransformPoint(transform, vertex.position);
        moved.normal = Grellwick::Math::TransformDirection(transform, vertex.normal);
        vertices.push_back(moved);
    }
    // Stops at the last whole triangle, so trailing indices that do not make up three are dropped.
    for (size_t first = 0; first + 2 < piece.indices.size(); first += 3) {
        // Flipping swaps each triangle's second and third corners and reverses its winding.
        // AppendStartCap asks for this when its mirror has turned the cap inside out.
        const uint32 second = piece.indices[first + (flipWinding ? 2 : 1)];
        const uint32 third = piece.indices[first + (flipWinding ? 1 : 2)];
        indices.insert(indices.end(), {base + piece.indices[first], base + second, base + third});
    }
}

bool IsFinite(const Vector3& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

// Elements 12 to 14 are the position column of a column-major matrix, the same place
// FrameFromDirection writes the position.
Vector3 Translation(const Matrix4& matrix) { return Vector3{matrix[12], matrix[13], matrix[14]}; }

// Control points come from track files: a non-finite one would turn the whole
// mesh into NaN, and each point adds curve segments to sample.
bool CheckControlPoints(const Legacy::TrackSpline& spline)
{
    // This bound is checked before any curve is built, because every control point adds segments
    // that are sampled kLengthSamplesPerSegment times.
    if (spline.controlPoints.size() > kMaxSplineControlPoints) {
        TriggerError(__FILE__, __LINE__,
            "Error: Cannot generate mesh from a spline of %zu control points; at most %zu are allowed.",
            spline.controlPoints.size(), kMaxSplineControlPoints);
        return false;
    }
    for (size_t i = 0; i < spline.controlPoints.size(); ++i) {
        if (!IsFinite(Translation(spline.controlPoints[i]))) {
            TriggerError(__FILE__, __LINE__,
                "Error: Cannot generate mesh from a spline whose control point %zu is not a finite position.", i);
            return false;
        }
    }
    return true;
}

// Both counts are measured against the same bound. This only reports; callers turn false into the
// invalid handle.
bool CheckGeneratedSize(size_t vertexCount, size_t indexCount)
{
    if (vertexCount <= kMaxGeneratedVertices && indexCount <= kMaxGeneratedVertices) {
        return true;
    }
    TriggerError(__FILE__, __LINE__,
        "Error: The spline mesh would need %zu vertices and %zu indices; at most %zu of each are made.", vertexCount,
        indexCount, kMaxGeneratedVertices);
    return false;
}

// The mesh file at a cap place; empty for none. Catalogue entries are data,
// so an index past the mesh files is reported and counts as none.
std::string CapMeshFile(const SplineObjectDefinition& definition, uint8 cap)
{
    // kNoCapMesh marks a cap place that has no mesh, so nothing is drawn there.
    if (cap == kNoCapMesh) {
        return {};
    }
    // meshFiles filled by DefinitionFromSplineMesh always hold the indices it hands out. Catalogue
    // definitions may hold any index.
    if (cap >= definition.meshFiles.size()) {
        TriggerError(__FILE__, __LINE__, "Error: The spline definition \"%s\" names mesh %u of its %zu mesh files.",
            definition.name.c_str(), unsigned{cap}, definition.meshFiles.size());
        return {};
    }
    return definition.meshFiles[cap];
}

// Curve parameters further out than the curve extrapolates are answered with
// the nearest end (as the curve itself does, but without a report per vertex).
float ClampToCurve(const Curve& curve, float t)
{
    // With 4 segments, any t between -1 and 5 (exclusive) passes unchanged, t = 7 becomes 4 and t
    // = -2 becomes 0. A NaN fails both tests and becomes 0.
    const float count = static_cast<float>(curve.GetSegmentCount());
    if (t > -1.0f && t < count + 1.0f) {
        return t;
    }
    return t > 0.0f ? count : 0.0f;
}

Matrix4 CurveFrame(const Curve& curve, float t)
{
    // Every frame faces along the normalised tangent at the clamped parameter, with kUp as the
    // hint for its up axis.
    const float inRange = ClampToCurve(curve, t);
    return FrameFromDirection(curve.GetPosition(inRange), Grellwick::Math::Vector3Normalized(curve.GetTangent(inRange)),
        kUp);
}

// The piece's length along -Z; not positive when it does not reach past z = 0.
float PieceLength(const MeshPiece& piece)
{
    // Starting at infinity makes an empty piece give minus infinity, which the caller refuses as
    // not positive. Vertices at positive z never lengthen the piece. A piece reaching z = -2 has
    // length 2.
    float zMin = std::numeric_limits<float>::infinity();
    for (const MeshVertex& vertex : piece.vertices) {
        zMin = std::min(zMin, vertex.position.z);
    }
    return -zMin;
}

// The nearest whole number of pieces in the curve's length, at least 1.
bool CountPieces(float curveLength, float pieceLength, size_t& pieceCount)
{
    // For example, a curve 10.4 long with pieces 2 long gives a ratio of 5.2 and 5 pieces. A curve
    // 0.4 long gives 0.2, which rounds to 0 and is raised to 1.
    const double ratio = static_cast<double>(curveLength) / static_cast<double>(pieceLength);
    // Also refuses a length that is not a number.
    if (!(ratio < static_cast<double>(kMaxPiecesAlongSpline) + 0.5)) {
        TriggerError(__FILE__, __LINE__,
            "Error: A spline %g long would take %g pieces of %g; at most %zu pieces are made.",
            static_cast<double>(curveLength), ratio, static_cast<double>(pieceLength), kMaxPiecesAlongSpline);
        return false;
    }
    // Because of the + 0.5 in the test above, any ratio that rounds to at most
    // kMaxPiecesAlongSpline is accepted, so the rounded count never passes the bound.
    pieceCount = std::max(size_t{1}, static_cast<size_t>(std::round(ratio)));
    return true;
}

// One copy of the piece between the curve parameters tStart and tEnd: each
// vertex's z picks its place along the curve, x and y stay across it.
void AppendBentPiece(const Curve& curve, const MeshPiece& piece, float pieceLength, float tStart, float tEnd,
    std::vector<MeshVertex>& vertices, std::vector<uint32>& indices)
{
    const uint32 base = static_cast<uint32>(vertices.size());
    for (const MeshVertex& vertex : piece.vertices) {
        // The vertex's depth as a share of the piece length picks its parameter. With length 2,
        // tStart 1 and tEnd 1.5, z = 0 maps to 1, z = -1 to 1.25 and z = -2 to 1.5. Parameters
        // that land past the curve are clamped by CurveFrame.
        const float t = tStart + (tEnd - tStart) * (-vertex.position.z / pieceLength);
        const Matrix4 frame = CurveFrame(curve, t);
        const Vector3 right = FrameAxis(frame, 0);
        const Vector3 up = FrameAxis(frame, 1);
        MeshVertex bent = vertex;
        // The vertex's z has become its parameter, so only x (along right) and y (along up) offset
        // the vertex from the curve point.
        bent.position = Translation(frame) + right * vertex.position.x + up * vertex.position.y;
        // The normal is rebuilt in the frame's axes; its z goes along the frame's back axis, which
        // points against the tangent.
        bent.normal = right * vertex.normal.x + up * vertex.normal.y + FrameAxis(frame, 2) * vertex.normal.z;
        vertices.push_back(bent);
    }
    // Indices are copied in their own order, so bent pieces keep the piece file's winding.
    for (const uint32 index : piece.indices) {
        indices.push_back(base + index);
    }
}

void ApplyProjectedUnwrap(const SplineObjectDefinition& definition, std::vector<MeshVertex>& vertices)
{
    if (definition.uvUnwrapMode != TextureUnwrapMode::Projected) {
        return;
    }
    // Overwrites the texture coordinates of every vertex, caps and joints included, from the world
    // x and z. With scale (0.5, 0.25), x = 4 and z = 8 give u = 2 and v = 2. Callers run it after
    // all geometry is appended.
    for (MeshVertex& vertex : vertices) {
        vertex.u = vertex.position.x * definition.uvUnwrapScale.x;
        vertex.v = vertex.position.z * definition.uvUnwrapScale.y;
    }
}

// The start cap faces along the curve; when the same mesh also closes the
// final end, the start copy is mirrored so that both ends face outwards, and
// its triangles are reversed to keep their facing.
void AppendStartCap(const Curve& curve, const SplineObjectDefinition& definition, std::vector<MeshVertex>& vertices,
    std::vector<uint32>& indices)
{
    const std::string meshFile = CapMeshFile(definition, definition.capStart);
    if (meshFile.empty()) {
        return;
    }
    // The two cap places share an index only when PlaceCapMesh found the final file equal to the
    // start file.
    const bool mirrored = definition.capStart == definition.capFinal;
    Matrix4 transform = CurveFrame(curve, 0.0f);
    if (mirrored) {
        Matrix4 mirror;
        // Negating element 10 reverses the cap along z, so the start copy faces away from the
        // curve as the final copy does at the other end.
        mirror[10] = -1.0f;
        transform = Grellwick::Math::MultiplyMatricesCopy(mirror, transform);
    }
    // Mirroring turns triangles inside out, so the winding is flipped exactly when the cap is
    // mirrored.
    AppendMeshFile(meshFile, transform, vertices, indices, mirrored);
}

void AppendFinalCap(const Curve& curve, const SplineObjectDefinition& definition, std::vector<MeshVertex>& vertices,
    std::vector<uint32>& indices)
{
    const std::string meshFile = CapMeshFile(definition, definition.capFinal);
    if (meshFile.empty()) {
        return;
    }
    // With 5 segments the final cap is placed at t = 4.999.
    const float tEnd = static_cast<float>(curve.GetSegmentCount()) - kFinalCapInset;
    AppendMeshFile(meshFile, CurveFrame(curve, tEnd), vertices, indices, false);
}

// The border's rings: each profile segment (A, B) moves the outline by B - A
// across and up and joins the old ring to the new one. Leaves the outline at
// the last ring and gives the fill the profile's last vertex's attributes.
bool AppendBorder(const std::string& meshFile, std::vector<Vector3>& outline, MeshVertex& fillTemplate,
    Kelvane::Graphics::Visualization& debugDrawing, std::vector<MeshVertex>& vertices, std::vector<uint32>& indices)
{
    // The profile is loaded as an engine mesh and destroyed right after its data is copied, so the
    // handle never outlives this call, even when the copy fails.
    const MeshHandle handle = Kelvane::Core::MeshManager::CreateMeshFromFile(meshFile);
    if (!handle.IsValid()) {
        TriggerError(__FILE__, __LINE__, "Error: Ferndex failed to load mesh from file: %s", meshFile.c_str());
        return false;
    }
    std::vector<MeshVertex> profileVertices;
    std::vector<uint32> profileIndices;
    const bool extracted = ExtractMeshVertices(handle, profileVertices, profileIndices);
    Kelvane::Core::MeshManager::DestroyMesh(handle);
    if (!extracted) {
        return false;
    }
    // Every triangle gives three edges, so an edge shared by two triangles appears twice.
    const std::vector<uint32> edges = TrianglesToEdges(profileIndices);
    if (edges.empty()) {
        return false;
    }
    const std::vector<uint32> profile = FindLeadingEdgeOnly(profileVertices, edges, kFrontPlaneThreshold);
    if (profile.empty()) {
        TriggerError(__FILE__, __LINE__, "Error: The border mesh %s has no usable edge in its front plane (z = 0).",
            meshFile.c_str());
        return false;
    }
    // Each profile edge (two profile entries) adds six vertices per outline point through
    // StitchEdges. For example, 3 edges and 40 points give 720. The extra outline.size() * 3 is
    // room allowed for the fill, three per outline point.
    const size_t bandVertices = profile.size() / 2 * outline.size() * 6;
    if (!CheckGeneratedSize(bandVertices + outline.size() * 3, bandVertices + outline.size() * 3)) {
        return false;
    }

    // Drawn before the loop below moves the outline, so the debug line shows the curve's own
    // outline, closed back to its start.
    debugDrawing.AddPersistentLineStrip(outline, Grellwick::Graphics::Color(kOutlineDebugColor), true);
    vertices.reserve(bandVertices + outline.size() * 3);
    indices.reserve(bandVertices + outline.size() * 3);
    // The profile holds chained edges as pairs, and the second entry of a pair is that edge's far
    // end.
    for (size_t edge = 0; edge < profile.size(); edge += 2) {
        const MeshVertex& a = profileVertices[profile[edge]];
        const MeshVertex& b = profileVertices[profile[edge + 1]];
        // The edge's x change moves the ring across the outline and its y change moves it up. z is
        // ignored because every profile vertex lies in the front plane.
        const Vector2 offset{b.position.x - a.position.x, b.position.y - a.position.y};
        std::vector<Vector3> next = OffsetOutline(outline, offset, kUp);
        StitchEdges(vertices, indices, outline, a, next, b);
        // Each ring is offset from the one before, so offsets add up along the profile. Edges
        // moving 0.5 and then 0.3 across leave the final ring 0.8 from the curve's outline.
        outline = std::move(next);
    }
    // The fill continues the profile's last vertex, so it takes that vertex's normal, colour and
    // texture coordinate while keeping its own positions.
    const MeshVertex& last = profileVertices[profile.back()];
    fillTemplate.normal = last.normal;
    fillTemplate.color = last.color;
    fillTemplate.u = last.u;
    fillTemplate.v = last.v;
    return true;
}

// The triangulator's triangles face up under the renderer's clockwise-front
// rule, and the normals computed from them point up; the collider takes each
// one the other way round so that (b - a) x (c - a) points up, the side the
// physics hits.
void AppendFill(const std::vector<Vector3>& outline, const MeshVertex& fillTemplate, SplineMeshForm form,
    std::vector<MeshVertex>& vertices, std::vector<uint32>& indices)
{
    const bool reversed = form == SplineMeshForm::Collider;
    const std::vector<Vector3> triangles = Triangulate(outline);
    for (size_t first = 0; first + 2 < triangles.size(); first += 3) {
        // Every corner gets a vertex of its own, with no sharing between triangles. For the
        // collider the second and third corners are swapped.
        for (const size_t corner : {first, reversed ? first + 2 : first + 1, reversed ? first + 1 : first + 2}) {
            MeshVertex vertex = fillTemplate;
            vertex.position = triangles[corner];
            indices.push_back(static_cast<uint32>(vertices.size()));
            vertices.push_back(vertex);
        }
    }
}

// ---------------------------------------------------------------------------
// Components

bool IsComponentOfKind(const BundleComponent& component, const ResourceKey& kind, const char* kindName)
{
    // Logs a report about the wrong kind and returns false rather than reading properties that
    // belong to another kind.
    if (component.definitionKey == kind) {
        return true;
    }
    FerndexLogLine(kLogError,
        std::string("Error: Cannot CreateGraphic from a component that is not a ") + kindName + ".");
    return false;
}

// The file a property's resource key (in text form) names; empty when the
// key is not in the resource table. Bundles are shared between players, so a
// path that may not be opened is logged and counts as none.
std::string ResourcePath(const DynamicStructure& properties, const char* property)
{
    // A missing property or one that is not a string gives an empty path, which every caller
    // treats as no file.
    const DynamicStructure& key = properties.GetMember(property);
    if (!key.IsString()) {
        return {};
    }
    // The text is parsed as a UUID and looked up among the loaded resources. A key the table does
    // not hold gives an empty path.
    const std::string& path = LookupResource(Grellwick::Core::UuidFromString(key.AsString())).filepath;
    if (path.empty()) {
        return {};
    }
    // FindResourcePathProblem describes what is wrong with the path; an empty description means
    // nothing was found to refuse.
    if (const std::string problem = FindResourcePathProblem(path); !problem.empty()) {
        FerndexLogLine(kLogError, "Error: Not opening the file \"" + path + "\" of \"" + property + "\": the path " +
            problem + ".");
        return {};
    }
    return path;
}

// Places a cap file in the definition's mesh files: a file already there
// (the start mesh again as the final mesh) keeps its index.
uint8 PlaceCapMesh(SplineObjectDefinition& definition, const std::string& meshFile, uint8 startCap)
{
    if (meshFile.empty()) {
        return kNoCapMesh;
    }
    // Only the start cap's file is compared. A final mesh equal to the start mesh gets the start's
    // index, which AppendStartCap reads as a reason to mirror. For example, mesh M with start and
    // final A gives meshFiles {M, A} and both caps 1.
    if (startCap != kNoCapMesh && definition.meshFiles[startCap] == meshFile) {
        return startCap;
    }
    definition.meshFiles.push_back(meshFile);
    // At most three caps follow the one piece file, so the index always fits in a uint8.
    return static_cast<uint8>(definition.meshFiles.size() - 1);
}

// The definition a spline mesh component describes; false (after a warning)
// when it names no piece.
bool DefinitionFromSplineMesh(const BundleComponent& splineMeshComponent, SplineObjectDefinition& definition)
{
    const DynamicStructure& properties = splineMeshComponent.properties;
    const std::string meshFile = ResourcePath(properties, "mesh");
    if (meshFile.empty()) {
        FerndexLogLine(kLogWarning, "Warning: Skipping CreateGraphic because SplineMeshComponent has empty meshFile.");
        return false;
    }
    // The name is used only in reports, and it identifies the component by its key.
    definition.name = "SplineMeshComponent:" + Grellwick::Core::UuidToString(splineMeshComponent.componentKey);
    definition.meshFiles = {meshFile};
    // The material may be empty. The graphic is then given an empty material file name.
    definition.materialFiles = {ResourcePath(properties, "material")};
    definition.isFilled = properties.GetMember("is_filled").AsBooleanWithDefault(false);
    // The start cap is placed before the final cap, because the final cap is compared against the
    // start cap's index. The middle cap is always given a new entry of its own, even when its file
    // is the same.
    definition.capStart = PlaceCapMesh(definition, ResourcePath(properties, "start_mesh"), kNoCapMesh);
    definition.capFinal = PlaceCapMesh(definition, ResourcePath(properties, "final_mesh"), definition.capStart);
    definition.capMiddle = PlaceCapMesh(definition, ResourcePath(properties, "middle_mesh"), kNoCapMesh);
    return true;
}

// The generated mesh of a spline with the definition's first mesh file as
// its piece or border; the invalid handle when the definition has none.
MeshHandle GenerateSplineMesh(const Legacy::TrackSpline& spline, const SplineObjectDefinition& definition,
    Kelvane::Graphics::Visualization& debugDrawing, SplineMeshForm form)
{
    // Returns without a report, unlike GenerateMeshAlongSpline, which reports the same case.
    if (definition.meshFiles.empty() || definition.meshFiles.front().empty()) {
        return {};
    }
    return definition.isFilled ? GenerateFilledSplineMesh(spline, definition, debugDrawing, form)
                               : GenerateMeshAlongSpline(spline, definition, debugDrawing);
}

// A new graphic at the end of the list showing the mesh (the graphic takes a
// reference of its own; the caller's is given back) with the material.
void AppendGraphic(GraphicList& graphics, const Matrix4& objectToWorld, MeshHandle mesh,
    const std::string& materialFile)
{
    // The graphic is appended even when the mesh is invalid. CreateLegacySplineGraphics relies on
    // this when it uses graphics.back().
    auto graphic = std::make_unique<Kelvane::Graphics::Graphic>();
    graphic->SetObjectToWorld(objectToWorld);
    graphic->SetMesh(mesh);
    graphic->SetMaterial(materialFile);
    // An invalid handle holds no reference, so only a valid one is given back.
    if (mesh.IsValid()) {
        Kelvane::Core::MeshManager::DestroyMesh(mesh);
    }
    graphics.push_back(std::move(graphic));
}

std::string FirstOrEmpty(const std::vector<std::string>& files)
{
    return files.empty() ? std::string() : files.front();
}

// Appends a spline's mesh to the component's mesh (or makes it the
// component's mesh) and gives back its own reference. False, with nothing
// appended, when the component's mesh would grow past the bound.
bool MergeSplineMesh(MeshHandle& merged, MeshHandle mesh)
{
    if (!mesh.IsValid()) {
        return true;
    }
    // The first valid mesh becomes the merged mesh itself, so its reference passes to the caller,
    // and no copy is made.
    if (!merged.IsValid()) {
        merged = mesh;
        return true;
    }
    MeshData* target = Kelvane::Core::MeshManager::GetMeshData(merged);
    const MeshData* source = Kelvane::Core::MeshManager::GetMeshData(mesh);
    // Only vertex counts are checked against the bound. Missing mesh data on either side also
    // counts as not fitting.
    const bool fits = target != nullptr && source != nullptr &&
                      target->GetVertexCount() + source->GetVertexCount() <= kMaxGeneratedVertices;
    if (fits) {
        // Appended with the identity, because both meshes are already in the same object space.
        target->Append(*source, Matrix4::Identity());
    }
    // The source reference is given back whether or not it was appended, so a refused mesh is
    // never leaked.
    Kelvane::Core::MeshManager::DestroyMesh(mesh);
    return fits;
}

} // namespace

std::unique_ptr<Kelvane::Graphics::Decal> CreateDecalGraphic(const BundleComponent& decalComponent,
    const Matrix4& decalToWorld)
{
    // Only a decal component is read. Any other kind is logged and gives no decal.
    if (!IsComponentOfKind(decalComponent, ComponentDefinitionKeys::DecalComponent, "DecalComponent")) {
        return nullptr;
    }
    const std::string materialFile = ResourcePath(decalComponent.properties, "material");
    // A decal needs its material, so without one there is nothing to show.
    if (materialFile.empty()) {
        return nullptr;
    }
    return std::make_unique<Kelvane::Graphics::Decal>(materialFile, decalToWorld);
}

std::unique_ptr<Kelvane::Graphics::Graphic> CreateMeshGraphic(const BundleComponent& meshComponent,
    const Matrix4& objectToWorld)
{
    if (!IsComponentOfKind(meshComponent, ComponentDefinitionKeys::MeshComponent, "MeshComponent")) {
        return nullptr;
    }
    const std::string meshFile = ResourcePath(meshComponent.properties, "mesh");
    if (meshFile.empty()) {
        return nullptr;
    }
    auto graphic = std::make_unique<Kelvane::Graphics::Graphic>();
    graphic->SetObjectToWorld(objectToWorld);
    // Here the graphic loads the mesh file itself, so no handle has to be given back, unlike the
    // generated spline meshes.
    graphic->SetMeshFromFile(meshFile);
    graphic->SetMaterial(ResourcePath(meshComponent.properties, "material"));
    return graphic;
}

MeshHandle CreateGraphic(const BundleComponent& splinePathComponent, const BundleComponent& splineMeshComponent,
    Kelvane::Graphics::Visualization& debugDrawing, SplineMeshForm form)
{
    // The checks stop at the first wrong component, so only that one is reported.
    if (!IsComponentOfKind(splinePathComponent, ComponentDefinitionKeys::SplinePathComponent, "SplinePathComponent") ||
        !IsComponentOfKind(splineMeshComponent, ComponentDefinitionKeys::SplineMeshComponent, "SplineMeshComponent")) {
        return {};
    }
    SplineObjectDefinition definition;
    if (!DefinitionFromSplineMesh(splineMeshComponent, definition)) {
        return {};
    }
    // The messages are passed to the path reader, which reports a missing path or one with too few
    // control points in these words.
    std::vector<Legacy::TrackSpline> splines = ReadSplinePaths(splinePathComponent,
        "Error: Cannot CreateGraphic because SplinePathComponent does not have spline_path_data.",
        "Warning: Skipping CreateGraphic because SplinePathComponent does not have enough control points.");
    MeshHandle merged;
    for (Legacy::TrackSpline& spline : splines) {
        if (definition.isFilled) {
            // Filled splines are forced closed, because GenerateFilledSplineMesh refuses an open
            // one and the fill needs an outline that closes.
            spline.isClosed = 1;
        }
        // A spline that gives no mesh is skipped quietly, because MergeSplineMesh accepts an
        // invalid handle. Only a merge past the bound stops the loop, and the splines merged so
        // far are kept.
        if (!MergeSplineMesh(merged, GenerateSplineMesh(spline, definition, debugDrawing, form))) {
            FerndexLogLine(kLogError, "Error: Cannot CreateGraphic for every spline of " + definition.name +
                ": one mesh holds at most " + std::to_string(kMaxGeneratedVertices) + " vertices.");
            break;
        }
    }
    // The caller owns this reference and must give it back, as AppendGraphic does.
    return merged;
}

void CreateSplineGraphic(GraphicList& graphics, const BundleComponent& splinePathComponent,
    const BundleComponent& splineMeshComponent, const Matrix4& objectToWorld)
{
    // Only the filled form draws debug lines, and they are thrown away when this function returns.
    Kelvane::Graphics::Visualization discardedDrawing;
    const MeshHandle mesh =
        CreateGraphic(splinePathComponent, splineMeshComponent, discardedDrawing, SplineMeshForm::Visual);
    // The material is looked up again from the component, and an empty one is passed on as it is.
    AppendGraphic(graphics, objectToWorld, mesh, ResourcePath(splineMeshComponent.properties, "material"));
}

void CreateLegacySplineGraphics(GraphicList& graphics, const TrackBundle& bundle,
    const std::vector<SplineObjectDefinition>& splineDefinitions)
{
    for (size_t index = 0; index < bundle.trackSplines.size(); ++index) {
        const Legacy::TrackSpline& spline = bundle.trackSplines[index];
        // A spline's definition index comes from the track file, so an index the catalogue does
        // not have skips that spline and makes no graphic for it.
        if (spline.definitionIndex >= splineDefinitions.size()) {
            FerndexLogLine(kLogError, "Error: Skipping legacy spline " + std::to_string(index) +
                " because its spline definition " + std::to_string(spline.definitionIndex) + " is not among the " +
                std::to_string(splineDefinitions.size()) + " of the catalogue.");
            continue;
        }
        const SplineObjectDefinition& definition = splineDefinitions[spline.definitionIndex];
        Kelvane::Graphics::Visualization discardedDrawing;
        AppendGraphic(graphics, spline.objectToWorld,
            GenerateSplineMesh(spline, definition, discardedDrawing, SplineMeshForm::Visual),
            FirstOrEmpty(definition.materialFiles));
        const std::string vertexShader = FirstOrEmpty(definition.vertexShaderFiles);
        const std::string fragmentShader = FirstOrEmpty(definition.fragmentShaderFiles);
        if (!vertexShader.empty() || !fragmentShader.empty()) {
            // back() is the graphic appended just above, because AppendGraphic always appends one,
            // even for an invalid mesh.
            graphics.back()->SetShader(
                Kelvane::Graphics::theShaderManager.CreateShaderFromFile(vertexShader, fragmentShader));
        }
    }
}

Curve SplineToCurve(const Legacy::TrackSpline& spline, const SplineObjectDefinition& definition)
{
    std::vector<Vector3> points;
    points.reserve(spline.controlPoints.size());
    for (const Matrix4& controlPoint : spline.controlPoints) {
        points.push_back(Translation(controlPoint));
    }
    // Only the control points' translations shape the curve; their rotations are ignored. A filled
    // definition closes the curve even when the spline is open.
    return Curve::CreateCatmullRom(points, spline.isClosed != 0 || definition.isFilled);
}

size_t AppendMeshFile(const std::string& meshFile, const Matrix4& transform, std::vector<MeshVertex>& vertices,
    std::vector<uint32>& indices, bool flipWinding)
{
    // A file that cannot be read gives an empty piece, so nothing is appended and 0 is returned.
    const MeshPiece piece = LoadMeshPiece(meshFile);
    AppendMesh(piece, transform, vertices, indices, flipWinding);
    return piece.vertices.size();
}

bool ExtractMeshVertices(MeshHandle meshHandle, std::vector<MeshVertex>& vertices, std::vector<uint32>& indices)
{
    if (!meshHandle.IsValid()) {
        TriggerError(__FILE__, __LINE__, "Error: Cannot generate mesh along a spline with an invalid mesh.");
        return false;
    }
    const MeshData* mesh = Kelvane::Core::MeshManager::GetMeshData(meshHandle);
    if (mesh == nullptr) {
        return false;
    }
    // The outputs are cleared before copying, so they hold only this mesh's data.
    vertices.clear();
    indices.clear();
    mesh->CopyVertexData(&vertices, &indices, nullptr);
    return true;
}

std::vector<uint32> TrianglesToEdges(const std::vector<uint32>& triangleIndices)
{
    if (triangleIndices.size() < 3) {
        TriggerError(__FILE__, __LINE__, "Error: TrianglesToEdges expected at least 3 indices to form a triangle.");
        return {};
    }
    if (triangleIndices.size() % 3 != 0) {
        TriggerError(__FILE__, __LINE__, "Error: TrianglesToEdges expected indices to be a triangle list.");
        return {};
    }
    std::vector<uint32> edges;
    // Each triangle's three indices become six edge entries, so the result is twice the input's
    // length.
    edges.reserve(triangleIndices.size() * 2);
    for (size_t first = 0; first < triangleIndices.size(); first += 3) {
        const uint32 a = triangleIndices[first];
        const uint32 b = triangleIndices[first + 1];
        const uint32 c = triangleIndices[first + 2];
        // Edges are written as a to b, b to c and c to a, keeping the triangle's direction.
        edges.insert(edges.end(), {a, b, b, c, c, a});
    }
    return edges;
}

std::vector<uint32> FindLeadingEdgeOnly(const std::vector<MeshVertex>& vertices, const std::vector<uint32>& edgeIndices,
    float threshold)
{
    if (edgeIndices.size() < 2) {
        TriggerError(__FILE__, __LINE__, "Error: FindLeadingEdgeOnly expected at least 2 indices to form an edge.");
        return {};
    }
    if (edgeIndices.size() % 2 != 0) {
        TriggerError(__FILE__, __LINE__, "Error: FindLeadingEdgeOnly expected indices to be a line list.");
        return {};
    }
    // An index past the vertices makes an edge not count, so the chaining below never reads out of
    // range.
    auto inFrontPlane = [&](uint32 index) {
        return index < vertices.size() && std::fabs(vertices[index].position.z) < threshold;
    };
    std::vector<uint32> remaining;
    for (size_t first = 0; first < edgeIndices.size(); first += 2) {
        // Both ends must be in the front plane; edges that only touch it are dropped.
        if (inFrontPlane(edgeIndices[first]) && inFrontPlane(edgeIndices[first + 1])) {
            remaining.insert(remaining.end(), {edgeIndices[first], edgeIndices[first + 1]});
        }
    }
    if (remaining.size() / 2 > kMaxProfileEdges) {
        TriggerError(__FILE__, __LINE__, "Error: The profile has %zu edges in its front plane; at most %zu are used.",
            remaining.size() / 2, kMaxProfileEdges);
        return {};
    }

    std::vector<uint32> chain;
    chain.reserve(remaining.size());
    // The first edge picked is the one with an end nearest the default vector.
    Vector3 reference;
    // Greedy chaining: each step picks the remaining end nearest the last chain end and appends
    // that edge, nearest end first. For edges (A, B) and (C, D) with C nearest, the chain starts
    // C, D and then takes whichever of A and B lies nearer D.
    while (!remaining.empty()) {
        size_t nearest = 0;
        float nearestDistance = std::numeric_limits<float>::infinity();
        for (size_t end = 0; end < remaining.size(); ++end) {
            const float distance = (vertices[remaining[end]].position - reference).LengthSquared();
            if (distance < nearestDistance) {
                nearest = end;
                nearestDistance = distance;
            }
        }
        // The other end of the edge: ends sit in pairs (0, 1), (2, 3), ...
        const size_t other = nearest ^ 1;
        chain.insert(chain.end(), {remaining[nearest], remaining[other]});
        reference = vertices[remaining[other]].position;
        // Clearing the lowest bit gives the pair's first entry, so the whole edge is erased
        // whichever end was picked.
        const size_t edgeStart = nearest & ~size_t{1};
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(edgeStart),
            remaining.begin() + static_cast<std::ptrdiff_t>(edgeStart + 2));
    }
    return chain;
}

std::vector<Vector3> OffsetOutline(const std::vector<Vector3>& points, const Vector2& offset, const Vector3& up)
{
    using Grellwick::Math::CrossProductCopy;
    using Grellwick::Math::Vector3Normalized;
    std::vector<Vector3> moved;
    moved.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        // The outline counts as closed, so the first point's previous neighbour is the last point
        // and the last point's next neighbour is the first.
        const Vector3& previous = points[i == 0 ? points.size() - 1 : i - 1];
        const Vector3& next = points[i + 1 == points.size() ? 0 : i + 1];
        // Crossing each neighbouring edge's direction with up gives that edge's side direction.
        // The mitre is the normalised average of the two side directions at the point.
        const Vector3 before = Vector3Normalized(CrossProductCopy(points[i] - previous, up));
        const Vector3 after = Vector3Normalized(CrossProductCopy(next - points[i], up));
        const Vector3 mitre = Vector3Normalized((before + after) * 0.5f);
        // For an offset of (0.5, 0.2), each point moves 0.5 against its mitre and 0.2 up.
        moved.push_back(points[i] - mitre * offset.x + up * offset.y);
    }
    return moved;
}

void StitchEdges(std::vector<MeshVertex>& vertices, std::vector<uint32>& indices, const std::vector<Vector3>& edgeA,
    const MeshVertex& vertexA, const std::vector<Vector3>& edgeB, const MeshVertex& vertexB)
{
    // The rings must pair point for point; on a mismatch nothing is appended.
    if (edgeA.size() != edgeB.size()) {
        TriggerError(__FILE__, __LINE__, "Error: Expected edges to have the same vertex count.");
        return;
    }
    auto append = [&](const MeshVertex& attributes, const Vector3& position) {
        MeshVertex vertex = attributes;
        vertex.position = position;
        indices.push_back(static_cast<uint32>(vertices.size()));
        vertices.push_back(vertex);
    };
    vertices.reserve(vertices.size() + edgeA.size() * 6);
    indices.reserve(indices.size() + edgeA.size() * 6);
    // Each point joins itself and its previous point on both rings with two triangles of unshared
    // vertices. Index 0 pairs with the last point, so the band closes. Ring A vertices take
    // vertexA's attributes and ring B vertices take vertexB's.
    for (size_t current = 0; current < edgeA.size(); ++current) {
        const size_t previous = current == 0 ? edgeA.size() - 1 : current - 1;
        append(vertexA, edgeA[current]);
        append(vertexB, edgeB[previous]);
        append(vertexB, edgeB[current]);
        append(vertexB, edgeB[previous]);
        append(vertexA, edgeA[current]);
        append(vertexA, edgeA[previous]);
    }
}

Matrix4 FrameFromDirection(const Vector3& position, const Vector3& forward, const Vector3& up)
{
    // right is forward crossed with up; frameUp, built from right and forward, is perpendicular to
    // both.
    const Vector3 right = Grellwick::Math::Vector3Normalized(Grellwick::Math::CrossProductCopy(forward, up));
    const Vector3 frameUp = Grellwick::Math::CrossProductCopy(right, forward);
    // The third column is back, the opposite of forward, so the frame's -Z points along the curve,
    // as piece meshes are modelled.
    const Vector3 back = -forward;
    return Matrix4{{right.x, right.y, right.z, 0.0f, frameUp.x, frameUp.y, frameUp.z, 0.0f, back.x, back.y, back.z,
        0.0f, position.x, position.y, position.z, 1.0f}};
}

MeshHandle GenerateMeshAlongSpline(const Legacy::TrackSpline& spline, const SplineObjectDefinition& definition,
    Kelvane::Graphics::Visualization& debugDrawing)
{
    if (definition.meshFiles.empty() || definition.meshFiles.front().empty()) {
        TriggerError(__FILE__, __LINE__, "Error: Cannot generate mesh from spline definition with no mesh files.");
        return {};
    }
    const MeshPiece piece = LoadMeshPiece(definition.meshFiles.front());
    // Both vertices and indices are needed; a file the reader refused arrives here as an empty
    // piece.
    if (piece.vertices.empty() || piece.indices.empty()) {
        TriggerError(__FILE__, __LINE__, "Error: Cannot generate mesh without vertex/index data.");
        return {};
    }
    if (!CheckControlPoints(spline)) {
        return {};
    }
    Curve curve = SplineToCurve(spline, definition);
    // A curve with no segments gives nothing to place pieces along, so it returns without a report
    // of its own.
    if (curve.GetSegmentCount() == 0) {
        return {};
    }
    const float curveLength = curve.ComputeLength(kLengthSamplesPerSegment);
    const float pieceLength = PieceLength(piece);
    // Written as a negated test so that a NaN length is refused too.
    if (!(pieceLength > 0.0f)) {
        TriggerError(__FILE__, __LINE__, "Error: The input mesh was not along the forward (-Z) axis.");
        return {};
    }
    size_t pieceCount = 0;
    if (!CountPieces(curveLength, pieceLength, pieceCount)) {
        return {};
    }
    const std::string jointFile = CapMeshFile(definition, definition.capMiddle);
    // A joint file that cannot be read gives an empty joint, and the loop below then places no
    // joints.
    const MeshPiece joint = jointFile.empty() ? MeshPiece{} : LoadMeshPiece(jointFile);
    // Sized as if a joint followed every piece, so this bound also covers the case where joints
    // are placed.
    if (!CheckGeneratedSize(pieceCount * (piece.vertices.size() + joint.vertices.size()),
            pieceCount * (piece.indices.size() + joint.indices.size()))) {
        return {};
    }

    CurveSamples samples;
    // The spacing is the curve's length split into the whole piece count. For example, 10.4 split
    // into 5 pieces gives samples about 2.08 apart.
    curve.SampleEvenly(samples.positions, samples.tangents, samples.tValues,
        curveLength / static_cast<float>(pieceCount), kLengthSamplesPerSegment);
    if (samples.positions.size() != samples.tValues.size()) {
        TriggerError(__FILE__, __LINE__, "Something went wrong...");
        return {};
    }
    // The sampler can put a sample in the curve's last chord, just before the
    // end sample; the piece after it would be squeezed into nothing.
    std::vector<float>& t = samples.tValues;
    if (t.size() > pieceCount + 1) {
        // Keeps the first pieceCount parameters and the end one. With 5 pieces and parameters t0
        // to t6, t5 is erased and t0 to t4 and t6 are left, giving five intervals.
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(pieceCount), t.end() - 1);
    }

    std::vector<MeshVertex> vertices;
    std::vector<uint32> indices;
    vertices.reserve(pieceCount * (piece.vertices.size() + joint.vertices.size()));
    indices.reserve(pieceCount * (piece.indices.size() + joint.indices.size()));
    // A looping curve has no ends, so it gets no caps.
    const bool looped = curve.IsLooping();
    if (!looped) {
        AppendStartCap(curve, definition, vertices, indices);
    }
    for (size_t segment = 0; segment + 1 < t.size(); ++segment) {
        AppendBentPiece(curve, piece, pieceLength, t[segment], t[segment + 1], vertices, indices);
        // On an open curve no joint follows the last piece. On a loop a joint also follows the
        // last piece, where the loop meets its start.
        const bool jointFollows = looped || segment + 2 < t.size();
        if (!joint.vertices.empty() && jointFollows) {
            AppendMesh(joint, CurveFrame(curve, t[segment + 1]), vertices, indices, false);
        }
    }
    if (!looped) {
        AppendFinalCap(curve, definition, vertices, indices);
    }
    // Run after caps and joints are appended, so a projected unwrap covers them too.
    ApplyProjectedUnwrap(definition, vertices);
    return Kelvane::Core::MeshManager::CreateMeshFromData(vertices, indices, kAlongSplineMeshType);
}

MeshHandle GenerateFilledSplineMesh(const Legacy::TrackSpline& spline, const SplineObjectDefinition& definition,
    Kelvane::Graphics::Visualization& debugDrawing, SplineMeshForm form)
{
    // CreateGraphic closes filled splines itself; catalogue splines arrive here as the track file
    // gives them.
    if (spline.isClosed == 0) {
        TriggerError(__FILE__, __LINE__,
            "Error: Ferndex expects a closed curve to generate a mesh from filled spline.");
        return {};
    }
    if (!CheckControlPoints(spline)) {
        return {};
    }
    const Curve curve = SplineToCurve(spline, definition);
    if (curve.GetSegmentCount() == 0) {
        return {};
    }
    std::vector<Vector3> outline;
    // The outline takes kOutlineSamplesPerSegment points from each segment.
    curve.SamplePositions(outline, kOutlineSamplesPerSegment);
    // The fill is flat, at the height where the outline starts.
    for (Vector3& point : outline) {
        // The first point is flattened onto its own height, so the outline's first height sets the
        // plane for every other point.
        point.y = outline.front().y;
    }

    // These attributes are used for the fill unless a border replaces them.
    MeshVertex fillTemplate;
    fillTemplate.normal = kUp;
    fillTemplate.color = 0xFFFFFFFF;
    fillTemplate.u = kFillU;
    fillTemplate.v = kFillV;
    std::vector<MeshVertex> vertices;
    std::vector<uint32> indices;
    // The border is optional: with no mesh file the spline is filled only, but a border that fails
    // makes no mesh at all.
    if (!definition.meshFiles.empty() && !definition.meshFiles.front().empty() &&
        !AppendBorder(definition.meshFiles.front(), outline, fillTemplate, debugDrawing, vertices, indices)) {
        return {};
    }
    // The outline has been moved by the border to its last ring, so the fill covers only what lies
    // inside the border.
    AppendFill(outline, fillTemplate, form, vertices, indices);
    ApplyProjectedUnwrap(definition, vertices);
    return Kelvane::Core::MeshManager::CreateMeshFromData(vertices, indices, kFilledSplineMeshType);
}

} // namespace Ferndex
