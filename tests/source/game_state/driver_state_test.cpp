// The driver table: numbering, seats, bounds and log texts.
#include "source/game_state/driver_state.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace Vellmara::GameState;

namespace {

// The table is process-wide: every test leaves it as it found it.
class DriverTable : public testing::Test {
protected:
    // Clearing both the driver info and the racecar before and after each test keeps entries set
    // by one test out of the next.
    void SetUp() override { ClearTable(); }
    void TearDown() override { ClearTable(); }

    static void ClearTable()
    {
        for (DriverState& driver : GetDriverTable()) {
            driver.ClearDriverInfo();
            driver.ClearRacecar();
        }
    }
};

} // namespace

TEST_F(DriverTable, EntriesAreNumberedOnceAndStartFree)
{
    // Each entry carries its own table index, and GetDriver returns a reference into the table
    // itself, not a copy.
    for (DriverIndex index = 0; index < kNumberOfDrivers; ++index) {
        const DriverState& driver = GetDriver(index);
        EXPECT_EQ(&driver, &GetDriverTable()[index]);
        EXPECT_EQ(driver.GetDriverIndex(), index);
        EXPECT_FALSE(driver.IsEntered());
        EXPECT_FALSE(driver.IsInRacecar());
        EXPECT_EQ(driver.GetRacecarIndex(), kInvalidRacecarIndex);
    }
    EXPECT_EQ(GetDriverTable()[0].GetDriverIndex(), 0);

    // A driver made outside the table has the invalid driver and racecar indices and is not
    // privileged.
    const DriverState fresh;
    EXPECT_EQ(fresh.GetDriverIndex(), kInvalidDriverIndex);
    EXPECT_EQ(fresh.GetRacecarIndex(), kInvalidRacecarIndex);
    EXPECT_FALSE(fresh.IsPrivileged());
}

TEST_F(DriverTable, EnteredNeedsBothLicenseAndName)
{
    struct Case {
        const char* license;
        const char* name;
        bool entered;
    };
    // Only a driver with both a non-empty license and a non-empty name counts as entered.
    const Case cases[] = {{"", "", false}, {"twitch:1", "", false}, {"", "Blue", false}, {"twitch:1", "Blue", true}};
    DriverState& driver = GetMutableDriver(0);
    for (const Case& test : cases) {
        driver.SetDriverInfo(DriverInfo{test.license, test.name, 1});
        EXPECT_EQ(driver.IsEntered(), test.entered) << "'" << test.license << "' '" << test.name << "'";
    }
    EXPECT_EQ(driver.GetDriverLicense(), "twitch:1");
    // The info's third field was 1 in the last case, which makes the driver privileged; clearing
    // the info removes this again.
    EXPECT_TRUE(driver.IsPrivileged());

    DriverInfo copy{"key", "Red", 0};
    // Setting the same info twice is accepted and keeps its name.
    driver.SetDriverInfo(copy);
    driver.SetDriverInfo(copy);
    EXPECT_EQ(driver.GetDriverName(), "Red");
    driver.ClearDriverInfo();
    EXPECT_FALSE(driver.IsEntered());
    EXPECT_TRUE(driver.GetDriverLicense().empty());
    EXPECT_FALSE(driver.IsPrivileged());
}

TEST_F(DriverTable, SeatFollowsTheRacecarIndex)
{
    DriverState& driver = GetMutableDriver(0);
    driver.SetRacecar(RacecarIndex(0));
    EXPECT_TRUE(driver.IsInRacecar());
    EXPECT_EQ(driver.GetRacecarIndex(), RacecarIndex(0));
    // An index past the racecar table counts as not in a racecar.
    driver.SetRacecar(RacecarIndex(kNumberOfRacecars)); // past the table
    EXPECT_FALSE(driver.IsInRacecar());
    driver.SetRacecar(RacecarIndex(0));
    driver.ClearRacecar();
    EXPECT_FALSE(driver.IsInRacecar());
    EXPECT_EQ(driver.GetRacecarIndex(), kInvalidRacecarIndex);
}

TEST_F(DriverTable, AnIndexOutsideTheTableIsReportedAndTouchesNoEntry)
{
    GetMutableDriver(0).SetDriverInfo(DriverInfo{"key", "Blue", 0});
    // The cases cover the first index past the table, a larger one and the invalid index. Each
    // must record exactly one error naming that index.
    for (const DriverIndex index : {kNumberOfDrivers, DriverIndex(200), kInvalidDriverIndex}) {
        VellmaraTest::ErrorRecorder errors;
        DriverState& standIn = GetMutableDriver(index);
        EXPECT_EQ(errors.Count(), 1u);
        EXPECT_TRUE(errors.Contains("Error: Invalid driverIndex(" + std::to_string(index) + ")."));
        EXPECT_NE(&standIn, &GetDriverTable()[0]);
        // A change made through the stand-in is not kept for the next caller.
        standIn.SetDriverInfo(DriverInfo{"intruder", "Mallory", 1});
        standIn.SetRacecar(RacecarIndex(0));
        const DriverState& again = GetDriver(index);
        EXPECT_FALSE(again.IsEntered());
        EXPECT_FALSE(again.IsInRacecar());
    }
    // Entry 0 keeps the info set before the loop, whatever was written through the returned
    // entries.
    EXPECT_EQ(GetDriver(0).GetDriverName(), "Blue");
}

TEST_F(DriverTable, LogTexts)
{
    GetMutableDriver(0).SetDriverInfo(DriverInfo{"key", "Blue", 0});
    EXPECT_EQ(ToString(GetDriver(0)), "Driver(0, \"Blue\")");
    EXPECT_EQ(DriverToString(0), "Driver(0, \"Blue\")");
    VellmaraTest::ErrorRecorder errors;
    // Unlike GetMutableDriver, asking for the text of the invalid index returns "InvalidDriver"
    // and records no error.
    EXPECT_EQ(DriverToString(kInvalidDriverIndex), "InvalidDriver");
    EXPECT_TRUE(errors.Empty());
}
