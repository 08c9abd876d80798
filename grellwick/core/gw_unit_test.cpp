/*
 * Runs the self-checks that register themselves in a shared list as they are constructed.
 * RunTestsNamed walks that list and calls RunAndReport on each check whose name matches the
 * filter. RunAndReport resets the check's counters, calls its Run, and prints one result line.
 * During Run, the Expect methods count each expectation and append failure text that RunAndReport
 * prints if the check fails. Every printed line goes through PrintTestMessage, which prints only
 * while a report file name is set, so RunTestsNamed must set the name before it prints anything.
 */
#include "grellwick/core/gw_unit_test.h"

#include "grellwick/core/gw_string.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <vector>

namespace Grellwick::Core::UnitTest {

namespace {

constexpr double kNearTolerance = 1e-5;

// Created on first use, so checks constructed by static initialisers in any
// order find it.
std::vector<TestCaseInterface*>& Registry()
{
    // A function-local static is built on first call, so a check constructed during static
    // initialisation of another file never finds the list unbuilt.
    static std::vector<TestCaseInterface*> registry;
    return registry;
}

std::string& ReportFileName()
{
    // RunTestsNamed sets this name and PrintTestMessage reads it; it keeps its value after a run
    // ends.
    static std::string reportFile;
    return reportFile;
}

bool NameMatches(const std::string& name, const std::string& nameFilter)
{
    // This is a substring match, so the filter "String" selects the check named "SeparateString".
    return nameFilter.empty() || name.find(nameFilter) != std::string::npos;
}

} // namespace

// The list stores only the pointer and does not own the check.
TestCaseInterface::TestCaseInterface(const std::string& name) : mName(name) { Registry().push_back(this); }

TestCaseInterface::~TestCaseInterface()
{
    std::vector<TestCaseInterface*>& registry = Registry();
    // The erase-remove idiom drops every entry of this pointer, not just the first one.
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
}

void TestCaseInterface::OnTestFinished(bool) {}

bool TestCaseInterface::ExpectEqualStrings(const std::string& value, const std::string& expected, const char* format, ...)
{
    // The counter is raised before comparing, so the failure line names this expectation by its
    // 1-based number.
    ++mChecks;
    if (value == expected) {
        return true;
    }
    va_list arguments;
    va_start(arguments, format);
    // The variable arguments are handed on as a va_list, and va_end must follow once RecordFailure
    // has used them.
    RecordFailure(format, arguments);
    va_end(arguments);
    RecordValues(value, expected);
    return false;
}

bool TestCaseInterface::ExpectEqualIntegers(int64 value, int64 expected, const char* format, ...)
{
    ++mChecks;
    if (value == expected) {
        return true;
    }
    va_list arguments;
    va_start(arguments, format);
    RecordFailure(format, arguments);
    va_end(arguments);
    RecordValues(std::to_string(value), std::to_string(expected));
    return false;
}

bool TestCaseInterface::ExpectNear(double value, double expected, const char* format, ...)
{
    ++mChecks;
    // NaN on either side makes the difference NaN, and the comparison is then false, so the
    // expectation fails.
    if (std::fabs(value - expected) <= kNearTolerance) {
        return true;
    }
    va_list arguments;
    va_start(arguments, format);
    RecordFailure(format, arguments);
    va_end(arguments);
    // Fixed notation without decimals, so near misses show as equal numbers.
    auto toText = [](double number) {
        std::ostringstream stream;
        // For example, 3.0001 against 3.0 fails, yet both print as "3".
        stream << std::fixed << std::setprecision(0) << number;
        return stream.str();
    };
    RecordValues(toText(value), toText(expected));
    return false;
}

void TestCaseInterface::RecordFailure(const char* format, va_list arguments)
{
    // A null or empty format still counts the failure and fails the check; only the headed line is
    // left out.
    if (format != nullptr && format[0] != '\0') {
        // With the default label, the third expectation failing produces " ---> Failed Test( 3 ):
        // ".
        mFailureText += FormatString(" ---> Failed %s( %d ): ", mCheckLabel.c_str(), static_cast<int>(mChecks)).GetText();
        mFailureText += FormatString(format, arguments).GetText();
        mFailureText += "\n";
    }
    ++mFailures;
    mPassing = false;
}

void TestCaseInterface::RecordValues(const std::string& value, const std::string& expected)
{
    mFailureText += "\t   value: " + value + "\n\texpected: " + expected + "\n";
}

bool TestCaseInterface::RunAndReport()
{
    // Resetting here keeps a second run of the same check from adding to the first run's counts
    // and text.
    mCheckLabel = "Test";
    mFailureText.clear();
    mPassing = true;
    mChecks = 0;
    mFailures = 0;

    // A disabled check returns before Run, so its counters stay at zero in the summary.
    if (!mEnabled) {
        PrintTestMessage("[DISABLED] %s", mName.c_str());
        return true;
    }
    // If Run returns false, mPassing is not consulted, and the check fails even with no failed
    // expectation.
    if (Run() && mPassing) {
        OnTestFinished(true);
        PrintTestMessage("[%s] %s", mWeak ? "--weak--" : "  pass  ", mName.c_str());
        return true;
    }
    OnTestFinished(false);
    PrintTestMessage("[--FAIL--] %s\n%s", mName.c_str(), mFailureText.c_str());
    return false;
}

bool RunTestsNamed(const std::string& header, const std::string& nameFilter, const std::string& reportFile)
{
    // The name must be set before the first PrintTestMessage call below, or the header line is
    // lost.
    ReportFileName() = reportFile;
    if (!reportFile.empty()) {
        // Every run starts a fresh report.
        if (std::FILE* file = std::fopen(reportFile.c_str(), "w")) {
            std::fclose(file);
        }
    }
    PrintTestMessage("%s", header.c_str());

    bool allPassed = true;
    uint32 totalChecks = 0;
    uint32 totalFailures = 0;
    // Indexed, so a check constructed while the run goes on cannot invalidate
    // the walk.
    std::vector<TestCaseInterface*>& registry = Registry();
    for (size_t index = 0; index < registry.size(); ++index) {
        TestCaseInterface* check = registry[index];
        if (!NameMatches(check->GetName(), nameFilter)) {
            continue;
        }
        // RunAndReport is called before the && so that checks after a failure still run.
        allPassed = check->RunAndReport() && allPassed;
        // The counts are read after the run, when RunAndReport has just reset and refilled them.
        totalChecks += check->GetCheckCount();
        totalFailures += check->GetFailureCount();
    }

    if (!allPassed) {
        PrintTestMessage("\nFailed %d out of %d expectations.", static_cast<int>(totalFailures), static_cast<int>(totalChecks));
        return false;
    }
    PrintTestMessage("\nPassed all %d expectations.", static_cast<int>(totalChecks));
    return true;
}

bool RunAllTests(const std::string& header, const std::string& reportFile)
{
    return RunTestsNamed(header, "", reportFile);
}

void PrintTestMessage(const char* format, ...)
{
    const std::string& reportFile = ReportFileName();
    if (reportFile.empty()) {
        return;
    }
    // The file is opened in append mode and closed again for each line; if it cannot be opened,
    // nothing reaches standard output either.
    std::FILE* file = std::fopen(reportFile.c_str(), "a");
    if (file == nullptr) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    // The text is formatted once and written to both outputs.
    const FormatString text(format, arguments);
    va_end(arguments);
    std::fputs(text.GetText(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    std::fputs(text.GetText(), file);
    std::fputs("\n", file);
    std::fclose(file);
}

} // namespace Grellwick::Core::UnitTest
