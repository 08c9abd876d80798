// The process-wide resource table: registration, checks against the
// registered record, aliases, categories, and the paths a bundle may name.
#include "ferndex/data_resource_table.h"
#include "resource_file_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace Ferndex;
using Grellwick::Core::UuidFromString;
using VellmaraTest::ErrorRecorder;

namespace {

const ResourceKey kRockKey = UuidFromString("11111111-2222-4333-8444-555555555555");
const ResourceKey kOtherKey = UuidFromString("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");

class ResourceTableTest : public FerndexTest::ResourceFileTest {};

} // namespace

TEST_F(ResourceTableTest, RegisteringFillsTheRecordFromThePathAndTheFile)
{
    ErrorRecorder errors;
    DataResourceTable table;
    // With zero category and hash, the record takes its category from the extension and its hash
    // from the file's contents.
    table.InsertResource("data/meshes/rock.msh", 0, kRockKey, 0);
    // Registering a path whose file is absent is not an error; the record is kept and flagged
    // instead.
    table.InsertResource("data/meshes/missing.mat", 0, kOtherKey, 0);
    EXPECT_TRUE(errors.Empty());

    const DataResource& rock = table.GetResource(kRockKey);
    EXPECT_EQ(rock.key, kRockKey);
    EXPECT_EQ(rock.filepath, "data/meshes/rock.msh");
    EXPECT_EQ(rock.directory, "data/meshes/");
    EXPECT_EQ(rock.filename, "rock");
    EXPECT_EQ(rock.extension, ".msh");
    EXPECT_EQ(rock.category, 3);
    EXPECT_EQ(rock.dataHash, 0xCBF43926u);
    EXPECT_EQ(rock.fileMissing, 0);

    const DataResource& missing = LookupResource(kOtherKey);
    // The category still comes from the extension, while the hash stays zero and the missing flag
    // is set.
    EXPECT_EQ(missing.category, 4);
    EXPECT_EQ(missing.dataHash, 0u);
    EXPECT_EQ(missing.fileMissing, 1);
    // Inserting into any table also stores the record in the master table.
    EXPECT_TRUE(GetMasterTable().HasKey(kRockKey));
}

TEST_F(ResourceTableTest, AKnownKeyIsCheckedAgainstItsRecordAndSharedBetweenTables)
{
    ErrorRecorder errors;
    DataResourceTable first;
    DataResourceTable second;
    first.InsertResource("data/meshes/rock.msh", 3, kRockKey, 7);
    second.InsertResource("data/meshes/rock.msh", 3, kRockKey, 7);
    EXPECT_TRUE(errors.Empty());
    EXPECT_TRUE(first.HasKey(kRockKey));
    EXPECT_TRUE(second.HasKey(kRockKey));
    // A hash given on insertion is kept as given rather than recomputed from the file.
    EXPECT_EQ(second.GetResource(kRockKey).dataHash, 7u);

    // For a key already known, the given category is compared with the stored one as is, so zero
    // here does not match the stored 3.
    second.InsertResource("data/meshes/rock.msh", 0, kRockKey, 7);
    ASSERT_EQ(errors.Count(), 1u);
    EXPECT_EQ(errors.Messages()[0], "FerndexError: Expected to find matching category on resource in MasterTable.");

    errors.Clear();
    second.InsertResource("data/meshes/moved.msh", 3, kRockKey, 7);
    ASSERT_EQ(errors.Count(), 1u);
    EXPECT_EQ(errors.Messages()[0], "FerndexError: Expected to find matching filepath on resource in MasterTable.");
    // A mismatched insert reports an error and leaves the stored record unchanged.
    EXPECT_EQ(LookupResource(kRockKey).filepath, "data/meshes/rock.msh");
}

TEST_F(ResourceTableTest, ASecondKeyForAPathBecomesAnAliasOfTheFirst)
{
    ErrorRecorder errors;
    DataResourceTable table;
    table.InsertResource("data/meshes/rock.msh", 3, kRockKey, 0);
    // The second key for a path is not stored as its own record; it resolves to the first key's
    // record.
    table.InsertResource("data/meshes/rock.msh", 3, kOtherKey, 0);
    EXPECT_TRUE(errors.Empty());
    EXPECT_FALSE(GetMasterTable().HasKey(kOtherKey));
    EXPECT_EQ(LookupResource(kOtherKey).key, kRockKey);
    // A fresh table resolves the alias too, so aliases are shared rather than kept per table.
    EXPECT_EQ(DataResourceTable().GetResource(kOtherKey).key, kRockKey) << "aliases resolve in any table";

    // Clearing removes both the records and the aliases, so both keys then give the empty record.
    DataResourceTable::ClearResources();
    EXPECT_TRUE(LookupResource(kOtherKey).key.IsNil());
    EXPECT_TRUE(LookupResource(kRockKey).key.IsNil());
}

TEST_F(ResourceTableTest, UnknownZeroAndForeignKeysGiveTheEmptyRecord)
{
    DataResourceTable table;
    DataResourceTable other;
    other.InsertResource("data/meshes/rock.msh", 3, kRockKey, 0);
    EXPECT_TRUE(table.GetResource(ResourceKey()).filepath.empty());
    // GetResource answers only for keys this table inserted, while LookupResource goes to the
    // master table and finds the record.
    EXPECT_TRUE(table.GetResource(kRockKey).key.IsNil()) << "stored, but not a key of this table";
    EXPECT_EQ(LookupResource(kRockKey).key, kRockKey);

    size_t visited = 0;
    // ForEachResource visits only the records this table inserted.
    other.ForEachResource([&visited](const DataResource& resource) {
        EXPECT_EQ(resource.key, kRockKey);
        ++visited;
    });
    EXPECT_EQ(visited, 1u);
}

TEST(ResourceCategory, ComesFromTheExactExtension)
{
    // The leading dot is optional and the match is case-sensitive, so ".MSH" and unknown
    // extensions give 0.
    const std::vector<std::pair<std::string, int>> cases = {
        {"msh", 3},  {".msh", 3}, {".MSH", 0}, {"", 0},      {".txt", 0},  {".wav", 1},
        {".ogg", 1}, {".png", 2}, {"jpg", 2},  {".mat", 4}, {".pfab", 5},
    };
    for (const auto& [extension, category] : cases) {
        EXPECT_EQ(CategoryFromExtension(extension), category) << extension;
    }
}

TEST_F(ResourceTableTest, PathsThatMayNotBeOpenedAreRefused)
{
    std::filesystem::create_directories("data/folder");
    // A named pipe with a mesh extension, to check that only regular files are accepted.
    ASSERT_EQ(::mkfifo("data/pipe.msh", 0600), 0);
    std::filesystem::create_symlink("/etc/hostname", "data/outside.msh");
    // This file exists and is regular, so the "outside.msh" case is refused for where it lies, not
    // for being absent.
    VellmaraTest::WriteWholeFile("outside.msh", "x");

    // Drive-letter paths count as absolute, and ".." is caught with either separator.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/etc/passwd", "is absolute"},
        {"C:\\data\\rock.msh", "is absolute"},
        {"data/../outside.msh", "leaves its folder through \"..\""},
        {"data\\..\\outside.msh", "leaves its folder through \"..\""},
        {"outside.msh", "is not inside the data folder"},
        {"data/pipe.msh", "is not a regular file"},
        {"data/folder", "is not a regular file"},
        {"data/outside.msh", "leads out of the data folder"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        ErrorRecorder errors;
        DataResourceTable table;
        table.InsertResource(path, 0, kRockKey, 0);
        // Each refusal reports exactly one error and stores the key in neither this table nor the
        // master table.
        ASSERT_EQ(errors.Count(), 1u);
        EXPECT_EQ(errors.Messages()[0], "FerndexError: Resource path \"" + path + "\" is refused: it " + reason + ".");
        EXPECT_FALSE(table.HasKey(kRockKey));
        EXPECT_TRUE(LookupResource(kRockKey).key.IsNil());
    }
}
