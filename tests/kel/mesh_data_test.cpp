/*
 * Checks MeshData reading meshes from memory and from files, as text prefixed with "MSHA" and as
 * processed files built by the support helper ProcessedMesh, and building, appending, transforming
 * and extracting meshes. A text body starts with a version number. Version 1 is followed by the
 * vertex and face counts and full vertices. Version 3 adds coordinate, type and name fields before
 * the counts, and version 2 adds a section table. Oversized counts, truncated data and
 * out-of-range indices make the loader return null with a report, while unknown magics return null
 * with no report. An ErrorRecorder, scoped to each case, collects the reports.
 */
#include "kel/core/kel_mesh_data.h"

#include "kel/processed_mesh_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Grellwick::Math::Matrix4;
using Grellwick::Math::Vector3;
using Kelvane::Core::MeshData;
using VellmaraTest::Quad;

namespace {

using VellmaraTest::ProcessedMesh;

// Three vertices of position, normal, colour (a r g b) and texture coordinate.
const char* const kVersion1Body = " 1 3 1\n"
                                  "0 0 0  0 0 2  1 1 0 0  0 0\n"
                                  "1 0 0  0 0 1  1 0 1 0  1 0\n"
                                  "0 1 0  0 0 1  0.5 0 0 1.2  0 1\n"
                                  "0 1 2\n";

// The body is expected to start with a space, which separates the version number from the
// four-letter magic.
std::string TextMesh(const std::string& body) { return "MSHA" + body; }

// Sets only the three diagonal scale entries and relies on a default Matrix4 for all other
// entries.
Matrix4 Scale(float factor)
{
    Matrix4 matrix;
    matrix[0] = matrix[5] = matrix[10] = factor;
    return matrix;
}

} // namespace

TEST(MeshData, ReadsAVersion1TextFile)
{
    VellmaraTest::ErrorRecorder errors;
    // The header " 1 3 1" reads as version 1, three vertices and one face, followed by three
    // 12-value vertices and one index triple.
    const auto mesh = MeshData::LoadFromMemory(TextMesh(kVersion1Body), "v1.msh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(errors.Empty());
    EXPECT_EQ(mesh->GetMeshType(), MeshData::kDefaultMeshType);
    ASSERT_EQ(mesh->GetVertexCount(), 3u);
    EXPECT_EQ(mesh->GetIndices(), (std::vector<uint32>{0, 1, 2}));
    // Colours are packed 0xAABBGGRR; 1.2 x 255 = 306 wraps to 50.
    EXPECT_EQ(mesh->GetVertices()[0].color, 0xFF0000FFu);
    EXPECT_EQ(mesh->GetVertices()[1].color, 0xFF00FF00u);
    // Vertex 2 has a = 0.5, and 0.5 × 255 = 127.5 ends as 0x7F; r and g are 0, and b = 1.2 wraps
    // to 0x32.
    EXPECT_EQ(mesh->GetVertices()[2].color, 0x7F320000u);
    // Normals are normalised on reading.
    EXPECT_EQ(mesh->GetVertices()[0].normal, (Vector3{0, 0, 1}));
    // Checks the last texture coordinate value of the third vertex, 1.
    EXPECT_FLOAT_EQ(mesh->GetVertices()[2].v, 1.0f);
}

TEST(MeshData, PositionsOnlyGetFlatNormalsWhiteAndNames)
{
    // Version 3 header: coordinates 11, type 1, one name "body", then three position-only vertices
    // and one face. The type comes back with kHasNormal added because flat normals are computed.
    const std::string body = " 3 coordinates 11 type 1 names 1 body 0\n3 1\n0 0 0\n1 0 0\n0 1 0\n0 1 2\n";
    const auto mesh = MeshData::LoadFromMemory(TextMesh(body), "v3.msh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetMeshType(), MeshData::kHasPosition | MeshData::kHasNormal);
    EXPECT_EQ(mesh->GetNames(), std::vector<std::string>{"body"});
    for (const MeshData::Vertex& vertex : mesh->GetVertices()) {
        // (C - A) x (B - A) for A, B, C = (0,0,0), (1,0,0), (0,1,0).
        EXPECT_EQ(vertex.normal, (Vector3{0, 0, -1}));
        // Vertices without colour or texture data get white and a zero coordinate.
        EXPECT_EQ(vertex.color, 0xFFFFFFFFu);
        EXPECT_EQ(vertex.u, 0.0f);
    }
}

TEST(MeshData, WarnsAboutCoordinatesAndReportsSections)
{
    const std::string triangle = "3 1\n0 0 0\n1 0 0\n0 1 0\n0 1 2\n";
    testing::internal::CaptureStdout();
    // Coordinate value 11 loads without the warning and 12 prints it with the file name. The label
    // words c, t and n load as well as the full words at 610.
    EXPECT_NE(MeshData::LoadFromMemory(TextMesh(" 3 c 11 t 1 n 0\n" + triangle), "kel.msh"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("coordinate system"), std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_NE(MeshData::LoadFromMemory(TextMesh(" 3 c 12 t 1 n 0\n" + triangle), "other.msh"), nullptr);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Mesh coordinate system may not match KEL coordinates."), std::string::npos) << output;
    EXPECT_NE(output.find("other.msh"), std::string::npos) << output;

    // Version 2 carries a section table: none loads quietly, one is reported and skipped.
    const std::string positions =
        "3 1\n0 0 0 0 0 1 1 1 1 1 0 0\n1 0 0 0 0 1 1 1 1 1 0 0\n0 1 0 0 0 1 1 1 1 1 0 0\n0 1 2\n";
    VellmaraTest::ErrorRecorder errors;
    // Version 2 with a section count of 0 is followed by full 12-value vertices and loads without
    // a report.
    EXPECT_NE(MeshData::LoadFromMemory(TextMesh(" 2 0\n" + positions), "none.msh"), nullptr);
    EXPECT_TRUE(errors.Empty());
    const std::string section = " 2 1 body 7 8 1 2 10 20 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n";
    // A file with one section still loads its three vertices; the sections are reported and not
    // applied.
    const auto mesh = MeshData::LoadFromMemory(TextMesh(section + positions), "sections.msh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 3u);
    EXPECT_TRUE(errors.Contains("Mesh Sections were actually being used"));
}

TEST(MeshData, TextBodyEndsAtTheFirstNulByte)
{
    std::string bytes = TextMesh(kVersion1Body);
    bytes.push_back('\0');
    bytes += "garbage that is never read";
    // Bytes after the NUL are not parsed, so the trailing text cannot make the load fail.
    EXPECT_NE(MeshData::LoadFromMemory(bytes, "nul.msh"), nullptr);
}

TEST(MeshData, RejectsHostileTextFiles)
{
    struct Case {
        const char* name;
        std::string body;
        const char* message;
    };
    // The count cases give no data to match: "1 3 2000000000" fails on the face count rather than
    // "ends early", so counts are refused before the vertices are read. Six numbers where 12 are
    // needed, and an x inside a position, both count as an early end. Index 3 with three vertices
    // is out of range.
    const Case cases[] = {
        {"huge vertex count", " 1 4000000000 1\n", "vertex count"},
        {"huge face count", " 1 3 2000000000\n", "face count"},
        {"huge name count", " 3 c 11 t 15 n 99999999999\n", "name count"},
        {"truncated vertices", " 1 3 1\n0 0 0 0 0 1\n", "ends early"},
        {"not a number", " 1 3 1\n0 0 x\n", "ends early"},
        {"index past the vertices", " 3 c 11 t 1 n 0\n3 1\n0 0 0\n1 0 0\n0 1 0\n0 1 3\n", "below the vertex count"},
    };
    for (const Case& item : cases) {
        VellmaraTest::ErrorRecorder errors;
        EXPECT_EQ(MeshData::LoadFromMemory(TextMesh(item.body), "bad.msh"), nullptr) << item.name;
        EXPECT_TRUE(errors.Contains(item.message)) << item.name;
    }
}

TEST(MeshData, UnknownMagicsYieldNothingQuietly)
{
    VellmaraTest::ErrorRecorder errors;
    // An unknown fourth magic letter, an unrelated magic, input shorter than the four-byte magic,
    // and a missing file all give null with no report.
    EXPECT_EQ(MeshData::LoadFromMemory("MSHC 1 3 1", "c.msh"), nullptr);
    EXPECT_EQ(MeshData::LoadFromMemory("XYZA", "x.msh"), nullptr);
    EXPECT_EQ(MeshData::LoadFromMemory("MS", "short.msh"), nullptr);
    EXPECT_EQ(MeshData::LoadFromFile("missing.msh"), nullptr);
    EXPECT_TRUE(errors.Empty());
}

TEST(MeshData, ReadsProcessedFilesAndRejectsBadOnes)
{
    const std::vector<MeshData::Vertex> vertices = Quad();
    const std::vector<uint32> indices = {0, 1, 2, 2, 1, 3};
    // Per the cases below, the helper's arguments are version, index count, vertex size, indices,
    // vertices and vertex count: 1, 6, 36 and 4 here.
    VellmaraTest::WriteWholeFile("quad.msh", ProcessedMesh(1, 6, 36, indices, vertices, 4));
    const auto mesh = MeshData::LoadFromFile("quad.msh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetIndices(), indices);
    EXPECT_EQ(mesh->GetVertices()[3].position, (Vector3{1, 1, 0}));

    uint8 type = 0;
    std::vector<MeshData::Vertex> readVertices;
    std::vector<uint32> readIndices;
    // LoadProcessedMesh fills caller-owned outputs and reports the mesh type separately.
    EXPECT_TRUE(Kelvane::Core::LoadProcessedMesh("quad.msh", type, readVertices, readIndices));
    EXPECT_EQ(type, MeshData::kDefaultMeshType);
    EXPECT_EQ(readIndices, indices);

    struct Case {
        const char* name;
        std::string bytes;
        const char* message; // null: rejected without a message
    };
    // A version 2 file and a short header are refused silently. A vertex size of 32 against 36 is
    // a size mismatch. Counts of 0xFFFFFFFF exceed the bytes present. Index 4 with four vertices
    // is out of range.
    const Case cases[] = {
        {"version 2", ProcessedMesh(2, 6, 36, indices, vertices, 4), nullptr},
        {"vertex size 32", ProcessedMesh(1, 6, 32, indices, vertices, 4), "Size mismatch loading processed mesh."},
        {"counts past the end", ProcessedMesh(1, 0xFFFFFFFF, 36, indices, vertices, 0xFFFFFFFF), "holds only"},
        {"short header", std::string("MSHB\x01", 5), nullptr},
        {"index past the vertices", ProcessedMesh(1, 3, 36, {0, 1, 4}, vertices, 4), "indices beyond"},
    };
    for (const Case& item : cases) {
        VellmaraTest::ErrorRecorder errors;
        EXPECT_EQ(MeshData::LoadFromMemory(item.bytes, "bad.msh"), nullptr) << item.name;
        if (item.message == nullptr) {
            EXPECT_TRUE(errors.Empty()) << item.name;
        }
        else {
            EXPECT_TRUE(errors.Contains(item.message)) << item.name;
        }
    }
}

TEST(MeshData, CreateReportsBadInputAndDropsIndicesThatNameNoVertex)
{
    VellmaraTest::ErrorRecorder errors;
    // Two vertices and two indices produce both reports, yet a mesh is still returned.
    const auto tooFew = MeshData::Create(std::vector<MeshData::Vertex>(2), {0, 1}, MeshData::kDefaultMeshType);
    EXPECT_TRUE(errors.Contains("at least 3 vertices"));
    EXPECT_TRUE(errors.Contains("sets of 3"));
    ASSERT_NE(tooFew, nullptr);

    errors.Clear();
    const auto outOfRange = MeshData::Create(Quad(), {0, 1, 9}, MeshData::kHasPosition);
    EXPECT_TRUE(errors.Contains("below the vertex count"));
    // One index past the four vertices empties the whole index list, not only the bad entry.
    EXPECT_TRUE(outOfRange->GetIndices().empty());
}

TEST(MeshData, AppendOffsetsIndicesAndTransformsNormalsByTheInverseTranspose)
{
    const std::vector<uint32> indices = {0, 1, 2, 2, 1, 3};
    auto mesh = MeshData::Create(Quad(), indices, MeshData::kDefaultMeshType);
    const auto other = MeshData::Create(Quad(), indices, MeshData::kDefaultMeshType);

    Matrix4 translation;
    translation[12] = 5.0f;
    mesh->Append(*other, translation);
    // Appended indices are offset by 4, the first mesh's vertex count.
    EXPECT_EQ(mesh->GetIndices(), (std::vector<uint32>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
    EXPECT_EQ(mesh->GetVertices()[5].position, (Vector3{6, 0, 0}));
    // Vertex 5 is the other quad's vertex 1, (1,0,0), moved by x + 5 to (6,0,0); a translation
    // leaves its normal (0,0,1) unchanged.
    EXPECT_EQ(mesh->GetVertices()[5].normal, (Vector3{0, 0, 1}));

    mesh->Append(*other, Scale(2.0f));
    EXPECT_EQ(mesh->GetVertices()[11].position, (Vector3{2, 2, 0}));
    // Vertex 11 is the quad's vertex 3, (1,1,0), scaled by 2. Its normal goes through the inverse
    // transpose, scale 0.5, giving (0,0,0.5) without renormalising.
    EXPECT_EQ(mesh->GetVertices()[11].normal, (Vector3{0, 0, 0.5f}));

    VellmaraTest::ErrorRecorder errors;
    const auto positionsOnly = MeshData::Create(Quad(), indices, MeshData::kHasPosition);
    mesh->Append(*positionsOnly, translation);
    // Appending a mesh of a different type is reported.
    EXPECT_TRUE(errors.Contains("The meshTypes must match"));
}

TEST(MeshData, SingularTransformUsesTheMatrixForNormals)
{
    auto mesh = MeshData::Create(Quad(), {0, 1, 2}, MeshData::kDefaultMeshType);
    mesh->Transform(Scale(0.0f), 0, 4);
    // Scale 0 has no inverse, so the matrix itself transforms the normals, which collapses them to
    // zero just like the positions.
    EXPECT_EQ(mesh->GetVertices()[0].normal, (Vector3{0, 0, 0}));
    EXPECT_EQ(mesh->GetVertices()[3].position, (Vector3{0, 0, 0}));
    // A range past the end transforms only what exists.
    mesh->Transform(Scale(2.0f), 3, 100);
    // A start past the end touches nothing. Neither call has an expectation, so passing only means
    // both returned.
    mesh->Transform(Scale(2.0f), 100, 1);
}

TEST(MeshData, ExtractsOnlyTheRequestedParts)
{
    const auto mesh = MeshData::Create(Quad(), {0, 1, 2}, MeshData::kDefaultMeshType);
    std::vector<uint32> indices = {7};
    std::vector<Vector3> positions;
    mesh->ExtractVertexData(nullptr, nullptr, nullptr, nullptr, &indices, nullptr);
    // Indices are appended to what the vector already holds, so the 7 stays in front. A null
    // pointer skips that part.
    EXPECT_EQ(indices, (std::vector<uint32>{7, 0, 1, 2}));
    mesh->ExtractVertexData(&positions, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Positions come one per vertex, so all 4 are returned even though the indices use only 3.
    EXPECT_EQ(positions.size(), 4u);
}
