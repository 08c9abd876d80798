#pragma once
// Log lines that outside peers cause (a short packet, an oversized datagram,
// a refused connection, a dropped sender) come as fast as a peer can send,
// and each costs far more bytes of log than the peer sent. So a server
// writes them within limits: the first few from each address in a minute in
// full, the rest only counted; and a budget for all peers together each
// minute, which wins over each address's allowance. When a minute in which
// lines were left out is over, one line says how many.
//
// Callers ask before they write a line on a peer's account, wherever they
// report it (a log entry or TriggerError). Joins, leaves of players and the
// program's own faults do not come here: they are written in full.

#include "grellwick/core/gw_defines.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace Grellwick::Network {

class PeerLogLimiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Lines on one address's account written in full in a minute: enough to
    // see what a misbehaving peer does.
    static constexpr uint32 kLinesPerAddress = 3;
    // Lines on all peers' account written in a minute, whatever their
    // addresses: a host with many addresses cannot multiply the allowance.
    // An error report is a block of six lines, so this bounds the log's
    // growth to about fifty lines a minute.
    static constexpr uint32 kLinesPerMinute = 8;
    // Addresses remembered in a minute. Every address whose line gets in
    // takes one place, so within the budget the table never fills; a line
    // from a new address that finds it full is left out.
    static constexpr size_t kRememberedAddresses = 64;
    static_assert(kLinesPerMinute <= kRememberedAddresses, "every address with a written line must be remembered");
    static constexpr std::chrono::seconds kMinute{60};

    explicit PeerLogLimiter(Clock clock = std::chrono::steady_clock::now);

    // Whether a line on the address's account may be written now; a line
    // left out is counted. The minute starts with the first line after the
    // previous one ended. An empty address stands for a peer whose address
    // is unknown.
    bool Admit(const std::string& address);
    // The same for a line of the channel and level: a line the logger would
    // hide is let through without counting, so hidden lines spend nothing.
    bool Admit(const std::string& address, const std::string& channel, int level);
    // Ends the minute when it is over, writing the line on what was left out
    // (when anything was). Called at every network update.
    void Update();

    // Lines left out in the minute under way.
    uint32 GetLeftOut() const { return mLeftOut; }

private:
    struct AddressCount {
        std::string address;
        uint32 written = 0;
        uint32 leftOut = 0;
    };

    AddressCount* Find(const std::string& address);
    // The address's count, remembered when there is room; null otherwise.
    AddressCount* Remember(const std::string& address);
    bool LeaveOut(AddressCount* count);
    void EndMinute();

    Clock mClock;
    bool mMinuteStarted = false;
    std::chrono::steady_clock::time_point mMinuteStart;
    uint32 mWritten = 0;
    uint32 mLeftOut = 0;
    std::vector<AddressCount> mAddresses;
};

// The process's one limiter, shared by the sockets and the game's network
// code so that their lines spend one budget; UpdateNetwork updates it.
PeerLogLimiter& ThePeerLogLimiter();
// ThePeerLogLimiter().Admit with the channel and level.
bool AdmitPeerLine(const std::string& address, const std::string& channel, int level);

} // namespace Grellwick::Network
