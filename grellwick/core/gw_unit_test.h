#pragma once
// Self-checks carried inside the executable. A check derives from
// TestCaseInterface and is instantiated once as a static object; constructing
// it registers it, so "--test" finds every check of every linked engine file.
// A run prints one line per check and a summary to standard output and to the
// report file.

#include "grellwick/core/gw_defines.h"

#include <cstdarg>
#include <string>

namespace Grellwick::Core::UnitTest {

class TestCaseInterface : public Noncopyable {
public:
    // Appends the check to the process-wide registry.
    explicit TestCaseInterface(const std::string& name);
    // Removes every registry entry of this check.
    virtual ~TestCaseInterface() = 0;

    // The check's body; false fails the check even without a failed expectation.
    virtual bool Run() = 0;
    virtual void OnTestFinished(bool passed);

    // Each counts one expectation and, when it fails, records the formatted
    // message with the value and the expected value.
    bool ExpectEqualStrings(const std::string& value, const std::string& expected, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    bool ExpectEqualIntegers(int64 value, int64 expected, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // Passes when the values are at most 1e-5 apart.
    bool ExpectNear(double value, double expected, const char* format, ...) __attribute__((format(printf, 4, 5)));

    const std::string& GetName() const { return mName; }
    uint32 GetCheckCount() const { return mChecks; }
    uint32 GetFailureCount() const { return mFailures; }

    // Resets the counters, runs the check unless it is disabled and prints its
    // result; true when it passed (a disabled check passes).
    bool RunAndReport();

protected:
    // Named in failure lines; reset to "Test" before each run.
    std::string mCheckLabel = "Test";
    // A disabled check is listed but not run.
    bool mEnabled = true;
    // A weak check that passes is listed as "--weak--".
    bool mWeak = false;

private:
    void RecordFailure(const char* format, va_list arguments);
    void RecordValues(const std::string& value, const std::string& expected);

    std::string mName;
    std::string mFailureText;
    uint32 mChecks = 0;
    uint32 mFailures = 0;
    bool mPassing = true;
};

// Truncates the report file, prints the header, runs every registered check in
// registration order and prints the summary; true when all passed (also when
// none is registered). An empty report file name prints nothing at all.
bool RunAllTests(const std::string& header, const std::string& reportFile);
// The same for the checks whose name contains the filter (all when it is
// empty); the others are neither run, printed nor counted.
bool RunTestsNamed(const std::string& header, const std::string& nameFilter, const std::string& reportFile);

// Prints one line to standard output and appends it to the current report
// file; prints nothing when no report file is set or it cannot be opened.
void PrintTestMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Grellwick::Core::UnitTest
