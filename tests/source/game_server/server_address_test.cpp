// Where the dedicated server hosts: the status file's answer, the local
// "server_info.json" files, the defaults and the environment's overrides.
#include "source/game_server/game_server.h"
#include "source/core/services/service_settings.h"
#include "source/core/user_data_directory.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace GameServer = Vellmara::GameServer;
using Grellwick::Network::HTTP::Response;
using VellmaraTest::WriteWholeFile;

namespace {

const char* const kInfoFile = "server_info.json";

// Every test starts and ends without information files and variables.
class ServerAddressTest : public testing::Test {
protected:
    // Cleaning both before and after each test keeps one test's files or variables from leaking
    // into the next, even when a test fails midway.
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    static std::string UserInfoFile() { return Vellmara::GetUserDataDirectory() + kInfoFile; }

    // Builds a response with no headers from the body's bytes plus a terminating zero byte and the
    // given status.
    static Response Answer(int32 status, const std::string& body)
    {
        std::vector<uint8> bytes(body.begin(), body.end());
        bytes.push_back(0);
        return Response(bytes, {}, status);
    }

    // Reads the chosen address and port together as "address:port", as the cases write them.
    static std::string Chosen() { return GameServer::GetServerAddress() + ":" + std::to_string(GameServer::GetServerPort()); }

private:
    static void Clean()
    {
        std::filesystem::remove(kInfoFile);
        std::filesystem::remove(UserInfoFile());
        unsetenv("GAME_ADDRESS");
        unsetenv("GAME_PORT");
    }
};

TEST_F(ServerAddressTest, TheEnvironmentOverridesTheDefaults)
{
    const struct {
        const char* address;
        const char* port;
        const char* chosen;
    } cases[] = {
        {nullptr, nullptr, "127.0.0.1:45001"}, {nullptr, "7777", "127.0.0.1:7777"},
        {nullptr, " 42", "127.0.0.1:42"},      {nullptr, "not a number", "127.0.0.1:65535"},
        {nullptr, "70000", "127.0.0.1:65535"}, {nullptr, "-1", "127.0.0.1:65535"},
        {"10.0.0.5", nullptr, "10.0.0.5:45001"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string(entry.address ? entry.address : "-") + " " + (entry.port ? entry.port : "-"));
        // Each case sets or unsets both variables, so no value is carried over from the previous
        // case.
        entry.address ? setenv("GAME_ADDRESS", entry.address, 1) : unsetenv("GAME_ADDRESS");
        entry.port ? setenv("GAME_PORT", entry.port, 1) : unsetenv("GAME_PORT");
        GameServer::LoadConnectionSettings();
        EXPECT_EQ(Chosen(), entry.chosen);
    }

    VellmaraTest::ErrorRecorder errors;
    // An empty GAME_PORT also yields 65535, and unlike the other bad values it records this error.
    setenv("GAME_PORT", "", 1);
    GameServer::LoadConnectionSettings();
    EXPECT_EQ(GameServer::GetServerPort(), 65535);
    EXPECT_TRUE(errors.Contains("Invalid value for parameter: input, expected valid, non-empty, string."));
}

TEST_F(ServerAddressTest, AnInformationFileInTheWorkingFolderWinsOverTheUserFolder)
{
    setenv("GAME_PORT", "7777", 1);
    // An information file wins over GAME_PORT, which is set to 7777 here but not chosen.
    WriteWholeFile(UserInfoFile(), R"({ "ip": "10.0.0.2", "port": 9002 })");
    GameServer::LoadConnectionSettings();
    EXPECT_EQ(Chosen(), "10.0.0.2:9002");
    WriteWholeFile(kInfoFile, R"({ "ip": "10.0.0.1", "port": 9001 })");
    GameServer::LoadConnectionSettings();
    EXPECT_EQ(Chosen(), "10.0.0.1:9001");
}

TEST_F(ServerAddressTest, WrongTypesInTheInformationFileAreReportedAndConverted)
{
    VellmaraTest::ErrorRecorder errors;
    // The ip number 5 is read as the text "5" and the port text "9000" as the number 9000, each
    // with an error recorded.
    WriteWholeFile(kInfoFile, R"({ "ip": 5, "port": "9000" })");
    GameServer::LoadConnectionSettings();
    EXPECT_EQ(Chosen(), "5:9000");
    EXPECT_TRUE(errors.Contains("Expected ip to be a string containing an IP address of server."));
    EXPECT_TRUE(errors.Contains("Expected port to be a number for the connection port of server."));
}

TEST_F(ServerAddressTest, TheStatusFileNamesARunningServerOrTheLocalSourcesDecide)
{
    setenv("GAME_PORT", "7777", 1);
    const struct {
        const char* name;
        int32 status;
        const char* body;
        const char* chosen;
        const char* error;
    } cases[] = {
        {"running", 200, R"({ "server_running": true, "server_ip": "10.1.1.1", "server_port": 9000 })", "10.1.1.1:9000", nullptr},
        {"running as text", 200, R"({ "server_running": "1", "server_ip": "10.1.1.1", "server_port": 9000 })", "10.1.1.1:9000", nullptr},
        {"port as text", 200, R"({ "server_running": true, "server_ip": "10.1.1.1", "server_port": "9000" })", "127.0.0.1:7777", nullptr},
        {"not running", 200, R"({ "server_running": false, "server_ip": "10.1.1.1", "server_port": 9000 })", "127.0.0.1:7777", nullptr},
        {"no running member", 200, R"({ "server_ip": "10.1.1.1", "server_port": 9000 })", "127.0.0.1:7777", nullptr},
        {"not found", 404, R"({ "server_running": true, "server_ip": "10.1.1.1", "server_port": 9000 })", "127.0.0.1:7777", nullptr},
        {"no answer", 0, "", "127.0.0.1:7777", nullptr},
        {"not JSON", 200, "<html>", "127.0.0.1:7777", nullptr},
        {"port too large", 200, R"({ "server_running": true, "server_ip": "10.1.1.1", "server_port": 70000 })", "10.1.1.1:4464",
         "Port out of range. (Expected: 0 <= _value(70000)_ <= 65535"},
        {"negative port", 200, R"({ "server_running": true, "server_ip": "10.1.1.1", "server_port": -1 })", "10.1.1.1:65535",
         "Port out of range. (Expected _value(-1) to be greater than 0 for unsigned ranges."},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        VellmaraTest::ErrorRecorder errors;
        // A fresh recorder for each case lets errors.Empty() tell whether this case alone reported
        // something.
        GameServer::ReadMasterServerStatus(Answer(entry.status, entry.body));
        EXPECT_EQ(Chosen(), entry.chosen);
        EXPECT_EQ(errors.Empty(), entry.error == nullptr);
        if (entry.error != nullptr) {
            EXPECT_TRUE(errors.Contains(entry.error));
        }
    }
}

TEST_F(ServerAddressTest, AStatusFileThatCannotBeReachedFallsBack)
{
    setenv("GAME_PORT", "7777", 1);
    // Nothing listens on port 1 of this machine.
    GameServer::SetStatusFileAddress("http://127.0.0.1:1/t/vellmara_status.json");
    // The request to the unreachable address fails, so the choice falls back to the environment's
    // port.
    GameServer::ChooseServerAddress();
    EXPECT_EQ(Chosen(), "127.0.0.1:7777");
}

TEST(ServerSettingsTest, TheSettingsFileNamesTheWebAddressesAndAnAbsentKeyKeepsTheValue)
{
    using Corvanix::Core::Services::GetServiceSettings;
    // The built-in address is kept so the end of the test can restore it for later tests.
    const std::string builtInStatusAddress = GameServer::GetStatusFileAddress();
    const std::string settingsFile = Vellmara::GetUserDataDirectory() + "settings.cfg";

    WriteWholeFile(settingsFile, R"({ "web_service_address": "http://127.0.0.1:8/", "privileged_account": "12345678",
                                      "window_width": 1600 })");
    GameServer::LoadServerSettings();
    // The first file has no status_file_address, so the built-in one stays. Its unrelated
    // window_width key does not disturb reading the others.
    EXPECT_EQ(GameServer::GetStatusFileAddress(), builtInStatusAddress);
    EXPECT_EQ(GetServiceSettings().webServiceAddress, "http://127.0.0.1:8/");
    EXPECT_EQ(GetServiceSettings().privilegedAccount, "12345678");

    WriteWholeFile(settingsFile, R"({ "status_file_address": "http://127.0.0.1:9/t/vellmara_status.json" })");
    GameServer::LoadServerSettings();
    EXPECT_EQ(GameServer::GetStatusFileAddress(), "http://127.0.0.1:9/t/vellmara_status.json");
    // The second file has no web_service_address, so the value read from the first file is kept.
    EXPECT_EQ(GetServiceSettings().webServiceAddress, "http://127.0.0.1:8/");

    // Removing the file and restoring both settings leaves later tests the built-in values.
    std::filesystem::remove(settingsFile);
    GameServer::SetStatusFileAddress(builtInStatusAddress);
    GetServiceSettings() = {};
}

} // namespace
