// Range-checked integer narrowing: the reports and the low-bit results.
#include "grellwick/math/gw_ranged_cast.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

using namespace Grellwick::Math;
using VellmaraTest::ErrorRecorder;

namespace {

const std::string kOutside = "gwCastingError: Value is outside the range of the following cast.";
const std::string kNegative = "gwCastingError: Signed value is less than 0 going to unsigned-value.";

// Each cast returns int64 so all cases compare alike. uint64 results are cast to int64 explicitly.
struct CastCase {
    const char* name;
    std::function<int64()> cast;
    int64 expected;
    std::string report; // empty: no report
};

} // namespace

TEST(RangedCastTest, ReportsOutOfRangeValuesAndKeepsTheLowBits)
{
    // Worked: 300 - 256 = 44; 256 wraps to 0; -1 as uint16 is 65535; 200 - 256 = -56; -129 + 256 =
    // 127; 2^32 keeps low bits 0; 0x80000000 is int32's minimum; uint64's maximum keeps all-ones
    // low bits, -1; int64's maximum fits uint64 with no report.
    const CastCase cases[] = {
        {"uint8 of 300", [] { return RangedCastToUint8(300); }, 44, kOutside},
        {"uint8 of 255", [] { return RangedCastToUint8(255); }, 255, ""},
        {"uint8 of 256", [] { return RangedCastToUint8(256); }, 0, kOutside},
        {"uint16 of -1", [] { return RangedCast<uint16>(int32{-1}); }, 65535, kNegative},
        {"uint64 of -2", [] { return static_cast<int64>(RangedCast<uint64>(int64{-2})); }, -2, kNegative},
        {"int8 of 200", [] { return RangedCast<int8>(int32{200}); }, -56, kOutside},
        {"int8 of -129", [] { return RangedCast<int8>(int32{-129}); }, 127, kOutside},
        {"int8 of -128", [] { return RangedCast<int8>(int32{-128}); }, -128, ""},
        {"uint32 of 2^32", [] { return RangedCast<uint32>(int64{4294967296}); }, 0, kOutside},
        {"int32 of 2^31", [] { return RangedCast<int32>(uint32{0x80000000u}); }, std::numeric_limits<int32>::min(), kOutside},
        {"int32 of uint64 max", [] { return RangedCast<int32>(std::numeric_limits<uint64>::max()); }, -1, kOutside},
        {"uint64 of int64 max", [] { return static_cast<int64>(RangedCast<uint64>(std::numeric_limits<int64>::max())); },
         std::numeric_limits<int64>::max(), ""},
        {"int16 of int8 -5", [] { return RangedCast<int16>(int8{-5}); }, -5, ""},
        {"uint8 of char 'A'", [] { return RangedCast<uint8>('A'); }, 65, ""},
    };
    for (const CastCase& test : cases) {
        // A new recorder for each case keeps counts from carrying over.
        ErrorRecorder errors;
        EXPECT_EQ(test.cast(), test.expected) << test.name;
        // An empty report means no message is expected.
        if (test.report.empty()) {
            EXPECT_TRUE(errors.Empty()) << test.name;
        }
        else {
            // ASSERT stops on a wrong count before Messages()[0] is read.
            ASSERT_EQ(errors.Count(), 1u) << test.name;
            EXPECT_EQ(errors.Messages()[0], test.report) << test.name;
        }
    }
}
