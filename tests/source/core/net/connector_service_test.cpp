// Key verification against a stand-in for the makers' web service on
// loopback: the request it makes, the replies it understands, failures and
// time-outs, new keys kept in the key file, and a service that goes away
// while its answer is on the way.
#include "source/core/services/connector_service_interface.h"
#include "source/core/services/service_helpers.h"
#include "source/core/services/service_settings.h"

#include "grellwick/net/net_test_support.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <mutex>
#include <optional>

using namespace Corvanix::Core::Services;
using NetTest::HttpAnswer;

namespace {

// Each test gets default service settings whose web address points at a loopback HTTP server. The
// server's handler records the requested target and replies with whatever Answer last stored. The
// mutex guards that answer and target, which both the handler and the test read and write.
class ConnectorServiceTest : public testing::Test {
protected:
    ConnectorServiceTest()
    {
        // Settings are reset first so a timeout or address changed by an earlier test does not
        // carry over; the destructor resets them again for whatever runs next.
        GetServiceSettings() = ServiceSettings();
        GetServiceSettings().webServiceAddress = mWebService.Url("/");
    }
    ~ConnectorServiceTest() override { GetServiceSettings() = ServiceSettings(); }

    void Answer(HttpAnswer answer)
    {
        std::lock_guard lock(mMutex);
        mAnswer = std::move(answer);
    }
    std::string LastTarget()
    {
        std::lock_guard lock(mMutex);
        return mLastTarget;
    }

    // The callback writes into a local by reference, so it has to fire before this returns;
    // PumpUntil drives the network until the result is set.
    std::optional<AuthenticationResult> Verify(ConnectorServiceInterface& service, const std::string& key)
    {
        std::optional<AuthenticationResult> result;
        service.GameServerVerifyUserAccessKey(key, [&](const AuthenticationResult& answer) { result = answer; });
        NetTest::PumpUntil([&] { return result.has_value(); });
        return result;
    }

    std::mutex mMutex;
    HttpAnswer mAnswer;
    std::string mLastTarget;
    // Declared last so it is built after the mutex, answer and target its handler uses, and
    // destroyed before them.
    NetTest::LoopbackHttpServer mWebService{[this](const std::string& target) {
        std::lock_guard lock(mMutex);
        mLastTarget = target;
        return mAnswer;
    }};
};

} // namespace

TEST_F(ConnectorServiceTest, AVerifiedAccountGivesItsNameIdAndTier)
{
    // A support amount of 501 is just past the 500 boundary, so it gives tier 2.
    Answer({200, R"({"user_info": {"display_name": "alice", "id": 12345, "support_amount": 501}})"});
    PatreonConnectorService service("secret-service-key", "");
    const std::optional<AuthenticationResult> result = Verify(service, "key with spaces&more");
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->success);
    EXPECT_TRUE(result->secondSuccess);
    EXPECT_EQ(result->displayName, "alice");
    EXPECT_EQ(result->userId, "12345");
    EXPECT_EQ(result->supportTier, 2);
    // The key is percent-encoded (space as %20, & as %26), so it cannot split into an extra query
    // parameter. The service key given to the constructor never appears in the request.
    EXPECT_EQ(LastTarget(), "/api/1/patreon/verify.php?access_key=key%20with%20spaces%26more&game=vellmara&game_version=0.1.0&info=true");
    EXPECT_EQ(LastTarget().find("secret-service-key"), std::string::npos);

    struct Tier {
        uint32 amount;
        int32 tier;
    };
    // The boundaries: 0 gives tier 0, 1 to 500 give 1, 501 to 1000 give 2, and anything above, up
    // to the largest uint32, gives 3.
    for (const Tier test : {Tier{0, 0}, Tier{1, 1}, Tier{500, 1}, Tier{501, 2}, Tier{1000, 2}, Tier{1001, 3}, Tier{0xFFFFFFFF, 3}}) {
        EXPECT_EQ(SupportTierFromAmount(test.amount), test.tier) << test.amount;
    }
    // An id sent as a string is still accepted, and a missing support amount gives tier 0.
    Answer({200, R"({"user_info": {"display_name": "bob", "id": "7"}})"});
    EXPECT_EQ(Verify(service, "k")->supportTier, 0);
}

TEST_F(ConnectorServiceTest, FailedVerificationsGiveNoSuccess)
{
    // Shortened so the case with no answer ends within 300 ms of total waiting.
    GetServiceSettings().verifyTotalTimeout = std::chrono::milliseconds(300);
    struct Case {
        const char* name;
        HttpAnswer answer;
    };
    const Case cases[] = {
        {"server error", {500, R"({"user_info": {"display_name": "alice", "id": 1}})"}},
        {"not found", {404, ""}},
        {"no answer", {0, "", true}},
        {"not JSON", {200, "<html>"}},
        {"a list", {200, "[1, 2]"}},
        {"no user info", {200, R"({"access_key": "new"})"}},
        {"user info not a structure", {200, R"({"user_info": 5})"}},
        {"an error", {200, R"({"error": {"error": "BadKey", "message": "Key expired"}, "user_info": {"id": 1}})"}},
    };
    // A new service for each case keeps one case's key from reaching the next; every failure must
    // leave the access key empty.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Answer(test.answer);
        TwitchConnectorService service("client", "");
        const std::optional<AuthenticationResult> result = Verify(service, "key");
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(result->success);
        EXPECT_TRUE(result->displayName.empty());
        EXPECT_TRUE(service.GetUserAccessKey().empty());
    }
}

TEST_F(ConnectorServiceTest, ApiErrorsAreLoggedWithTheirDefaults)
{
    VellmaraTest::LogCapture log("auth_log.txt", "Auth", 1);
    Answer({200, R"({"error": {"error": "BadKey"}})"});
    YouTubeConnectorService service("client", "");
    EXPECT_FALSE(Verify(service, "the-secret-key")->success);
    // An error without a message is logged with "Without a description.", one without a code as
    // "UnknownError". The key being verified never reaches the log.
    EXPECT_TRUE(log.Contains("API Error: BadKey: Without a description."));
    EXPECT_FALSE(log.Contains("the-secret-key"));

    Answer({200, R"({"error": {"message": "Try later"}})"});
    EXPECT_FALSE(Verify(service, "the-secret-key")->success);
    EXPECT_TRUE(log.Contains("API Error: UnknownError: Try later"));

    VellmaraTest::ErrorRecorder errors;
    // An error that is plain text instead of a structure does not fail the verification. Verifying
    // an empty key is reported to the error recorder.
    Answer({200, R"({"error": "just text", "user_info": {"id": 3, "display_name": "c"}})"});
    EXPECT_TRUE(Verify(service, "")->success);
    EXPECT_TRUE(errors.Contains("Expected the service to have a valid userAccessKey."));
}

// The web service's words reach the log on one line of bounded length.
TEST_F(ConnectorServiceTest, ApiErrorsCannotForgeLogLinesOrFillTheLog)
{
    VellmaraTest::LogCapture log("auth_log.txt", "Auth", 1);
    // The error code carries a CR LF and the message holds 5000 characters plus an escape
    // sequence. The log must show the code joined onto one line, no escape character, and a
    // message cut below 1000 characters.
    Answer({200, R"({"error": {"error": "Bad\r\nAuth: forged", "message": ")" + std::string(5000, 'm') + "\\u001b[31m\"}}"});
    YouTubeConnectorService service("client", "");
    EXPECT_FALSE(Verify(service, "key")->success);
    const std::string contents = log.Contents();
    EXPECT_NE(contents.find("API Error: BadAuth: forged: mmm"), std::string::npos) << contents;
    EXPECT_EQ(contents.find("\nAuth: forged"), std::string::npos);
    EXPECT_EQ(contents.find('\x1b'), std::string::npos);
    EXPECT_EQ(contents.find(std::string(1000, 'm')), std::string::npos);
}

TEST_F(ConnectorServiceTest, ANewKeyFromTheReplyIsKeptInThePrivateKeyFile)
{
    // The trailing space and newline in the key file are trimmed on load, giving "old-key".
    VellmaraTest::WriteWholeFile("twitch_key", "old-key \n");
    TwitchConnectorService service("client", "twitch_key");
    EXPECT_EQ(service.GetUserAccessKey(), "old-key");

    Answer({200, R"({"access_key": "fresh-key", "user_info": {"id": "9", "display_name": "d"}})"});
    EXPECT_TRUE(Verify(service, service.GetUserAccessKey())->success);
    EXPECT_EQ(service.GetUserAccessKey(), "fresh-key");
    EXPECT_EQ(LoadFileContents("twitch_key", false), "fresh-key");
    // The new key is written readable and writable by its owner only.
    struct stat status {};
    ASSERT_EQ(::stat("twitch_key", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // A new service reading the same file picks up the key from the reply.
    EXPECT_EQ(TwitchConnectorService("client", "twitch_key").GetUserAccessKey(), "fresh-key");
}

TEST_F(ConnectorServiceTest, AServiceGoneBeforeItsAnswerCallsNobody)
{
    Answer({200, R"({"user_info": {"id": "9", "display_name": "d"}})"});
    bool called = false;
    {
        // The service is destroyed at the end of this scope, before the reply is pumped, so its
        // answer has no one left to call.
        PatreonConnectorService service("key", "");
        service.GameServerVerifyUserAccessKey("k", [&](const AuthenticationResult&) { called = true; });
    }
    NetTest::PumpFor(50);
    EXPECT_FALSE(called);
}

TEST_F(ConnectorServiceTest, TheSignInAddressNamesGameVersionAndRedirect)
{
    GetServiceSettings().webServiceAddress = "https://example.test/";
    const std::string address = TwitchConnectorService("id", "").GetAuthorizationUrl();
    const std::string expected = "https://example.test/auth/twitch?game=vellmara&game_version=0.1.0&redirect_uri=http://127.0.0.1:45045&state=";
    EXPECT_EQ(address.substr(0, expected.size()), expected);
    // Only the length of the state value is checked, 32 characters, since the value itself is not
    // fixed.
    EXPECT_EQ(address.size(), expected.size() + 32);
    EXPECT_EQ(YouTubeConnectorService("id", "").GetServiceName(), "YouTube");
}
