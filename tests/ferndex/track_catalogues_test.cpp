// The track object, segment and spline catalogues: defaults, conversions and
// the reports and log lines of broken entries and files.
#include "ferndex/track_catalogues.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace Ferndex;
using VellmaraTest::LogCapture;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::WriteWholeFile;

// The first entry gives only a mesh and so shows every default; the second sets each field; the
// third and fourth show how the length of the rotate array matters; the fifth, a bare number,
// still takes a slot in the result.
TEST(TrackCatalogues, ObjectEntriesFillDefaultsFlagsAndProperties)
{
    WriteWholeFile("objects.json", R"({"track_objects": [
        {"mesh": "objects/rock.msh"},
        {"mesh": ["a/first.msh", "second.msh"], "name": "pair", "rotate": false, "move": false, "scale": 0,
         "is_vegetation": true, "tags": ["tree", "big"], "material": ["m.mat", ""],
         "properties": [{"name": "speed", "default": 3}, {"name": "flag"}]},
        {"rotate": [true, false]},
        {"rotate": [false, true, false]},
        5
    ]})");
    // The recorder is built before the load so that any report raised while reading is kept; none
    // are expected here, not for the bare number and not for the two-flag rotate.
    ErrorRecorder errors;
    const std::vector<TrackObjectDefinition> objects = LoadTrackObjectDefinitions("objects.json");
    EXPECT_TRUE(errors.Empty());
    ASSERT_EQ(objects.size(), 5u);

    const TrackObjectDefinition& rock = objects[0];
    // With one mesh and no material or shader given, each of those lists holds one empty string
    // rather than being empty.
    EXPECT_EQ(rock.meshFiles, std::vector<std::string>{"objects/rock.msh"});
    EXPECT_EQ(rock.materialFiles, std::vector<std::string>{""});
    EXPECT_EQ(rock.vertexShaderFiles, std::vector<std::string>{""});
    // The name comes from the mesh path without its folder or extension: "objects/rock.msh" gives
    // "rock".
    EXPECT_EQ(rock.name, "rock");
    // The index is the entry's position in the array: 0 here, 1 for the next entry, and 4 for the
    // last.
    EXPECT_EQ(rock.index, 0);
    EXPECT_TRUE(rock.move && rock.scale && !rock.isVegetation);
    EXPECT_EQ(rock.rotate, (std::array<bool, 3>{true, true, true}));
    EXPECT_TRUE(rock.properties.IsNil());

    const TrackObjectDefinition& pair = objects[1];
    EXPECT_EQ(pair.index, 1);
    EXPECT_EQ(pair.name, "pair");
    EXPECT_EQ(pair.meshFiles.size(), 2u);
    // The empty material string is kept as given rather than dropped, so the list still has two
    // entries.
    EXPECT_EQ(pair.materialFiles, (std::vector<std::string>{"m.mat", ""}));
    EXPECT_EQ(pair.rotate, (std::array<bool, 3>{false, false, false}));
    EXPECT_FALSE(pair.move);
    // A 0 for scale reads as false.
    EXPECT_FALSE(pair.scale);
    EXPECT_TRUE(pair.isVegetation);
    EXPECT_EQ(pair.tags, (std::vector<std::string>{"tree", "big"}));
    EXPECT_EQ(pair.properties.GetMember("speed").AsInteger(), 3);
    // A property without a default is still stored under its name, but its value is Nil, so Size
    // still counts both.
    EXPECT_TRUE(pair.properties.GetMember("flag").IsNil());
    EXPECT_EQ(pair.properties.Size(), 2u);

    EXPECT_EQ(objects[2].rotate, (std::array<bool, 3>{true, true, true})) << "two flags are ignored";
    EXPECT_EQ(objects[3].rotate, (std::array<bool, 3>{false, true, false}));
    // The bare number at position 4 still gets index 4, so later indices stay equal to array
    // positions.
    EXPECT_EQ(objects[4].index, 4);
    EXPECT_EQ(objects[4].name, "") << "an entry that is not a structure reads as defaults";
}

TEST(TrackCatalogues, SegmentEntriesReadMeshesAndAttachmentPoints)
{
    WriteWholeFile("segments.json", R"({"track_segments": [
        {"file": "segments/straight.msh", "start_left": [1, 0, 0], "final_right": {"x": 2, "z": 3}},
        {"tags": []},
        {"mesh": "segments/curve.msh", "material": "m.mat", "shader_vertex": 4, "can_flip": false,
         "attachment_points": [{"left": [1, 2, 3], "right": 4}]}
    ]})");
    // Lines tagged "Ferndex" are captured from here on, so the deprecation warning for the "file"
    // key can be checked.
    LogCapture log("segments_log.txt", "Ferndex");
    ErrorRecorder errors;
    const std::vector<TrackSegmentDefinition> segments = LoadTrackSegmentDefinitions("segments.json");
    ASSERT_EQ(segments.size(), 3u);

    // The old "file" key still sets the mesh file, but it writes this warning to the log.
    EXPECT_TRUE(log.Contains("Ferndex: \"file\" property on Track Segments is being deprecated, replace with \"mesh\""));
    EXPECT_EQ(segments[0].meshFile, "segments/straight.msh");
    // A name read from the "file" key keeps its folder, "segments/straight", while the "mesh" key
    // in the third entry gives just "curve"; the test expects both forms.
    EXPECT_EQ(segments[0].name, "segments/straight");
    ASSERT_EQ(segments[0].attachmentPoints.size(), 2u);
    // start_left and final_right together make up the two attachment points.
    EXPECT_EQ(segments[0].attachmentPoints[0].left, (Grellwick::Math::Vector3{1, 0, 0}));
    // A point written as an object with no y reads y as 0: {"x": 2, "z": 3} gives (2, 0, 3).
    EXPECT_EQ(segments[0].attachmentPoints[1].right, (Grellwick::Math::Vector3{2, 0, 3}));
    EXPECT_TRUE(segments[0].canFlip);

    EXPECT_TRUE(segments[1].meshFile.empty());
    EXPECT_TRUE(segments[1].name.empty());
    // An entry with no point keys still ends with two attachment points.
    EXPECT_EQ(segments[1].attachmentPoints.size(), 2u);

    EXPECT_EQ(segments[2].name, "curve");
    EXPECT_EQ(segments[2].materialFile, "m.mat");
    EXPECT_TRUE(segments[2].vertexShaderFile.empty()) << "only a String names a shader";
    EXPECT_FALSE(segments[2].canFlip);
    ASSERT_EQ(segments[2].attachmentPoints.size(), 1u);
    // A bare number for a vector fills all three components: 4 gives (4, 4, 4).
    EXPECT_EQ(segments[2].attachmentPoints[0].right, (Grellwick::Math::Vector3{4, 4, 4}));
    // Only the third entry ends with fewer than two attachment points, and exactly one report is
    // expected over the whole file.
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{"Did not contain at least 2 attachment points."});
}

TEST(TrackCatalogues, SplineEntriesReadCapsRowsAndRanges)
{
    WriteWholeFile("splines.json", R"({"spline_objects": [
        {"mesh": "splines/kerb.msh"},
        {"cap_start": -1, "cap_final": 300, "cap_middle": 2, "rows": 300, "object_definitions": [1, 70000],
         "uv_unwrap_mode": "projected", "uv_unwrap_scale": [2, 3], "is_filled": true, "gap": 2.5,
         "row_offset": 0.5, "tags": ["edge"]},
        {"rows": -1, "object_definitions": 7, "uv_unwrap_scale": 4}
    ]})");
    ErrorRecorder errors;
    const std::vector<SplineObjectDefinition> splines = LoadSplineObjectDefinitions("splines.json");
    ASSERT_EQ(splines.size(), 3u);

    const SplineObjectDefinition& kerb = splines[0];
    EXPECT_EQ(kerb.name, "kerb");
    // With no values given, the caps are 255, rows 1, gap 1, offset 0, the unwrap scale (1, 1) and
    // the mode Static.
    EXPECT_EQ(kerb.capStart, 255);
    EXPECT_EQ(kerb.capFinal, 255);
    EXPECT_EQ(kerb.capMiddle, 255);
    EXPECT_EQ(kerb.rows, 1);
    EXPECT_EQ(kerb.gap, 1.0f);
    EXPECT_EQ(kerb.rowOffset, 0.0f);
    EXPECT_EQ(kerb.uvUnwrapScale, (Grellwick::Math::Vector2{1, 1}));
    EXPECT_EQ(kerb.uvUnwrapMode, TextureUnwrapMode::Static);
    EXPECT_FALSE(kerb.isFilled);
    EXPECT_TRUE(kerb.objectDefinitions.empty());

    const SplineObjectDefinition& ranged = splines[1];
    EXPECT_EQ(ranged.capStart, 255);
    EXPECT_EQ(ranged.capFinal, 44) << "a large cap keeps its low 8 bits without a report";
    EXPECT_EQ(ranged.capMiddle, 2);
    // Rows of 300 wraps the same way, to 300 - 256 = 44.
    EXPECT_EQ(ranged.rows, 44);
    // 70000 does not fit in a uint16 and keeps its low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(ranged.objectDefinitions, (std::vector<uint16>{1, 4464}));
    EXPECT_EQ(ranged.uvUnwrapMode, TextureUnwrapMode::Projected);
    EXPECT_EQ(ranged.uvUnwrapScale, (Grellwick::Math::Vector2{2, 3}));
    EXPECT_TRUE(ranged.isFilled);
    EXPECT_EQ(ranged.gap, 2.5f);
    EXPECT_EQ(ranged.rowOffset, 0.5f);
    EXPECT_EQ(ranged.tags, std::vector<std::string>{"edge"});

    // Rows of -1 wraps to 255.
    EXPECT_EQ(splines[2].rows, 255);
    // A bare number for object_definitions becomes a list of one.
    EXPECT_EQ(splines[2].objectDefinitions, std::vector<uint16>{7});
    // A bare number for the unwrap scale fills both components.
    EXPECT_EQ(splines[2].uvUnwrapScale, (Grellwick::Math::Vector2{4, 4}));

    // The list must match exactly, in both count and order, so any change to the wording, number
    // or order of these range checks fails here; the two values of 300 give only one range report
    // between them.
    EXPECT_EQ(errors.Messages(), (std::vector<std::string>{
                                     "gwCastingError: Signed value is less than 0 going to unsigned-value.",
                                     "Out of Range (Expected: 0 <= _value(300)_ <= 255",
                                     "Out of Range (Expected: 0 <= _value(70000)_ <= 65535",
                                     "Out of Range (Expected _value(-1) to be greater than 0 for unsigned ranges.",
                                     "Out of Range (Expected: 0 <= _value(-1)_ <= 255",
                                 }));
}

TEST(TrackCatalogues, BrokenFilesAreLoggedAndGiveEmptyCatalogues)
{
    WriteWholeFile("objects.json", R"({"track_objects": [{"mesh": "objects/rock.msh"}]})");
    // The same loader first succeeds on a well-formed file, so the empty results below come from
    // the files and not from the loader.
    ASSERT_EQ(LoadTrackObjectDefinitions("objects.json").size(), 1u);

    WriteWholeFile("no_array.json", R"({"track_objects": 5, "track_segments": "x", "spline_objects": {"a": 1}})");
    WriteWholeFile("not_json.json", "{ this is not json");
    // Capture starts after the good load, so only the failures below are written into this log.
    LogCapture log("catalogue_log.txt", "Ferndex");
    ErrorRecorder errors;
    EXPECT_TRUE(LoadTrackObjectDefinitions("missing.json").empty());
    EXPECT_TRUE(LoadTrackObjectDefinitions("no_array.json").empty());
    // A file that fails to parse gives an empty list in the same way as a missing one.
    EXPECT_TRUE(LoadTrackSegmentDefinitions("not_json.json").empty());
    EXPECT_TRUE(LoadTrackSegmentDefinitions("no_array.json").empty());
    EXPECT_TRUE(LoadSplineObjectDefinitions("missing.json").empty());
    EXPECT_TRUE(LoadSplineObjectDefinitions("no_array.json").empty());
    // An empty JSON object loads as Nil, so it counts as a file that did not load.
    WriteWholeFile("empty.json", "{}");
    EXPECT_TRUE(LoadSplineObjectDefinitions("empty.json").empty());

    const std::string text = log.Contents();
    // The wording differs by loader: only the segment loader adds "Error:", and each names its own
    // array key.
    for (const char* line : {
             "Ferndex: Failed to load track objects from file: \"missing.json\"",
             "Ferndex: Expected to find an array named \"track_objects\" in the file: \"no_array.json\"",
             "Ferndex: Error: Failed to load segments from file: \"not_json.json\"",
             "Ferndex: Expected to find an array named \"track_segments\" in the file: \"no_array.json\"",
             "Ferndex: Failed to load splines from file: \"missing.json\"",
             "Ferndex: Expected to find an array named \"spline_objects\" in the file: \"no_array.json\"",
             "Ferndex: Failed to load splines from file: \"empty.json\"",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}
