// Error reports, the logger's entries and outputs, and the text helpers.
#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/core/gw_string.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Grellwick::Core;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::ReadWholeFile;

namespace {

// Opens a fresh log file for one test and closes it afterwards.
class LogFileTest : public testing::Test {
protected:
    // Any log file left open by an earlier test is closed first, since the logger is one shared
    // instance.
    void SetUp() override
    {
        Logger::Instance().CloseLogFile();
        Logger::Instance().OpenLogFile(mPath);
    }
    void TearDown() override { Logger::Instance().CloseLogFile(); }
    // Saving first moves entries still held by the logger to disk before the file is read.
    std::string Contents() const
    {
        Logger::Instance().SaveLogFile();
        return ReadWholeFile(mPath);
    }

    std::string mPath = "log_test.txt";
};

} // namespace

TEST_F(LogFileTest, ErrorReportIsLoggedAsABlockAndSavedBeforeHandlersRun)
{
    // The handler reads the log file itself, so seen shows what was on disk at the moment handlers
    // ran.
    struct DiskChecker : Error::ErrorHandlerInterface {
        std::string path;
        std::string seen;
        void OnErrorFired(const std::string&) override { seen = ReadWholeFile(path); }
    } checker;
    checker.path = mPath;
    Error::AddErrorHandler(&checker);
    Error::TriggerErrorUnknownFile("x %d", 3);
    Error::RemoveErrorHandler(&checker);

    EXPECT_NE(checker.seen.find("ERROR: \n\n----- Error Condition Triggered -----\n"
                                "FILE: unknown file[0]\n"
                                "MESSAGE: x 3\n"
                                "----- Error Condition Triggered -----\n"),
              std::string::npos)
        << checker.seen;
    // The text on disk holds no escape byte, so color codes do not reach the log file.
    EXPECT_EQ(checker.seen.find('\033'), std::string::npos);
    EXPECT_EQ(Error::GetLastErrorFile(), "unknown file");
    EXPECT_EQ(Error::GetLastErrorLine(), 0);
}

TEST_F(LogFileTest, ThrowOnErrorThrowsAndLogsNothing)
{
    ErrorRecorder recorder;
    // While throwing is on, TriggerError throws with the formatted message, calls no handler and
    // logs nothing, but it still records the file and line of the last error.
    Error::EnableThrowOnError();
    try {
        Error::TriggerError("shader.cpp", 42, "gwError: %s", "broken");
        ADD_FAILURE() << "no exception";
    }
    catch (const Grellwick::gwImplementation::ExceptionalErrorHandler::ErroredException& exception) {
        EXPECT_STREQ(exception.what(), "gwError: broken");
    }
    // Throwing is turned off again right after the call, so errors later in the process go to
    // handlers as usual.
    Error::DisableThrowOnError();
    EXPECT_TRUE(recorder.Empty());
    EXPECT_EQ(Contents().find("broken"), std::string::npos);
    EXPECT_EQ(Error::GetLastErrorFile(), "shader.cpp");
    EXPECT_EQ(Error::GetLastErrorLine(), 42);
}

TEST(ErrorHandlers, AreCalledInOrderAndRemovedEveryTime)
{
    struct Counter : Error::ErrorHandlerInterface {
        std::vector<std::string>* order;
        std::string name;
        void OnErrorFired(const std::string&) override { order->push_back(name); }
    };
    std::vector<std::string> order;
    Counter first, second;
    first.order = second.order = &order;
    first.name = "first";
    second.name = "second";
    Error::AddErrorHandler(&first);
    Error::AddErrorHandler(&second);
    // Adding the same handler twice makes it run twice, in the order it was added.
    Error::AddErrorHandler(&first);
    Error::TriggerErrorUnknownFile("one");
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "first"}));

    order.clear();
    // One removal drops every registration of that handler.
    Error::RemoveErrorHandler(&first);
    Error::TriggerErrorUnknownFile("two");
    EXPECT_EQ(order, (std::vector<std::string>{"second"}));
    Error::RemoveErrorHandler(&second);
    Error::RemoveErrorHandler(&second);
}

TEST(ErrorHandlers, LongMessageIsCutNotOverrun)
{
    ErrorRecorder recorder;
    // 10000 characters go in and the recorded message is 4095 long, so the message is cut rather
    // than written past its end.
    const std::string longText(10000, 'y');
    Error::TriggerError(__FILE__, __LINE__, "%s", longText.c_str());
    ASSERT_EQ(recorder.Count(), 1u);
    EXPECT_EQ(recorder.Messages()[0].size(), 4095u);
}

TEST_F(LogFileTest, EntriesFollowChannelLevelsAndFormats)
{
    Logger& logger = Logger::Instance();
    // An entry with no channel is written as bare text, and a newline is added after it.
    logger.BeginEntry();
    logger << "plain";
    logger.EndEntry();

    logger.BeginEntry();
    logger.SetChannel("Network");
    // Level 4 on this channel is not written, while level 3 below is written with the "Network: "
    // prefix.
    logger.SetLevel(4);
    logger << "hidden";
    logger.EndEntry();

    logger.BeginEntry();
    logger.SetChannel("Network");
    logger.SetLevel(3);
    // A float prints with five decimals, a bool as true or false, and a uint8 as a number; the
    // explicit trailing newline is not doubled.
    logger << "Connected " << 0.1f << " " << true << " " << static_cast<uint8>(7) << "\n";
    logger.EndEntry();

    logger.BeginEntry();
    logger << "first ";
    // ContinueEntry leaves the line open, so the next entry's text joins it as "first second".
    logger.ContinueEntry();
    logger.EndEntry();
    logger.BeginEntry();
    logger << "second";
    logger.EndEntry();

    EXPECT_EQ(Contents(), "plain\nNetwork: Connected 0.10000 true 7\nfirst second\n");
}

TEST(Logger, UnknownChannelsAndLevels)
{
    Logger& logger = Logger::Instance();
    // An unknown channel reports level 1, and asking twice gives the same answer.
    EXPECT_EQ(logger.GetChannelLevel("NeverSeenChannel"), 1);
    EXPECT_EQ(logger.GetChannelLevel("NeverSeenChannel"), 1);
    logger.BeginEntry();
    logger.SetChannel("FreshChannel");
    logger.SetLevel(1);
    logger.EndEntry();
    // After an entry on a new channel, that channel's level reads 0 instead of the default 1.
    EXPECT_EQ(logger.GetChannelLevel("FreshChannel"), 0);

    logger.BeginEntry();
    logger.SetChannel("A");
    // Setting a second channel within the same entry throws std::runtime_error.
    EXPECT_THROW(logger.SetChannel("B"), std::runtime_error);
    logger.EndEntry();
}

TEST_F(LogFileTest, SecondOpenKeepsFirstFileAndSaveAppends)
{
    LogInternal(1, "before %d", 1);
    // A second open while a file is already open is ignored, so both entries end up in
    // log_test.txt.
    Logger::Instance().OpenLogFile("other_log.txt");
    Logger::Instance().SaveLogFile();
    LogInternal(1, "after");
    EXPECT_EQ(Contents(), "gwInternal: before 1\ngwInternal: after\n");
}

TEST_F(LogFileTest, OpeningEmptiesTheFileOnlyWhenAskedTo)
{
    LogInternal(1, "first run");
    Logger::Instance().CloseLogFile();
    // Opening with false keeps the existing text and appends to it, while opening with true
    // empties the file first.
    Logger::Instance().OpenLogFile(mPath, false);
    LogInternal(1, "second run");
    EXPECT_EQ(Contents(), "gwInternal: first run\ngwInternal: second run\n");

    Logger::Instance().CloseLogFile();
    Logger::Instance().OpenLogFile(mPath, true);
    LogInternal(1, "third run");
    EXPECT_EQ(Contents(), "gwInternal: third run\n");
}

TEST_F(LogFileTest, ThreadsNeverInterleaveEntries)
{
    // Each thread writes 200 entries of five parts and saves after every 50th, so the parts and
    // saves of the two threads overlap in time.
    auto writer = [](const char* word) {
        for (int index = 0; index < 200; ++index) {
            Logger& logger = Logger::Instance();
            logger.BeginEntry();
            logger.SetChannel("Gameplay");
            logger.SetLevel(3);
            for (int part = 0; part < 5; ++part) {
                logger << word;
            }
            logger.EndEntry();
            if (index % 50 == 0) {
                Logger::Instance().SaveLogFile();
            }
        }
    };
    std::thread a(writer, "a");
    std::thread b(writer, "b");
    a.join();
    b.join();
    std::istringstream lines(Contents());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        // Every line must be five copies of one letter, because a mix of letters would mean two
        // entries interleaved.
        EXPECT_TRUE(line == "Gameplay: aaaaa" || line == "Gameplay: bbbbb") << line;
        ++count;
    }
    // Two threads times 200 entries gives 400 lines, so no entry was lost.
    EXPECT_EQ(count, 400);
}

TEST(StripColorCodes, RemovesEscapesAndTerminatesOnAnUnclosedOne)
{
    // A complete escape sequence is removed, while an unclosed one ends the output at the point
    // where it starts.
    EXPECT_EQ(StripColorCodes("\033[96mhi\033[0m\n"), "hi\n");
    EXPECT_EQ(StripColorCodes("ok\033[9"), "ok");
}

TEST(Strings, ReplaceAll)
{
    // The inserted text is not searched again, so each of the three "a" becomes "aa", giving six.
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
    ErrorRecorder recorder;
    // A search string that never occurs gives the input back with no report, while an empty search
    // string or a replacement equal to it is reported once each.
    EXPECT_EQ(ReplaceAll("abc", "x", "y"), "abc");
    EXPECT_TRUE(recorder.Empty());
    EXPECT_EQ(ReplaceAll("abc", "", "y"), "abc");
    EXPECT_EQ(ReplaceAll("abc", "b", "b"), "abc");
    EXPECT_EQ(recorder.Count(), 2u);
}

TEST(Strings, SeparateString)
{
    // A trailing separator adds no empty piece, but a leading or doubled one does, and empty input
    // gives no pieces.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"1.2.3", {"1", "2", "3"}}, {"a..b", {"a", "", "b"}}, {"a.b.", {"a", "b"}},
        {".a", {"", "a"}},         {"x", {"x"}},              {"", {}},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(SeparateString(input, "."), expected) << input;
    }
    ErrorRecorder recorder;
    // An empty separator gives the whole input as one piece and records one report.
    EXPECT_EQ(SeparateString("abc", ""), std::vector<std::string>{"abc"});
    EXPECT_EQ(recorder.Count(), 1u);
}

TEST(Strings, TrimAndCase)
{
    EXPECT_EQ(TrimWhitespace("\t ab \n"), "ab");
    EXPECT_EQ(TrimWhitespace(" \t"), "");
    EXPECT_EQ(ToLower("AbC-9"), "abc-9");
}

TEST(Strings, TimeToString)
{
    // Below an hour the minutes take one digit at 0 and two digits from one minute on, and from an
    // hour on hours are shown; seconds are cut, not rounded, so 59999 gives 0:59.
    const std::vector<std::tuple<uint32, bool, std::string>> cases = {
        {0, false, "0:00"},        {5000, false, "0:05"},       {65000, false, "01:05"},
        {600000, false, "10:00"},  {59999, false, "0:59"},      {60000, false, "01:00"},
        {3600000, false, "1:00:00"}, {3661001, true, "1:01:01.001"}, {83456, true, "01:23.456"},
        {0, true, "0:00.000"},
    };
    for (const auto& [milliseconds, withMilliseconds, expected] : cases) {
        EXPECT_EQ(TimeToString(milliseconds, withMilliseconds), expected) << milliseconds;
    }
}

TEST(Strings, NumberConversions)
{
    ErrorRecorder recorder;
    // Parsing stops at the first character that does not fit, so "2.5x" gives 2.5, and text with
    // no number gives 0 without a report; only the empty string is reported.
    EXPECT_FLOAT_EQ(FromString<float>("2.5x"), 2.5f);
    EXPECT_EQ(FromString<int64>("abc"), 0);
    EXPECT_EQ(FromString<int32>(" -12"), -12);
    EXPECT_TRUE(recorder.Empty());
    EXPECT_EQ(FromString<int64>(""), 0);
    EXPECT_EQ(recorder.Count(), 1u);
    EXPECT_EQ(ToString(42), "42");
    EXPECT_EQ(ToString(static_cast<uint8>(200)), "200");
}

TEST(Strings, FormatStringSizesItsBuffer)
{
    // 5000 characters plus "!" come back whole, so this formatter does not cut the way the error
    // message does.
    const std::string big(5000, 'z');
    EXPECT_EQ(std::string(FormatString("%s!", big.c_str()).GetText()), big + "!");
    EXPECT_STREQ(FormatString("%d-%s", 7, "x").GetText(), "7-x");
}
