// The limits on log lines that network peers cause: a few per address, a
// budget for all peers that wins over them, minutes that start with the
// first line, and the line on what was left out. The clock is the test's.
#include "grellwick/network/gw_peer_log_limiter.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

using Grellwick::Network::PeerLogLimiter;

namespace {

using namespace std::chrono_literals;

class PeerLogLimiterTest : public testing::Test {
protected:
    std::string Log() const { return mLog.Contents(); }

    VellmaraTest::LogCapture mLog{"peer_log_limiter_test.txt", "gwInternal"};
    std::chrono::steady_clock::time_point mNow{std::chrono::hours(1)};
    PeerLogLimiter mLimiter{[this] { return mNow; }};
};

// One line asked for: after `wait`, from `address`.
struct Line {
    std::chrono::seconds wait;
    std::string address;
};

std::vector<Line> FromOneAddress(int count, const std::string& address)
{
    return std::vector<Line>(static_cast<size_t>(count), Line{0s, address});
}

std::vector<Line> FromManyAddresses(int count)
{
    std::vector<Line> lines;
    for (int host = 1; host <= count; ++host) {
        lines.push_back({0s, "10.0.0." + std::to_string(host)});
    }
    return lines;
}

std::vector<Line> Joined(std::vector<Line> first, const std::vector<Line>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace

TEST_F(PeerLogLimiterTest, LinesAreAdmittedPerAddressAndWithinTheBudget)
{
    static_assert(PeerLogLimiter::kLinesPerAddress == 3 && PeerLogLimiter::kLinesPerMinute == 8,
                  "the expectations below are written for these limits");
    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::string admitted; // '+' written, '-' left out
    };
    const Case cases[] = {
        {"a few from one address, then counted", FromOneAddress(6, "10.0.0.1"), "+++---"},
        {"the budget wins over the addresses' allowances", FromManyAddresses(12), "++++++++----"},
        {"one loud address leaves room for the others",
         Joined(FromOneAddress(5, "10.0.0.1"), {{0s, "10.0.0.2"}, {0s, "10.0.0.1"}}), "+++--+-"},
        {"an unknown address is one more address", Joined(FromOneAddress(4, ""), {{0s, "10.0.0.1"}}), "+++-+"},
        {"a new minute gives the allowance again",
         Joined(FromOneAddress(4, "10.0.0.1"), {{60s, "10.0.0.1"}, {0s, "10.0.0.1"}}), "+++-++"},
        {"the minute starts with the first line, not at a fixed time",
         {{0s, "10.0.0.1"}, {59s, "10.0.0.1"}, {0s, "10.0.0.1"}, {0s, "10.0.0.1"}, {1s, "10.0.0.1"}}, "+++-+"},
        {"a spent budget comes back after a minute of silence",
         Joined(FromManyAddresses(10), {{120s, "10.0.0.9"}}), "++++++++--+"},
    };
    for (const Case& test : cases) {
        mLimiter = PeerLogLimiter([this] { return mNow; });
        std::string admitted;
        for (const Line& line : test.lines) {
            mNow += line.wait;
            admitted += mLimiter.Admit(line.address) ? '+' : '-';
        }
        EXPECT_EQ(admitted, test.admitted) << test.name;
    }
}

// At most the budget is admitted however many addresses a peer has, and the
// table of addresses stays bounded: thousands of new ones change nothing.
TEST_F(PeerLogLimiterTest, AFloodFromThousandsOfAddressesIsCountedNotWritten)
{
    uint32 admitted = 0;
    for (int host = 0; host < 5000; ++host) {
        admitted += mLimiter.Admit("10.1." + std::to_string(host / 256) + "." + std::to_string(host % 256)) ? 1 : 0;
    }
    EXPECT_EQ(admitted, PeerLogLimiter::kLinesPerMinute);
    EXPECT_EQ(mLimiter.GetLeftOut(), 5000 - PeerLogLimiter::kLinesPerMinute);
}

// When the minute is over, one line says how many were left out and whose
// were the most; a minute with nothing left out writes nothing.
TEST_F(PeerLogLimiterTest, TheLeftOutLinesAreCountedInOneLineWhenTheMinuteEnds)
{
    for (int line = 0; line < 7; ++line) {
        mLimiter.Admit("10.0.0.7");
    }
    mLimiter.Admit("10.0.0.8");
    mNow += 59s;
    mLimiter.Update();
    EXPECT_EQ(Log().find("left out"), std::string::npos);
    mNow += 1s;
    mLimiter.Update();
    mLimiter.Update();
    const std::string log = Log();
    EXPECT_EQ(log.find("left out"), log.rfind("left out")) << "one line only: " << log;
    EXPECT_NE(log.find("4 log lines caused by network peers were left out in the last minute, 4 of them from 10.0.0.7."),
              std::string::npos)
        << log;
    EXPECT_EQ(mLimiter.GetLeftOut(), 0u);

    mLimiter.Admit("10.0.0.7");
    mNow += 61s;
    mLimiter.Update();
    const std::string later = Log();
    EXPECT_EQ(later.find("left out"), later.rfind("left out")) << later;
}

// A line the logger would hide is let through and spends nothing.
TEST_F(PeerLogLimiterTest, HiddenLinesSpendNoAllowance)
{
    Grellwick::Core::Logger::Instance().SetChannelLevel("PeerLimiterTest", 2);
    for (int line = 0; line < 20; ++line) {
        EXPECT_TRUE(mLimiter.Admit("10.0.0.1", "PeerLimiterTest", 3));
    }
    EXPECT_EQ(mLimiter.GetLeftOut(), 0u);
    std::string admitted;
    for (int line = 0; line < 4; ++line) {
        admitted += mLimiter.Admit("10.0.0.1", "PeerLimiterTest", 2) ? '+' : '-';
    }
    EXPECT_EQ(admitted, "+++-");
}
