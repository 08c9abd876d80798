// The command line into settings: the option tables, values that are
// themselves options, missing and empty values, and the single ".trk"
// argument that keeps naming its file after the folder changes.
#include "source/core/command_line.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// The parsed keys and their values as text.
std::map<std::string, std::string> Parse(std::vector<const char*> arguments)
{
    const Vellmara::GameSettings parsed =
        Vellmara::ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
    std::map<std::string, std::string> values;
    const Grellwick::Core::DynamicStructure& structure = parsed.GetValues();
    if (structure.IsStructure()) {
        for (auto member = structure.StructureBegin(); member != structure.StructureEnd(); ++member) {
            values[member->first] = member->second.AsString();
        }
    }
    return values;
}

TEST(CommandLineTest, OptionsSetOnlyTheirKeys)
{
    const struct {
        std::vector<const char*> arguments;
        std::map<std::string, std::string> expected;
    } cases[] = {
        {{"vellmara"}, {}},
        {{"vellmara", "--server", "--headless", "--developer"},
         {{"server", "true"}, {"headless", "true"}, {"developer", "true"}}},
        {{"vellmara", "--x", "10", "--y", "-20", "--width", "800", "--height", "600abc"},
         {{"window_position_x", "10"}, {"window_position_y", "-20"}, {"window_width", "800"}, {"window_height", "600"}}},
        {{"vellmara", "--fullscreen", "0", "--multi", "3", "--split", "x"},
         {{"fullscreen", "0"}, {"multi", "3"}, {"split", "0"}}},
        {{"vellmara", "--log", "other_log.txt", "--track", "oval"}, {{"client_log", "other_log.txt"}, {"racetrack", "oval"}}},
        {{"vellmara", "--racetrack", "hills"}, {{"racetrack", "hills"}}},
        // An option as the last argument, and unknown arguments, are ignored.
        {{"vellmara", "--unknown", "5", "--width"}, {}},
        // The value text "--log" is itself compared with the later options.
        {{"vellmara", "--x", "--log", "named_log.txt"}, {{"window_position_x", "0"}, {"client_log", "named_log.txt"}}},
        // A ".trk" argument among others is no racetrack to play.
        {{"vellmara", "oval.trk", "--server"}, {{"server", "true"}}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(entry.arguments.begin(), entry.arguments.end())));
        EXPECT_EQ(Parse(entry.arguments), entry.expected);
    }
}

TEST(CommandLineTest, AnEmptyValueIsReportedAndReadsAsZero)
{
    VellmaraTest::ErrorRecorder errors;
    EXPECT_EQ(Parse({"vellmara", "--x", ""}), (std::map<std::string, std::string>{{"window_position_x", "0"}}));
    EXPECT_TRUE(errors.Contains("Invalid value for parameter: input, expected valid, non-empty, string."));
}

// A racetrack found from the starting folder is named absolutely, so it
// still names that file from the program's folder; one not found there is
// kept as given, relative to the program's folder.
TEST(CommandLineTest, ASingleTrackArgumentPlaysItFromTheProgramFolder)
{
    const std::filesystem::path startFolder = std::filesystem::current_path();
    std::filesystem::create_directories("racetracks");
    VellmaraTest::WriteWholeFile("racetracks/oval.trk", "track");
    const std::map<std::string, std::string> parsed = Parse({"vellmara", "racetracks/oval.trk"});
    const std::filesystem::path programFolder = std::filesystem::current_path();
    std::filesystem::current_path(startFolder);
    const std::map<std::string, std::string> notFound = Parse({"vellmara", "racetracks/nowhere.trk"});
    std::filesystem::current_path(startFolder);
    std::filesystem::remove_all("racetracks");

    EXPECT_EQ(parsed.at("developer"), "true");
    EXPECT_EQ(parsed.at("play_track"), (startFolder / "racetracks/oval.trk").string());
    EXPECT_EQ(programFolder, std::filesystem::read_symlink("/proc/self/exe").parent_path());
    EXPECT_EQ(notFound.at("play_track"), "racetracks/nowhere.trk");
}

TEST(CommandLineTest, TheCommandLineTrackIsKeptForTheRaceToRead)
{
    Vellmara::SetCommandLineTrack("/tmp/oval.trk");
    EXPECT_EQ(Vellmara::GetCommandLineTrack(), "/tmp/oval.trk");
    Vellmara::SetCommandLineTrack("");
}

} // namespace
