// The runtime configuration: values from JSON structure files, skipped
// members, reports for files that are no structure, reloads of changed files
// and bound holders. The tables are process-wide, so each test uses names of
// its own.
#include "grellwick/core/gw_logger.h"
#include "grellwick/development/gw_runtime_configuration.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace Grellwick;
using Development::ConfigObject;
using Development::GetConfigValue;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::ReadWholeFile;
using VellmaraTest::WriteWholeFile;

namespace {

// Captures the log file while a test loads configuration files.
class RuntimeConfigurationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Starts a fresh log file for each test so Log() reads only that test's lines.
        Core::Logger::Instance().CloseLogFile();
        Core::Logger::Instance().OpenLogFile("configuration_log.txt");
    }
    void TearDown() override { Core::Logger::Instance().CloseLogFile(); }
    std::string Log() const
    {
        // Saving writes out buffered log text before the file is read.
        Core::Logger::Instance().SaveLogFile();
        return ReadWholeFile("configuration_log.txt");
    }
};

// Moves the write time so a rewrite is seen as a change without waiting for the clock.
void ShiftWriteTime(const std::string& path, int milliseconds)
{
    const auto time = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, time + std::chrono::milliseconds(milliseconds));
}

} // namespace

TEST_F(RuntimeConfigurationTest, ScalarMembersAreStoredAndOthersSkippedWithAWarning)
{
    // Four scalar members alongside an array, an object and a null.
    WriteWholeFile("tuning.json", R"({ "speed": 2.5, "laps": 3, "ghost": true, "name": "oval",
                                       "list": [1, 2], "nested": { "a": 1 }, "nothing": null })");
    ErrorRecorder recorder;
    Development::ReloadConfigFile("tuning.json");
    // Skipped members produce log warnings, not error reports.
    EXPECT_TRUE(recorder.Empty());
    EXPECT_FLOAT_EQ(GetConfigValue("speed").AsFloat(), 2.5f);
    // 2.5 is stored as a float, not converted to any other kind.
    EXPECT_TRUE(GetConfigValue("speed").IsFloat());
    EXPECT_EQ(GetConfigValue("laps").AsInteger(), 3);
    EXPECT_TRUE(GetConfigValue("ghost").AsBoolean());
    EXPECT_EQ(GetConfigValue("name").AsString(), "oval");
    // Each skipped name reads as Nil and has its own warning line in the log.
    for (const char* skipped : {"list", "nested", "nothing"}) {
        EXPECT_TRUE(GetConfigValue(skipped).IsNil()) << skipped;
        EXPECT_NE(Log().find(std::string("gwInternal: gwDataWarning: Configuration value for \"") + skipped +
                             "\" is ignored as this was not an integer, float, boolean or string value.\n"),
                  std::string::npos)
            << Log();
    }
}

TEST_F(RuntimeConfigurationTest, FileThatIsNoStructureIsReportedAndKeepsEarlierValues)
{
    WriteWholeFile("first.json", R"({ "grip": 0.75, "shared": 1 })");
    WriteWholeFile("second.json", R"({ "shared": 2 })");
    WriteWholeFile("array.json", "[1, 2, 3]");
    Development::ReloadConfigFile("first.json");
    Development::ReloadConfigFile("second.json");
    // A later file overwrites a name that an earlier one set.
    EXPECT_EQ(GetConfigValue("shared").AsInteger(), 2);

    ErrorRecorder recorder;
    Development::ReloadConfigFile("array.json");
    // The exact list shows that this file produces a single report.
    EXPECT_EQ(recorder.Messages(), std::vector<std::string>{"gwDataError: Expected json data to be structure."});
    // Values from earlier files survive both the failed load and loading second.json, which has no
    // "grip".
    EXPECT_FLOAT_EQ(GetConfigValue("grip").AsFloat(), 0.75f);
    EXPECT_EQ(GetConfigValue("shared").AsInteger(), 2);

    recorder.Clear();
    Development::ReloadConfigFile("absent.json");
    // Contains rather than an exact list, as a missing file may report more than this one message.
    EXPECT_TRUE(recorder.Contains("gwDataError: Expected json data to be structure.")) << recorder.Count();
    EXPECT_FLOAT_EQ(GetConfigValue("grip").AsFloat(), 0.75f);
}

TEST_F(RuntimeConfigurationTest, ChangedFilesAreReloadedAndHoldersFollow)
{
    WriteWholeFile("live.json", R"({ "liveDrift": 1.5 })");
    ConfigObject early("liveDrift");
    // A holder made before any value exists reads Nil.
    EXPECT_TRUE(early.GetValue().IsNil());
    // Loading also starts watching the file, as the log line shows.
    Development::LoadConfigFile("live.json");
    EXPECT_NE(Log().find("gwInternal: Now watching file: live.json\n"), std::string::npos) << Log();
    // A holder that already exists takes up the loaded value.
    EXPECT_FLOAT_EQ(early.GetValue().AsFloat(), 1.5f);

    ConfigObject late("liveDrift");
    // A holder made after loading reads the current value at once.
    EXPECT_FLOAT_EQ(late.GetValue().AsFloat(), 1.5f);

    Development::ReloadChangedConfigFiles();
    WriteWholeFile("live.json", R"({ "liveDrift": "fast" })");
    // Shifted two seconds so the watcher is sure to see the rewrite as a change.
    ShiftWriteTime("live.json", 2000);
    {
        // Made and destroyed before the reload; the reload below must not reach it.
        ConfigObject shortLived("liveDrift");
    }
    Development::ReloadChangedConfigFiles();
    // The value changes kind from float to string, and every live holder follows it.
    EXPECT_EQ(GetConfigValue("liveDrift").AsString(), "fast");
    EXPECT_EQ(early.GetValue().AsString(), "fast");
    EXPECT_EQ(late.GetValue().AsString(), "fast");

    // A file whose modification time did not move is not read again.
    const auto unchanged = std::filesystem::last_write_time("live.json");
    WriteWholeFile("live.json", R"({ "liveDrift": "slow" })");
    // The write time is put back, so the new contents are never read.
    std::filesystem::last_write_time("live.json", unchanged);
    Development::ReloadChangedConfigFiles();
    EXPECT_EQ(late.GetValue().AsString(), "fast");
}
