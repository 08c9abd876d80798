// The self-check runner: registration, result lines, failure blocks, the
// summary and the report file.
#include "grellwick/core/gw_unit_test.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Grellwick::Core::UnitTest;
using VellmaraTest::ReadWholeFile;

namespace {

// A check whose body is given by the test; registered while it lives.
class ScriptedCheck : public TestCaseInterface {
public:
    // The constructor sets the flags that make the runner print the DISABLED or weak line instead
    // of pass.
    ScriptedCheck(const std::string& name, std::function<bool(ScriptedCheck&)> body, bool enabled = true, bool weak = false)
        : TestCaseInterface(name), mBody(std::move(body))
    {
        mEnabled = enabled;
        mWeak = weak;
    }
    // The runner uses the body's return value, and a false marks the check FAIL even when no
    // expectation failed.
    bool Run() override { return mBody(*this); }
    // Each outcome the runner reports is recorded, so a test can see whether the check finished
    // and how.
    void OnTestFinished(bool passed) override { finished.push_back(passed); }
    // The label names the check in its failure lines; without one those lines read "Test".
    void SetLabel(const std::string& label) { mCheckLabel = label; }

    std::vector<bool> finished;

private:
    std::function<bool(ScriptedCheck&)> mBody;
};

const char* const kReport = "report.txt";

} // namespace

TEST(SelfCheckRunner, NoMatchingCheckGivesHeaderBlankLineAndZeroSummary)
{
    // With no matching check, the report holds only the header, a blank line and the zero summary,
    // and the run counts as passed.
    EXPECT_TRUE(RunTestsNamed("Testing Vellmara v0.1.0", "NoCheckHasThisName", kReport));
    EXPECT_EQ(ReadWholeFile(kReport), "Testing Vellmara v0.1.0\n\nPassed all 0 expectations.\n");
}

TEST(SelfCheckRunner, ReportListsEveryKindOfResultAndCountsFailures)
{
    ScriptedCheck passing("Fixture passing", [](ScriptedCheck& check) {
        check.ExpectEqualIntegers(2, 2, "two");
        return true;
    });
    ScriptedCheck weak("Fixture weak", [](ScriptedCheck& check) { return check.ExpectEqualStrings("a", "a", "same"); },
                       true, true);
    ScriptedCheck disabled("Fixture disabled", [](ScriptedCheck&) { return false; }, false);
    ScriptedCheck twoOfFive("Fixture two of five", [](ScriptedCheck& check) {
        check.ExpectEqualIntegers(1, 1, "one");
        check.ExpectEqualStrings("x", "x", "text");
        check.ExpectNear(0.5, 0.5, "half");
        check.SetLabel("Speed");
        check.ExpectEqualIntegers(-7, 12, "speed %s", "at start");
        check.ExpectEqualStrings("left", "right", "side");
        return true;
    });
    ScriptedCheck returnsFalse("Fixture returns false", [](ScriptedCheck&) { return false; });
    ScriptedCheck notMatching("Other", [](ScriptedCheck& check) {
        check.ExpectEqualIntegers(0, 1, "never run");
        return false;
    });

    // Only checks matched by "Fixture" run, listed in the order they were registered, while
    // "Other" never runs.
    EXPECT_FALSE(RunTestsNamed("Testing", "Fixture", kReport));
    // The numbers in parentheses count expectations within the check, so the fourth and fifth
    // fail; the total 7 is 1+1+5, and the FAIL from returning false adds no failure to it.
    EXPECT_EQ(ReadWholeFile(kReport), "Testing\n"
                                      "[  pass  ] Fixture passing\n"
                                      "[--weak--] Fixture weak\n"
                                      "[DISABLED] Fixture disabled\n"
                                      "[--FAIL--] Fixture two of five\n"
                                      " ---> Failed Speed( 4 ): speed at start\n"
                                      "\t   value: -7\n"
                                      "\texpected: 12\n"
                                      " ---> Failed Speed( 5 ): side\n"
                                      "\t   value: left\n"
                                      "\texpected: right\n"
                                      "\n"
                                      "[--FAIL--] Fixture returns false\n"
                                      "\n"
                                      "\n"
                                      "Failed 2 out of 7 expectations.\n");
    // OnTestFinished is called once, with the outcome, for each check that ran, and never for a
    // disabled or unmatched check.
    EXPECT_EQ(passing.finished, std::vector<bool>{true});
    EXPECT_EQ(twoOfFive.finished, std::vector<bool>{false});
    EXPECT_TRUE(disabled.finished.empty());
    EXPECT_TRUE(notMatching.finished.empty());
    EXPECT_EQ(twoOfFive.GetCheckCount(), 5u);
    EXPECT_EQ(twoOfFive.GetFailureCount(), 2u);
    EXPECT_EQ(returnsFalse.GetFailureCount(), 0u);
}

TEST(SelfCheckRunner, ExpectNearToleranceAndEmptyMessage)
{
    ScriptedCheck near("Fixture near", [](ScriptedCheck& check) {
        // A difference of 1e-6 passes while 1e-4 fails, and both values print as 1.
        EXPECT_TRUE(check.ExpectNear(1.0, 1.000001, "close"));
        EXPECT_FALSE(check.ExpectNear(1.0, 1.0001, "far"));
        const char* noMessage = "";
        // An empty message with a 0 argument prints no "Failed" line, only the value and expected
        // lines.
        EXPECT_FALSE(check.ExpectEqualIntegers(3, 4, noMessage, 0));
        return true;
    });
    EXPECT_FALSE(RunTestsNamed("h", "Fixture near", kReport));
    EXPECT_EQ(ReadWholeFile(kReport), "h\n[--FAIL--] Fixture near\n"
                                      " ---> Failed Test( 2 ): far\n\t   value: 1\n\texpected: 1\n"
                                      "\t   value: 3\n\texpected: 4\n"
                                      "\n\nFailed 2 out of 3 expectations.\n");
}

TEST(SelfCheckRunner, EachRunResetsTheReportAndTheCheck)
{
    int runs = 0;
    ScriptedCheck counting("Fixture counting", [&runs](ScriptedCheck& check) {
        ++runs;
        // On the second run, runs is 2, so the first expectation fails, which proves the counts
        // and the report start fresh each run.
        check.ExpectEqualIntegers(runs, 1, "first run only");
        return true;
    });
    EXPECT_TRUE(RunAllTests("first", kReport));
    EXPECT_NE(ReadWholeFile(kReport).find("[  pass  ] Fixture counting\n"), std::string::npos);

    EXPECT_FALSE(RunAllTests("second", kReport));
    const std::string report = ReadWholeFile(kReport);
    EXPECT_EQ(report.rfind("second\n", 0), 0u) << report;
    EXPECT_EQ(report.find("first\n"), std::string::npos);
    EXPECT_EQ(report.find("[  pass  ]"), std::string::npos);
    EXPECT_NE(report.find(" ---> Failed Test( 1 ): first run only\n\t   value: 2\n\texpected: 1\n"), std::string::npos)
        << report;
}

TEST(SelfCheckRunner, DestroyedCheckIsNoLongerRun)
{
    bool ran = false;
    {
        // Leaving the scope removes the check from the runner, so it never runs and the empty run
        // passes.
        ScriptedCheck gone("Fixture gone", [&ran](ScriptedCheck&) {
            ran = true;
            return false;
        });
    }
    EXPECT_TRUE(RunTestsNamed("h", "Fixture gone", kReport));
    EXPECT_FALSE(ran);
}

TEST(SelfCheckRunner, UnopenableReportPrintsNothingButStillAnswers)
{
    ScriptedCheck failing("Fixture failing", [](ScriptedCheck&) { return false; });
    testing::internal::CaptureStdout();
    // When the report file cannot be opened, nothing is printed, yet the checks still run and the
    // result is still returned; an empty path behaves the same.
    EXPECT_FALSE(RunTestsNamed("h", "Fixture failing", "no_such_folder/report.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(failing.finished, std::vector<bool>{false});

    testing::internal::CaptureStdout();
    EXPECT_FALSE(RunTestsNamed("h", "Fixture failing", ""));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(SelfCheckRunner, StandardOutputRepeatsTheReport)
{
    ScriptedCheck passing("Fixture stdout", [](ScriptedCheck&) { return true; });
    testing::internal::CaptureStdout();
    EXPECT_TRUE(RunTestsNamed("h", "Fixture stdout", kReport));
    // When the report file opens, standard output receives exactly the same text as the file.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ReadWholeFile(kReport));
}
