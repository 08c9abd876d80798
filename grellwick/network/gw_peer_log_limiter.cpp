/*
 * Decides, minute by minute, which peer-caused log lines are written. Admit first ends an expired
 * minute, then counts the line against the shared budget and its address's entry in the table.
 * EndMinute writes the summary and clears all counts, so every address starts fresh.
 */
#include "grellwick/network/gw_peer_log_limiter.h"

#include "grellwick/core/gw_logger.h"

#include <algorithm>

namespace Grellwick::Network {

PeerLogLimiter::PeerLogLimiter(Clock clock) : mClock(std::move(clock)) {}

bool PeerLogLimiter::Admit(const std::string& address)
{
    // Ending an expired minute first makes this line the first of a new minute.
    Update();
    if (!mMinuteStarted) {
        mMinuteStarted = true;
        mMinuteStart = mClock();
    }
    AddressCount* count = Find(address);
    // The shared budget is checked before remembering, so an over-budget line from a new address
    // is counted only in mLeftOut and takes no place in the table.
    if (mWritten >= kLinesPerMinute) {
        return LeaveOut(count);
    }
    if (count == nullptr) {
        count = Remember(address);
    }
    // Example: a fourth line from one address in a minute finds written == 3 and is left out.
    if (count == nullptr || count->written >= kLinesPerAddress) {
        return LeaveOut(count);
    }
    ++count->written;
    ++mWritten;
    return true;
}

bool PeerLogLimiter::Admit(const std::string& address, const std::string& channel, int level)
{
    // A level above the channel's level returns true without touching any count.
    if (level > Core::Logger::Instance().GetChannelLevel(channel)) {
        return true;
    }
    return Admit(address);
}

void PeerLogLimiter::Update()
{
    if (mMinuteStarted && mClock() - mMinuteStart >= kMinute) {
        EndMinute();
    }
}

PeerLogLimiter::AddressCount* PeerLogLimiter::Find(const std::string& address)
{
    const auto found = std::find_if(mAddresses.begin(), mAddresses.end(),
                                    [&](const AddressCount& count) { return count.address == address; });
    return found != mAddresses.end() ? &*found : nullptr;
}

PeerLogLimiter::AddressCount* PeerLogLimiter::Remember(const std::string& address)
{
    if (mAddresses.size() >= kRememberedAddresses) {
        return nullptr;
    }
    mAddresses.push_back(AddressCount{address});
    return &mAddresses.back();
}

bool PeerLogLimiter::LeaveOut(AddressCount* count)
{
    ++mLeftOut;
    if (count != nullptr) {
        ++count->leftOut;
    }
    return false;
}

void PeerLogLimiter::EndMinute()
{
    if (mLeftOut > 0) {
        // On a tie, max_element returns the first largest, so the earliest remembered address is
        // named.
        const auto loudest = std::max_element(mAddresses.begin(), mAddresses.end(),
                                              [](const AddressCount& first, const AddressCount& second) {
                                                  return first.leftOut < second.leftOut;
                                              });
        // When the only lines left out came from unremembered addresses, every entry has leftOut 0
        // and the shorter line is written.
        if (loudest != mAddresses.end() && loudest->leftOut > 0) {
            const std::string address = loudest->address.empty() ? "an unknown address" : loudest->address;
            Core::LogInternal(2, "gwNetwork Warning: %u log lines caused by network peers were left out in the last minute, %u of them from %s.\n",
                              mLeftOut, loudest->leftOut, address.c_str());
        }
        else {
            Core::LogInternal(2, "gwNetwork Warning: %u log lines caused by network peers were left out in the last minute.\n", mLeftOut);
        }
    }
    mMinuteStarted = false;
    mWritten = 0;
    mLeftOut = 0;
    mAddresses.clear();
}

PeerLogLimiter& ThePeerLogLimiter()
{
    // Built on first use with the default steady clock.
    static PeerLogLimiter limiter;
    return limiter;
}

bool AdmitPeerLine(const std::string& address, const std::string& channel, int level)
{
    return ThePeerLogLimiter().Admit(address, channel, level);
}

} // namespace Grellwick::Network
