#pragma once
// Starts each test with an empty resource table and one mesh file in the data
// folder, "data/meshes/rock.msh", holding "123456789" (whose CRC-32 is the
// standard check value 0xCBF43926).

#include "ferndex/data_resource_table.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace FerndexTest {

class ResourceFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        Ferndex::DataResourceTable::ClearResources();
        std::filesystem::create_directories("data/meshes");
        VellmaraTest::WriteWholeFile("data/meshes/rock.msh", "123456789");
    }
    void TearDown() override { Ferndex::DataResourceTable::ClearResources(); }
};

} // namespace FerndexTest
