#include "source/game_state/driver_state.h"

#include "grellwick/core/gw_error.h"

namespace Vellmara::GameState {

void DriverState::SetDriverInfo(const DriverInfo& driverInfo)
{
    if (&driverInfo != &mDriverInfo) {
        mDriverInfo = driverInfo;
    }
}

std::array<DriverState, kNumberOfDrivers>& GetDriverTable()
{
    static std::array<DriverState, kNumberOfDrivers> table;
    // A function-local static initialiser runs only once, even with several threads, so the
    // numbering happens on the first call only.
    static const bool numbered = [] {
        for (DriverIndex index = 0; index < kNumberOfDrivers; ++index) {
            table[index].mDriverIndex = index;
        }
        return true;
    }();
    (void)numbered;
    return table;
}

DriverState& StandInDriver()
{
    static DriverState standIn;
    // Emptied on every call so that nothing a previous caller wrote survives; its index stays
    // kInvalidDriverIndex.
    standIn.ClearDriverInfo();
    standIn.ClearRacecar();
    return standIn;
}

DriverState& GetMutableDriver(DriverIndex driverIndex)
{
    if (!IsValidDriverIndex(driverIndex)) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "Error: Invalid driverIndex(%d).", driverIndex);
        return StandInDriver();
    }
    return GetDriverTable()[driverIndex];
}

const DriverState& GetDriver(DriverIndex driverIndex) { return GetMutableDriver(driverIndex); }

std::string ToString(const DriverState& driver)
{
    return "Driver(" + std::to_string(driver.GetDriverIndex()) + ", \"" + driver.GetDriverName() + "\")";
}

std::string DriverToString(DriverIndex driverIndex)
{
    // Checked here, so an invalid index is printed without an error report.
    return IsValidDriverIndex(driverIndex) ? ToString(GetDriver(driverIndex)) : "InvalidDriver";
}

} // namespace Vellmara::GameState
