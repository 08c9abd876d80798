// A browser sign-in from start to end: a browser stand-in opens the sign-in
// address at a stand-in for the makers' web site, follows its redirect to the
// connector service's local web server on loopback and reads the result page.
// Answers that do not carry the sign-in's state are refused and keep nothing.
#include "source/core/services/connector_service_interface.h"
#include "source/core/services/service_helpers.h"
#include "source/core/services/service_settings.h"
#include "source/core/services/sign_in_pages.h"

#include "grellwick/net/net_test_support.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <regex>

using namespace Corvanix::Core::Services;

namespace {

const std::string kPageHeader = "HTTP/1.1 200 OK\nContent-Type: text/html\n\n";
const std::string kKeyFile = "twitch_key";

// The value of one query parameter of a request target, as it was sent.
std::string QueryValue(const std::string& target, const std::string& name)
{
    std::smatch found;
    return std::regex_search(target, found, std::regex("[?&]" + name + "=([^&]*)")) ? found[1].str() : std::string();
}

class SignInTest : public testing::Test {
protected:
    SignInTest()
    {
        GetServiceSettings() = ServiceSettings();
        GetServiceSettings().webServiceAddress = mWebSite.Url("/");
        std::filesystem::remove(kKeyFile);
    }
    ~SignInTest() override
    {
        GetServiceSettings() = ServiceSettings();
        std::filesystem::remove(kKeyFile);
    }

    // A Twitch service whose web server listens on a free loopback port.
    std::unique_ptr<ConnectorServiceInterface> StartService()
    {
        const uint16 port = NetTest::FreePort(SOCK_STREAM);
        auto service = std::make_unique<ConnectorServiceInterface>("Twitch", "client-credential",
                                                                   "http://127.0.0.1:" + std::to_string(port), port, kKeyFile);
        EXPECT_TRUE(service->StartSignIn([this](bool signedIn) { mOutcomes.push_back(signedIn); }));
        mPort = port;
        return service;
    }

    // What the web site answers a sign-in with: the redirect address the
    // browser is sent on to, with the sign-in's state handed back.
    void SiteRedirectsWith(const std::string& query)
    {
        std::lock_guard lock(mMutex);
        mRedirectQuery = query;
    }

    // The browser opens the address at the web site and follows its redirect.
    std::string Browse(const std::string& address)
    {
        const Grellwick::Network::HTTP::Response site =
            Grellwick::Network::HTTP::Request(address, Grellwick::Network::HTTP::MethodGet).Send();
        EXPECT_TRUE(site.IsOK());
        const std::string location = site.GetBody();
        const std::string prefix = "http://127.0.0.1:" + std::to_string(mPort);
        EXPECT_EQ(location.rfind(prefix, 0), 0u) << location;
        return OpenLocalPage(location.substr(prefix.size()));
    }

    // A request for the target straight to the local web server.
    std::string OpenLocalPage(const std::string& target)
    {
        NetTest::RawSocket browser(SOCK_STREAM);
        EXPECT_TRUE(browser.ConnectTo(mPort));
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html\r\n\r\n";
        browser.SendAll(std::vector<uint8>(request.begin(), request.end()));
        std::string page;
        EXPECT_TRUE(NetTest::ReadUntilClosed(browser, page));
        return page;
    }

    std::string LastSiteTarget()
    {
        std::lock_guard lock(mMutex);
        return mLastTarget;
    }

    std::mutex mMutex;
    std::string mRedirectQuery;
    std::string mLastTarget;
    NetTest::LoopbackHttpServer mWebSite{[this](const std::string& target) {
        std::lock_guard lock(mMutex);
        mLastTarget = target;
        return NetTest::HttpAnswer{200, QueryValue(target, "redirect_uri") + "/?" + mRedirectQuery + "&state=" +
                                            QueryValue(target, "state")};
    }};
    uint16 mPort = 0;
    std::vector<bool> mOutcomes;
};

} // namespace

TEST_F(SignInTest, ABrowserSignInKeepsTheKeyInThePrivateKeyFile)
{
    VellmaraTest::LogCapture log("sign_in_log.txt", "Auth", 5);
    const std::unique_ptr<ConnectorServiceInterface> service = StartService();
    SiteRedirectsWith("access_key=fresh-secret-key&id=12345&display_name=Ann+Lee&support_amount=501");

    EXPECT_EQ(Browse(service->GetAuthorizationUrl()), kPageHeader + GetSignInSuccessPage());
    const std::string state = QueryValue(LastSiteTarget(), "state");
    EXPECT_TRUE(std::regex_match(state, std::regex("[0-9a-f]{32}"))) << state;
    EXPECT_EQ(LastSiteTarget(), "/auth/twitch?game=vellmara&game_version=0.1.0&redirect_uri=http://127.0.0.1:" +
                                    std::to_string(mPort) + "&state=" + state);
    EXPECT_EQ(mOutcomes, std::vector<bool>{true});
    EXPECT_TRUE(service->IsSignedIn());
    EXPECT_EQ(service->GetSignedInDisplayName(), "Ann Lee");
    EXPECT_EQ(service->GetSignedInUserId(), "12345");
    EXPECT_EQ(service->GetSignedInSupportTier(), 2u);
    EXPECT_EQ(service->GetUserAccessKey(), "fresh-secret-key");
    EXPECT_EQ(LoadFileContents(kKeyFile, false), "fresh-secret-key");
    struct stat status {};
    ASSERT_EQ(::stat(kKeyFile.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_FALSE(log.Contains("fresh-secret-key"));

    // Each sign-in has its own state: the answer to this one, sent again
    // with another key, is refused and changes nothing.
    EXPECT_NE(QueryValue(service->GetAuthorizationUrl(), "state"), state);
    const std::string replay = "/?access_key=planted-key&id=666&state=" + state;
    EXPECT_EQ(OpenLocalPage(replay), kPageHeader + GetSignInRefusedPage());
    EXPECT_EQ(LoadFileContents(kKeyFile, false), "fresh-secret-key");
    EXPECT_EQ(service->GetUserAccessKey(), "fresh-secret-key");
    EXPECT_EQ(mOutcomes, std::vector<bool>{true});
}

TEST_F(SignInTest, AnswersWithoutTheSignInsStateAreRefusedAndKeepNothing)
{
    VellmaraTest::LogCapture log("sign_in_log.txt", "Auth", 2);
    const std::unique_ptr<ConnectorServiceInterface> service = StartService();
    const std::string otherState = QueryValue(TwitchConnectorService("id", "").GetAuthorizationUrl(), "state");
    const std::string state = QueryValue(service->GetAuthorizationUrl(), "state");
    const struct {
        const char* name;
        std::string target;
    } cases[] = {
        {"no state", "/?access_key=planted-key&id=1"},
        {"an empty state", "/?access_key=planted-key&id=1&state="},
        {"another sign-in's state", "/?access_key=planted-key&id=1&state=" + otherState},
        {"the state cut short", "/?access_key=planted-key&id=1&state=" + state.substr(0, 31)},
        {"the state made longer", "/?access_key=planted-key&id=1&state=" + state + "0"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(OpenLocalPage(entry.target), kPageHeader + GetSignInRefusedPage());
    }
    EXPECT_NE(GetSignInRefusedPage().find("Embercrest has refused this sign-in."), std::string::npos);
    EXPECT_TRUE(log.Contains("Refused a sign-in answer for Twitch"));
    EXPECT_TRUE(mOutcomes.empty());
    EXPECT_FALSE(service->IsSignedIn());
    EXPECT_TRUE(service->GetUserAccessKey().empty());
    EXPECT_NE(::access(kKeyFile.c_str(), F_OK), 0);
    EXPECT_FALSE(log.Contains("planted-key"));

    // The genuine answer still gets through afterwards.
    SiteRedirectsWith("access_key=real-key&id=7");
    EXPECT_EQ(Browse(service->GetAuthorizationUrl()), kPageHeader + GetSignInSuccessPage());
    EXPECT_EQ(LoadFileContents(kKeyFile, false), "real-key");
    EXPECT_EQ(mOutcomes, std::vector<bool>{true});
}

TEST_F(SignInTest, AFailedSignInShowsTheFailurePageAndKeepsNothing)
{
    VellmaraTest::LogCapture log("sign_in_log.txt", "Auth", 3);
    const std::unique_ptr<ConnectorServiceInterface> service = StartService();
    const struct {
        const char* name;
        const char* query;
    } cases[] = {
        {"declined", "error=access_denied&error_description=The+user+declined%0A&access_key=k&id=1"},
        {"no key", "id=1&display_name=Ann"},
        {"no user id", "access_key=k"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        SiteRedirectsWith(entry.query);
        EXPECT_EQ(Browse(service->GetAuthorizationUrl()), kPageHeader + GetSignInFailurePage());
    }
    EXPECT_EQ(mOutcomes, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(log.Contains("Failed to authenticate with Twitch:\n\tError: access_denied\n\tDescription: The user declined%0A"));
    EXPECT_FALSE(service->IsSignedIn());
    EXPECT_TRUE(service->GetUserAccessKey().empty());
    EXPECT_NE(::access(kKeyFile.c_str(), F_OK), 0);

    // Other paths are not the redirect: the web server answers 404.
    EXPECT_EQ(OpenLocalPage("/favicon.ico"), "HTTP/1.1 404 NOT FOUND\r\nAccess-Control-Allow-Origin: *\r\n\r\n");
    service->StopSignIn();
    EXPECT_FALSE(service->IsSignInRunning());
}
