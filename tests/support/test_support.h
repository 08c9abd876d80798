#pragma once
// Helpers shared by the test programs.

#include "grellwick/core/gw_error.h"
#include "grellwick/math/gw_matrix.h"

#include <type_traits>

#include <string>
#include <vector>

namespace VellmaraTest {

// Records every error report made while it lives. Reports made during a test
// are part of the behaviour under test, so tests assert on them.
class ErrorRecorder : public Grellwick::Core::Error::ErrorHandlerInterface {
public:
    ErrorRecorder();
    ~ErrorRecorder() override;
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;

    void OnErrorFired(const std::string& message) override;

    const std::vector<std::string>& Messages() const { return mMessages; }
    size_t Count() const { return mMessages.size(); }
    bool Empty() const { return mMessages.empty(); }
    // True when any recorded message contains the text.
    bool Contains(const std::string& text) const;
    void Clear() { mMessages.clear(); }

private:
    std::vector<std::string> mMessages;
};

// While it lives, exit tests (EXPECT_EXIT) start their child by running this
// test program afresh with only the current test, instead of forking the
// running process: the child then has none of the state that earlier tests
// left behind, for behaviour that happens once per process or depends on
// process-wide state. The child's verdict is its exit code.
class FreshProcessForExitTests {
public:
    FreshProcessForExitTests();
    ~FreshProcessForExitTests();
    FreshProcessForExitTests(const FreshProcessForExitTests&) = delete;
    FreshProcessForExitTests& operator=(const FreshProcessForExitTests&) = delete;

private:
    std::string mPreviousStyle;
};

// Whole-file helpers for fixtures written and read back by tests.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& contents);

// A matrix that only moves by (x, y, z); float unless asked otherwise, so
// that plain numbers can be given.
template <typename T = float>
Grellwick::Math::TypedMatrix4<T> Translation(std::type_identity_t<T> x, std::type_identity_t<T> y, std::type_identity_t<T> z)
{
    Grellwick::Math::TypedMatrix4<T> matrix;
    matrix[12] = x;
    matrix[13] = y;
    matrix[14] = z;
    return matrix;
}

// A matrix that only scales the three axes, float unless asked otherwise.
template <typename T = float>
Grellwick::Math::TypedMatrix4<T> Scaling(std::type_identity_t<T> x, std::type_identity_t<T> y, std::type_identity_t<T> z)
{
    Grellwick::Math::TypedMatrix4<T> matrix;
    matrix[0] = x;
    matrix[5] = y;
    matrix[10] = z;
    return matrix;
}

// Absolute path of a file in the source tree, for fixtures kept beside the tests.
std::string SourcePath(const std::string& relative);

} // namespace VellmaraTest
