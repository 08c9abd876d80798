// The framework's self-check of string splitting, run by "--test".
#include "grellwick/core/gw_string.h"
#include "grellwick/core/gw_unit_test.h"

namespace Grellwick::gwImplementation {

namespace {

class SeparateStringCheck : public Core::UnitTest::TestCaseInterface {
public:
    SeparateStringCheck() : TestCaseInterface("SeparateString") {}

    bool Run() override
    {
        ExpectPieces("1.2.3", ".", {"1", "2", "3"});
        ExpectPieces("a..b", ".", {"a", "", "b"});
        ExpectPieces("a.b.", ".", {"a", "b"});
        ExpectPieces("key = value", " = ", {"key", "value"});
        ExpectPieces("", ".", {});
        return true;
    }

private:
    void ExpectPieces(const std::string& text, const std::string& separator, const std::vector<std::string>& expected)
    {
        const std::vector<std::string> pieces = Core::SeparateString(text, separator);
        if (!ExpectEqualIntegers(static_cast<int64>(pieces.size()), static_cast<int64>(expected.size()),
                                 "piece count of \"%s\"", text.c_str())) {
            return;
        }
        for (size_t index = 0; index < pieces.size(); ++index) {
            ExpectEqualStrings(pieces[index], expected[index], "piece %d of \"%s\"", static_cast<int>(index), text.c_str());
        }
    }
};

const SeparateStringCheck theSeparateStringCheck;

} // namespace

} // namespace Grellwick::gwImplementation
