// HTTP requests against a small HTTP server on loopback that each test starts
// itself: answers, errors, the body cap, stalls and asynchronous requests.
#include "net_test_support.h"

#include "grellwick/core/gw_unit_test.h"
#include "grellwick/network/gw_http_request.h"
#include "grellwick/network/implementation/gwi_http_request.h"
#include "support/test_support.h"

#include <gtest/gtest.h>



using namespace Grellwick::Network;
using namespace Grellwick::Network::HTTP;
using namespace NetTest;

namespace {

// Answers by path: "/ok" 200 "hello", "/missing" 404, "/size?n=N" N bytes,
// "/zero" a body with a zero byte inside, "/echo..." the request target as
// the body, "/stall" never answers.
HttpAnswer AnswerByPath(const std::string& target)
{
    // "/stall" sets stall, so the server waits until the client goes away or the server stops and
    // never writes an answer; the status and body given here are never sent.
    if (target == "/stall") {
        return HttpAnswer{0, "", true};
    }
    if (target == "/ok") {
        return HttpAnswer{200, "hello"};
    }
    // rfind at position 0 is a prefix test, and substr(8) skips the eight characters of
    // "/size?n=", so "/size?n=12" answers twelve 'x' bytes; std::stoul throws on a target with no
    // number after the prefix.
    if (target.rfind("/size?n=", 0) == 0) {
        return HttpAnswer{200, std::string(std::stoul(target.substr(8)), 'x')};
    }
    if (target == "/zero") {
        // The explicit length 5 keeps the zero byte and the two bytes after it; built from the
        // bare literal, the string would stop at the zero.
        return HttpAnswer{200, std::string("ab\0cd", 5)};
    }
    // A prefix match, so a target with a query such as "/echo?x=1&a=b%20c" is echoed whole, query
    // included, which is what the parameter test compares.
    if (target.rfind("/echo", 0) == 0) {
        return HttpAnswer{200, target};
    }
    // Every other target, "/missing" among them, gets this 404.
    return HttpAnswer{404, "not here"};
}

class HttpRequestTest : public testing::Test {
protected:
    // Each test constructs its own server, on its own ephemeral port; the fixture's destruction
    // joins every server thread before the next test.
    LoopbackHttpServer mServer{AnswerByPath};
};

constexpr std::chrono::milliseconds ShortConnect{2000};
// The total bound is what ends the stalled requests, so it is kept short to keep those tests
// quick.
constexpr std::chrono::milliseconds ShortTotal{300};

} // namespace

TEST_F(HttpRequestTest, AnswersCarryStatusBodyAndHeaderLines)
{
    struct Case {
        const char* path;
        int32 status;
        const char* body;
    };
    for (const Case& test : {Case{"/ok", 200, "hello"}, Case{"/missing", 404, "not here"}}) {
        SCOPED_TRACE(test.path);
        Request request(mServer.Url(test.path), MethodGet);
        const Response response = request.Send();
        EXPECT_EQ(response.GetStatus(), test.status);
        EXPECT_EQ(response.IsOK(), test.status == 200);
        EXPECT_EQ(response.GetBody(), test.body);
        ASSERT_FALSE(response.GetHeaderLines().empty());
        // rfind at 0 returns 0 only when the first header line begins with the status line, for
        // example "HTTP/1.1 404".
        EXPECT_EQ(response.GetHeaderLines()[0].rfind("HTTP/1.1 " + std::to_string(test.status), 0), 0u);
        // Expects the last stored header line to be non-empty, so the blank line that ends the
        // headers is not kept as a header line.
        EXPECT_FALSE(response.GetHeaderLines().back().empty());
    }

    Request zero(mServer.Url("/zero"), MethodGet);
    const Response response = zero.Send();
    // GetBody stops at the zero byte and gives "ab", while GetBodyBytes holds all five bytes the
    // server sent plus a trailing zero, six in all.
    EXPECT_EQ(response.GetBody(), "ab");
    EXPECT_EQ(response.GetBodyBytes(), (std::vector<uint8>{'a', 'b', 0, 'c', 'd', 0}));
}

TEST_F(HttpRequestTest, SendingAgainGivesAFreshAnswer)
{
    Request request(mServer.Url("/ok"), MethodGet);
    EXPECT_EQ(request.Send().GetBody(), "hello");
    const Response second = request.Send();
    EXPECT_EQ(second.GetBody(), "hello");
    // Six bytes again ("hello" and the trailing zero) show that the second Send starts from an
    // empty body rather than appending to the first answer.
    EXPECT_EQ(second.GetBodyBytes().size(), 6u);
}

TEST_F(HttpRequestTest, ParametersArePercentEncoded)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    // The first case shows parameters opening a query with '?', the second joining an existing
    // query with '&'; in both, the space in "b c" goes out as %20.
    for (const Case& test : {Case{"/echo", "/echo?a=b%20c&d=e"}, Case{"/echo?x=1", "/echo?x=1&a=b%20c&d=e"}}) {
        Request request(mServer.Url(test.path), MethodGet);
        request.AddParameter("a", "b c");
        request.AddParameter("d", "e");
        EXPECT_EQ(request.Send().GetBody(), test.expected);
    }
}

TEST_F(HttpRequestTest, BodyIsCappedAtTwoMebibytes)
{
    Request exact(mServer.Url("/size?n=" + std::to_string(MaximumBodyBytes)), MethodGet);
    const Response whole = exact.Send();
    EXPECT_EQ(whole.GetStatus(), 200);
    // A body of exactly MaximumBodyBytes is delivered whole.
    EXPECT_EQ(whole.GetBody().size(), MaximumBodyBytes);

    Request over(mServer.Url("/size?n=" + std::to_string(MaximumBodyBytes + 1)), MethodGet);
    const Response failed = over.Send();
    // One byte over fails the whole request: status 0, no body bytes (not even the trailing zero)
    // and no header lines.
    EXPECT_EQ(failed.GetStatus(), 0);
    EXPECT_TRUE(failed.GetBodyBytes().empty());
    EXPECT_TRUE(failed.GetHeaderLines().empty());
}

TEST_F(HttpRequestTest, StalledAnswersTimeOut)
{
    Request request(mServer.Url("/stall"), MethodGet);
    // The server never answers "/stall", so only the 300 ms total time-out ends this request.
    request.SetTimeouts(ShortConnect, ShortTotal);
    EXPECT_EQ(request.Send().GetStatus(), 0);

    Request async(mServer.Url("/stall"), MethodGet);
    async.SetTimeouts(ShortConnect, ShortTotal);
    int calls = 0;
    int32 status = -1;
    // The callback runs from UpdateNetwork, which PumpUntil calls; it must also run for a
    // timed-out transfer, with status 0.
    async.SendAsync([&](Response response) {
        ++calls;
        status = response.GetStatus();
    });
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
    EXPECT_EQ(status, 0);
}

TEST_F(HttpRequestTest, AsyncRequestsAnswerOnceEachAndTheUpdaterGoesAway)
{
    using Grellwick::gwImplementation::GlobalRequestUpdater;
    std::vector<std::string> answers;
    {
        // Destroyed at once: the updater owns the transfers now.
        Request ok(mServer.Url("/ok"), MethodGet);
        Request missing(mServer.Url("/missing"), MethodGet);
        ok.SendAsync([&](Response response) {
            answers.push_back(response.GetBody());
            // A callback may start another request; it joins the same updater.
            Request followUp(mServer.Url("/echo"), MethodGet);
            followUp.SendAsync([&](Response next) { answers.push_back(next.GetBody()); });
        });
        missing.SendAsync([&](Response response) { answers.push_back(std::to_string(response.GetStatus())); });
    }
    // The Request objects are gone, but the updater still exists because their transfers are
    // pending.
    EXPECT_TRUE(GlobalRequestUpdater::Exists());
    ASSERT_TRUE(PumpUntil([&] { return answers.size() == 3; }));
    // Sorted because the order in which the three transfers complete is not fixed.
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<std::string>{"/echo", "404", "hello"}));
    // Once the last answer is in, the updater is removed and no network updatable is left
    // registered.
    EXPECT_FALSE(GlobalRequestUpdater::Exists());
    EXPECT_TRUE(Grellwick::gwImplementation::NetworkUpdatables().empty());
}

// A cancelled transfer is never answered and holds the updater no longer,
// even when cancelled from another request's callback; cancelling one that
// was answered, or none, changes nothing.
TEST_F(HttpRequestTest, CancelledRequestsAreNeverAnswered)
{
    using Grellwick::gwImplementation::GlobalRequestUpdater;
    // Records errors reported during the test; none is expected, even from cancelling an answered
    // id, 0 and a just-started transfer.
    VellmaraTest::ErrorRecorder errors;
    std::vector<std::string> answers;
    Request stalled(mServer.Url("/stall"), MethodGet);
    // The id returned by SendAsync is what CancelAsync takes; the two ids are expected to differ.
    const AsyncRequestId stalledId = stalled.SendAsync([&](Response) { answers.push_back("stalled"); });
    Request ok(mServer.Url("/ok"), MethodGet);
    const AsyncRequestId okId = ok.SendAsync([&](Response response) {
        answers.push_back(response.GetBody());
        // Cancelling from inside another transfer's callback; the stalled callback must never run
        // afterwards.
        CancelAsync(stalledId);
    });
    EXPECT_NE(stalledId, okId);
    // Without the cancel the stalled transfer would hold it for its whole time-out.
    ASSERT_TRUE(PumpUntil([&] { return !GlobalRequestUpdater::Exists(); }));
    EXPECT_EQ(answers, std::vector<std::string>{"hello"});

    CancelAsync(okId);
    CancelAsync(0);
    Request again(mServer.Url("/stall"), MethodGet);
    // Cancelled straight after starting, so its callback never runs and the answer count stays at
    // one.
    CancelAsync(again.SendAsync([&](Response) { answers.push_back("again"); }));
    ASSERT_TRUE(PumpUntil([&] { return !GlobalRequestUpdater::Exists(); }));
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_TRUE(errors.Empty()) << testing::PrintToString(errors.Messages());
}

TEST(HttpWriteCallbackTest, AppendsBehindTheZeroAndStopsAtTheCap)
{
    using Grellwick::gwImplementation::AppendToCappedBody;
    std::vector<uint8> body;
    const std::string parts[] = {"abcdef", "xyz"};
    for (const std::string& part : parts) {
        // Each call reports how many bytes it took; under the cap that is every byte offered.
        EXPECT_EQ(AppendToCappedBody(body, reinterpret_cast<const uint8*>(part.data()), part.size()), part.size());
    }
    // A zero byte is kept behind the data, so the body reads as a C string: nine characters plus
    // the zero make a size of 10.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.data())), "abcdefxyz");
    EXPECT_EQ(body.size(), 10u);

    const std::vector<uint8> big(MaximumBodyBytes, 'b');
    // With nine data bytes stored, only MaximumBodyBytes - 9 more fit, so the call takes fewer
    // than it was offered and the body ends at MaximumBodyBytes + 1 bytes, the zero included.
    EXPECT_EQ(AppendToCappedBody(body, big.data(), big.size()), MaximumBodyBytes - 9);
    EXPECT_EQ(body.size(), MaximumBodyBytes + 1);
    EXPECT_EQ(body.back(), 0);
    // A body already at the cap takes nothing and returns 0.
    EXPECT_EQ(AppendToCappedBody(body, big.data(), 1), 0u);
}

TEST(HttpWriteCallbackTest, SelfCheckPasses)
{
    // Runs the library's own "CurlWriteCallbackTest" unit tests, which write their report to
    // test_results.txt; the report is read back to find its pass line and the count of six
    // expectations.
    EXPECT_TRUE(Grellwick::Core::UnitTest::RunTestsNamed("Testing HTTP", "CurlWriteCallbackTest", "test_results.txt"));
    const std::string report = VellmaraTest::ReadWholeFile("test_results.txt");
    EXPECT_NE(report.find("[  pass  ] CurlWriteCallbackTest"), std::string::npos) << report;
    EXPECT_NE(report.find("Passed all 6 expectations."), std::string::npos) << report;
}
