// Fuzz target for the dedicated server's packet handler: the input is a
// sequence of packets from one player, each one byte naming the channel (odd:
// fast), one byte of length and that many bytes. The handler must survive
// every sequence without a fault, a hang or unbounded memory; no socket is
// opened, so what it sends goes nowhere.
//
// A developer key "k" is written to the working folder, so inputs can find
// the road to a driver slot and the packets that need one. Run in an empty
// folder (see scripts/run_fuzzer.sh):
//   ./server_packet_fuzzer -close_fd_mask=1 -max_len=4096 corpus/
#include "source/game_state/race_session_state.h"
#include "source/network/server_packet_handler.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

using namespace Vellmara::Network;

namespace {

constexpr uint8 kConnection = 0;

void Prepare()
{
    std::ofstream("developer_key") << "k";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = (Prepare(), true);
    (void)prepared;
    ServerPacketHandler handler;
    for (const Channel channel : {Channel::Safe, Channel::Fast}) {
        handler.SetCurrentChannel(channel);
        handler.OnClientConnect(kConnection);
    }
    size_t offset = 0;
    while (offset + 2 <= size) {
        const Channel channel = (data[offset] & 1) != 0 ? Channel::Fast : Channel::Safe;
        const size_t length = data[offset + 1];
        offset += 2;
        if (length > size - offset) {
            break;
        }
        handler.SetCurrentChannel(channel);
        handler.OnHandlePacket(data + offset, length, kConnection);
        handler.UpdateTimeouts(10);
        offset += length;
    }
    for (const Channel channel : {Channel::Fast, Channel::Safe}) {
        handler.SetCurrentChannel(channel);
        handler.OnClientDisconnect(kConnection);
    }
    return 0;
}
