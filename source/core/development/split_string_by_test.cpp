/*
 * Checks SplitStringBy against a fixed list of cases. Each case's input is split at its
 * separators, and the number of pieces is compared with the expected list. Each piece, up to the
 * shorter of the two lists, is then compared with the expected piece.
 */
#include "source/core/development/split_string_by_test.h"

#include "source/core/development/developer_terminal.h"

namespace Corvanix::Core::Development {

// These cases require that a run of separators counts as one, that leading and trailing separators
// make no empty pieces, and that an empty or all-separator input gives no pieces at all.
SplitStringByTest::SplitStringByTest()
    : TestCaseInterface("SplitStringByTest"),
      mCases{
          {"hello world", " ", {"hello", "world"}},
          {"hello  world", " ", {"hello", "world"}},
          {" hello world", " ", {"hello", "world"}},
          {"hello world ", " ", {"hello", "world"}},
          {"    hello  world   ", " ", {"hello", "world"}},
          {"hello world where are you", " ", {"hello", "world", "where", "are", "you"}},
          {"", " ", {}},
          {"      ", " ", {}},
      }
{
}

bool SplitStringByTest::Run()
{
    for (; mNextCase < mCases.size(); ++mNextCase) {
        const Case& test = mCases[mNextCase];
        const std::vector<std::string> pieces = SplitStringBy(test.input, test.separators);
        ExpectEqualIntegers(static_cast<int64>(pieces.size()), static_cast<int64>(test.expected.size()),
                            "Expected number of results to match.");
        // Stopping at the shorter list keeps both indexes in range when the counts differ; the
        // count mismatch itself is already reported just above.
        for (size_t index = 0; index < pieces.size() && index < test.expected.size(); ++index) {
            ExpectEqualStrings(pieces[index], test.expected[index],
                               "Expected result[%d] contents to match, results(\"%s\") != expected(\"%s\").",
                               static_cast<int>(index), pieces[index].c_str(), test.expected[index].c_str());
        }
    }
    // The return value does not depend on the cases; any mismatch is left to the Expect calls.
    return true;
}

namespace {

const SplitStringByTest theSplitStringByTest;

} // namespace

} // namespace Corvanix::Core::Development
