#pragma once
// The built-in self-check of SplitStringBy, run with the other self-checks by
// "--test". One instance registers itself before the program's entry.

#include "grellwick/core/gw_unit_test.h"

#include <string>
#include <vector>

namespace Corvanix::Core::Development {

class SplitStringByTest : public Grellwick::Core::UnitTest::TestCaseInterface {
public:
    SplitStringByTest();

    // Runs the cases not yet run: a second run finds none and checks nothing.
    bool Run() override;

private:
    struct Case {
        std::string input;
        std::string separators;
        std::vector<std::string> expected;
    };

    std::vector<Case> mCases;
    size_t mNextCase = 0;
};

} // namespace Corvanix::Core::Development
