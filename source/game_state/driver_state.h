#pragma once
// Drivers: the people taking part in the competition, held in a process-wide
// table of fixed size. A slot is free until a driver enters the competition
// and a driver sits in at most one racecar at a time. The race session is the
// one that fills slots and seats drivers.

#include "source/core/event_system.h"
#include "source/game_state/racecar_index.h"

#include <array>
#include <string>

namespace Vellmara::GameState {

// An index into the driver table; valid below kNumberOfDrivers.
using DriverIndex = uint8;
inline constexpr DriverIndex kNumberOfDrivers = 1;
inline constexpr DriverIndex kInvalidDriverIndex = Grellwick::InvalidByteValue;

constexpr bool IsValidDriverIndex(DriverIndex index) { return index < kNumberOfDrivers; }

// What a joining driver brings; both texts empty in a free slot.
struct DriverInfo {
    std::string mDriverLicense; // the driver's identity, built by the server from the account
    std::string mDriverName;    // display name
    uint8 mPrivileged = 0;      // set by the server for drivers it flags
};

// Raises no events of its own; it is a broadcaster so that listeners can
// follow a driver.
class DriverState : public Corvanix::Core::EventBroadcaster {
public:
    DriverState() = default;
    ~DriverState() override = default;

    void SetDriverInfo(const DriverInfo& driverInfo);
    // Frees the slot.
    void ClearDriverInfo() { mDriverInfo = DriverInfo(); }
    void SetRacecar(RacecarIndex racecarIndex) { mRacecarIndex = racecarIndex; }
    void ClearRacecar() { mRacecarIndex = kInvalidRacecarIndex; }

    DriverIndex GetDriverIndex() const { return mDriverIndex; }
    RacecarIndex GetRacecarIndex() const { return mRacecarIndex; }
    const std::string& GetDriverLicense() const { return mDriverInfo.mDriverLicense; }
    const std::string& GetDriverName() const { return mDriverInfo.mDriverName; }
    bool IsPrivileged() const { return mDriverInfo.mPrivileged != 0; }
    // The slot is taken: both license and name are set.
    bool IsEntered() const { return !GetDriverLicense().empty() && !GetDriverName().empty(); }
    bool IsInRacecar() const { return IsValidRacecarIndex(mRacecarIndex); }

private:
    friend std::array<DriverState, kNumberOfDrivers>& GetDriverTable();
    friend DriverState& StandInDriver();

    DriverInfo mDriverInfo;
    // The entry's own place in the table, fixed when the table is built.
    DriverIndex mDriverIndex = kInvalidDriverIndex;
    RacecarIndex mRacecarIndex = kInvalidRacecarIndex;
};

// Built on first use; the entries are numbered once, by position.
std::array<DriverState, kNumberOfDrivers>& GetDriverTable();
// An invalid index (it may come from a packet) is reported and answered with
// a fresh stand-in entry outside the table, so that nothing outside the table
// is read or written.
const DriverState& GetDriver(DriverIndex driverIndex);
DriverState& GetMutableDriver(DriverIndex driverIndex);

// Log texts: Driver(0, "Blue"); a driver index alone is written the same way,
// or as InvalidDriver when it names no entry.
std::string ToString(const DriverState& driver);
std::string DriverToString(DriverIndex driverIndex);

} // namespace Vellmara::GameState
