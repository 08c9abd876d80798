/*
 * Implements the TCP transports: a client that connects without blocking and a server that accepts
 * clients into indexed slots, both driven by repeated calls to Poll after Connect succeeds. Each
 * Poll first flushes bytes a full socket buffer refused earlier, then loops over readiness checks,
 * reading once per ready socket per pass. In stream mode each read goes straight to the handler;
 * in packet mode reads build a partial packet that is queued when complete and handed over by
 * DeliverQueue. Handler events can re-enter Disconnect or DisconnectClient, so flags and re-checks
 * after each event keep the slot and socket state consistent.
 */
#include "grellwick/network/implementation/gwi_socket_connection_tcp.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"

#include <sys/socket.h>

namespace Grellwick::gwImplementation {

namespace {

// Bounds the work of one Poll: a flood is drained over several frames.
constexpr int MaximumPassesPerPoll = 100;
// Passed to ListenForClients as the length of the queue of connections not yet accepted.
constexpr int ListenBacklog = 255;

} // namespace

// ---------------------------------------------------------------- client

SocketConnectionClientTCP::SocketConnectionClientTCP(Network::ConnectionType type) : mType(type)
{
    // A wrong type is reported but the object is still built; IsStreamMode then treats it as
    // packet mode, since it tests for the stream type only.
    if (type != Network::ConnectionType::TcpClientStream && type != Network::ConnectionType::TcpClientPackets) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Expected a TCP client connection type.");
    }
}

SocketConnectionClientTCP::~SocketConnectionClientTCP()
{
    // Unlike the server destructor, this goes through Disconnect, so a finished connection still
    // raises OnDisconnect on the handler if one is set.
    Disconnect();
}

bool SocketConnectionClientTCP::Connect(const std::string& address, uint16 port, Network::PacketHandlerInterface* handler)
{
    SetPacketHandler(handler);
    // IsConnected only tests for an open socket, so a connect still in progress also counts as
    // established here.
    if (IsConnected()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: SocketConnectionClient TCP already established.");
        return false;
    }
    // mConnected tracks the finished handshake, separate from the open socket that IsConnected
    // tests.
    mConnected = false;
    mSocket = OpenSocket(SOCK_STREAM);
    if (mSocket == InvalidSocket) {
        Core::LogInternal(1, "gwError: SocketConnectionClientTCP Failed to create a valid TCP socket.\n");
        return false;
    }
    if (!MakeNonBlocking(mSocket)) {
        Core::LogInternal(1, "gwError: SocketConnectionClientTCP Failed to setup socket options.\n");
        CloseSocket(mSocket);
        return false;
    }
    // Leftovers of an earlier connection are discarded so no old bytes are mixed into the new
    // stream.
    mPartialPacket.Clear();
    mQueuedPackets.clear();
    mUnsent.Clear();

    int error = 0;
    // When the address is invalid, StartConnect is skipped by short-circuit, error stays 0, and
    // the else branch below takes the !validAddress case.
    const bool validAddress = MakeAddress(address, port, mServerAddress);
    if (validAddress && StartConnect(mSocket, mServerAddress, error)) {
        MarkConnected("gwNetwork Info: TCP Client connected with Server.\n");
    }
    else if (!validAddress || !IsWouldBlock(error)) {
        Core::LogInternal(1, "Failed to connect to server with given data.\n");
        CloseSocket(mSocket);
        return false;
    }
    // The socket is open on both paths that reach here; mConnected false means Poll must finish
    // the handshake through ContinueConnecting.
    if (!mConnected && IsConnected()) {
        Core::LogInternal(3, "gwNetwork Info: TCP Client connect blocking, call Poll to continue connection.\n");
    }
    return true;
}

void SocketConnectionClientTCP::MarkConnected(const char* logText)
{
    // Set before OnConnect so a handler that sends from inside the event passes SendPacket's
    // mConnected check.
    mConnected = true;
    Core::LogInternal(3, "%s", logText);
    if (mPacketHandler != nullptr) {
        mPacketHandler->OnConnect();
    }
}

void SocketConnectionClientTCP::ContinueConnecting()
{
    int error = 0;
    // Called only while the socket is open and the handshake unfinished; Connecting leaves
    // everything for the next Poll.
    switch (CheckConnectProgress(mSocket, error)) {
    case ConnectProgress::Connecting:
        return;
    case ConnectProgress::Connected:
        MarkConnected("gwNetwork Info: TCP Client connected with Server from Poll().\n");
        return;
    case ConnectProgress::Failed:
        Core::LogInternal(1, "gwNetworkError: TCP Client connection failed within Poll(). error: %d, aka: %s", error,
                          Core::ErrnoToString(error).c_str());
        // mConnected is still false here, so Disconnect closes the socket without raising
        // OnDisconnect: a connect that never finished produces no disconnect event.
        Disconnect();
        return;
    }
}

void SocketConnectionClientTCP::Disconnect()
{
    if (mSocket != InvalidSocket) {
        const bool wasConnected = mConnected;
        // Cleared first so that a handler calling Disconnect again ends here.
        mConnected = false;
        if (wasConnected && mPacketHandler != nullptr) {
            mPacketHandler->OnDisconnect();
        }
        mQueuedPackets.clear();
        mPartialPacket.Clear();
        mUnsent.Clear();
        CloseSocket(mSocket);
    }
    // Runs even when no socket was open, so each call drops the handler.
    ClearPacketHandler();
}

void SocketConnectionClientTCP::DisconnectClient(uint8 clientIndex)
{
    // The client has no indexed clients; the call is reported as misuse and does nothing else.
    Core::Error::TriggerError(__FILE__, __LINE__, "gwError: Invalid Call: TCP Client connections do not contain clients to disconnect.");
}

uint32 SocketConnectionClientTCP::Poll()
{
    // While the handshake is pending nothing is read; even when ContinueConnecting completes it
    // now, the first reads wait for the next Poll.
    if (mSocket != InvalidSocket && !mConnected) {
        ContinueConnecting();
        return 0;
    }
    // Bytes a full socket buffer refused earlier go out before anything new.
    mUnsent.Flush(mSocket);

    uint32 totalBytes = 0;
    // IsConnected is rechecked each pass because ReceiveOnce or a handler may have closed the
    // socket.
    for (int pass = 0; pass < MaximumPassesPerPoll && IsConnected(); ++pass) {
        std::vector<pollfd> entries{pollfd{mSocket, POLLIN, 0}};
        const int ready = PollReadable(entries);
        // A failed readiness check closes the client connection, unlike the server, which only
        // ends its Poll.
        if (ready < 0) {
            Core::LogInternal(1, "gwNetworkError: Error on select: %d\n", LastSocketError());
            Disconnect();
            break;
        }
        // Stops when nothing is readable or the read failed; otherwise another pass reads again,
        // so a peer flooding the socket gets 100 reads this Poll and the rest in later Polls.
        if (ready == 0 || !HasInput(entries[0]) || !ReceiveOnce(totalBytes)) {
            break;
        }
    }
    return totalBytes;
}

bool SocketConnectionClientTCP::ReceiveOnce(uint32& totalBytes)
{
    bool failed = false;
    // Stream mode delivers whatever one read returned, with no framing, so one message from the
    // peer may arrive split over several OnHandlePacket calls.
    if (IsStreamMode()) {
        uint8 buffer[StreamReadSize];
        const size_t count = ReceiveTcpStream(mSocket, buffer, failed, nullptr);
        totalBytes += static_cast<uint32>(count);
        if (count > 0 && mPacketHandler != nullptr) {
            // The client has no client index to report, so InvalidByteValue fills that argument.
            mPacketHandler->OnHandlePacket(buffer, count, InvalidByteValue);
        }
    }
    else {
        // Each read adds to mPartialPacket; bytes are counted even when no packet is complete yet.
        totalBytes += static_cast<uint32>(ReceiveTcpPacket(mSocket, mPartialPacket, failed, nullptr));
        // The queue is delivered only after a read that completed a packet; partial data stays for
        // the next read.
        if (!failed && QueueIfComplete(mPartialPacket, mQueuedPackets, InvalidByteValue)) {
            DeliverQueue(mQueuedPackets);
        }
    }
    if (failed) {
        Core::LogInternal(1, "gwNetworkError: Error on receiving data, disconnecting TCP client.\n");
        Disconnect();
        return false;
    }
    return true;
}

bool SocketConnectionClientTCP::SendPacket(const uint8* data, size_t size, uint8 clientIndex)
{
    // Requires the finished handshake; SendTcpPacket keeps in mUnsent what the socket would not
    // take now, and Poll's Flush sends it later.
    if (!mConnected || !SendTcpPacket(mSocket, mUnsent, data, size)) {
        return false;
    }
    // Traced only after SendTcpPacket reports success.
    TraceSentPacket(data, size, clientIndex);
    return true;
}

// ---------------------------------------------------------------- server

SocketConnectionServerTCP::SocketConnectionServerTCP(Network::ConnectionType type) : mType(type)
{
    // As on the client, a wrong type is reported but kept, and packet mode applies.
    if (type != Network::ConnectionType::TcpServerStream && type != Network::ConnectionType::TcpServerPackets) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Expected a TCP server connection type.");
    }
}

SocketConnectionServerTCP::~SocketConnectionServerTCP()
{
    // The handler may already be gone, so no events are raised here.
    for (ClientSlot& slot : mClientSlots) {
        CloseSocket(slot.socket);
    }
    CloseSocket(mListenSocket);
}

bool SocketConnectionServerTCP::Connect(const std::string& address, uint16 port, Network::PacketHandlerInterface* handler)
{
    SetPacketHandler(handler);
    // Tests the listening socket, so a second Connect on a ready server fails without touching it.
    if (IsConnected()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: SocketConnectionServerTCP already established.");
        return false;
    }
    mListenSocket = OpenSocket(SOCK_STREAM);
    if (mListenSocket == InvalidSocket) {
        Core::LogInternal(1, "gwError: SocketConnectionServerTCP Failed to create a valid TCP socket.\n");
        return false;
    }
    // Each failure after the socket opens goes through FailConnect, which closes it so IsConnected
    // stays false.
    if (!MakeNonBlocking(mListenSocket)) {
        Core::LogInternal(1, "gwError: SocketConnectionServerTCP Failed to set option: non-blocking.\n");
        return FailConnect();
    }
    // Reuse must be allowed before BindSocket to affect the bind.
    AllowAddressReuse(mListenSocket);
    // Built from the port alone; mBoundAddress records what was bound.
    mBoundAddress = ListenAddress(port);
    if (!BindSocket(mListenSocket, mBoundAddress)) {
        Core::LogInternal(1, "gwError: SocketConnectionServerTCP Failed to bind socket on port: %d\n.", port);
        return FailConnect();
    }
    if (!ListenForClients(mListenSocket, ListenBacklog)) {
        Core::LogInternal(1, "gwError: SocketConnectionServerTCP Failed to listen for clients.\n");
        return FailConnect();
    }
    Core::LogInternal(3, "gwNetwork Info: TCP Server connection ready for incoming clients on port %d.\n", port);
    // OnConnect here means the server is listening; clients are announced one by one through
    // OnClientConnect.
    if (mPacketHandler != nullptr) {
        mPacketHandler->OnConnect();
    }
    return true;
}

bool SocketConnectionServerTCP::FailConnect()
{
    CloseSocket(mListenSocket);
    return false;
}

void SocketConnectionServerTCP::Disconnect()
{
    // Runs only while listening; a nested call from a handler event during shutdown skips straight
    // to ClearPacketHandler.
    if (IsConnected() && !mShuttingDown) {
        // Guards against a handler that calls Disconnect from its events.
        mShuttingDown = true;
        if (mPacketHandler != nullptr) {
            // Raised before any OnClientDisconnect, so the handler hears of the server going down
            // first.
            mPacketHandler->OnDisconnect();
        }
        for (size_t index = 0; index < mClientSlots.size(); ++index) {
            // A slot already inside DropClient is skipped here; its socket is still closed by the
            // loop below.
            if (mClientSlots[index].socket != InvalidSocket && !mClientSlots[index].disconnecting) {
                DropClient(static_cast<uint8>(index));
            }
        }
        // Catches the sockets the first loop skipped, such as a client whose DropClient was
        // running when the handler called Disconnect.
        for (ClientSlot& slot : mClientSlots) {
            CloseSocket(slot.socket);
        }
        // Emptying the vector is what DropClient detects afterwards through its clientIndex >=
        // size check.
        mClientSlots.clear();
        CloseSocket(mListenSocket);
        mQueuedPackets.clear();
        mShuttingDown = false;
    }
    ClearPacketHandler();
}

void SocketConnectionServerTCP::DisconnectClient(uint8 clientIndex)
{
    if (!IsClientConnected(clientIndex)) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwExternalError: SocketConnectionServerTCP expected a valid clientid(%d), use IsClientConnected()",
                                  clientIndex);
        return;
    }
    DropClient(clientIndex);
}

bool SocketConnectionServerTCP::IsClientConnected(uint8 clientIndex) const
{
    return clientIndex < mClientSlots.size() && mClientSlots[clientIndex].socket != InvalidSocket;
}

void SocketConnectionServerTCP::DropClient(uint8 clientIndex)
{
    // Precondition: clientIndex < mClientSlots.size(), since the slot is read before any range
    // check; a free slot is reported with TriggerError.
    if (mClientSlots[clientIndex].socket == InvalidSocket) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: The client is already disconnected.");
        return;
    }
    if (mClientSlots[clientIndex].disconnecting) {
        return;  // a handler asked again from inside OnClientDisconnect
    }
    Core::LogInternal(3, "gwNetwork Info: Disconnecting clientID( %d ) from the server.\n", clientIndex);
    // The socket stays open during OnClientDisconnect, so the handler can still read the client's
    // address and port.
    mClientSlots[clientIndex].disconnecting = true;
    if (mPacketHandler != nullptr) {
        mPacketHandler->OnClientDisconnect(clientIndex);
    }
    // mClientSlots may be empty by now; without this check the slot reference below would be out
    // of range.
    if (clientIndex >= mClientSlots.size()) {
        return;  // the handler disconnected the whole server meanwhile
    }
    ClientSlot& slot = mClientSlots[clientIndex];
    // Only the socket and its buffers are reset here; the stored address is left in place.
    CloseSocket(slot.socket);
    slot.partialPacket.Clear();
    slot.unsent.Clear();
    slot.disconnecting = false;
    // Queued packets from this index are forgotten so a later occupant of the slot is not credited
    // with them.
    ForgetQueuedPackets(mQueuedPackets, clientIndex);
}

size_t SocketConnectionServerTCP::FindFreeSlot() const
{
    // For slots [open, free, open] this returns 1; for [open, open] it returns 2, which
    // AcceptOneClient then appends.
    for (size_t index = 0; index < mClientSlots.size(); ++index) {
        if (mClientSlots[index].socket == InvalidSocket) {
            return index;
        }
    }
    return mClientSlots.size();
}

void SocketConnectionServerTCP::AcceptOneClient()
{
    // The index is chosen before accepting so the log lines can name it, even when the client is
    // then refused.
    const size_t index = FindFreeSlot();
    Core::LogInternal(3, "gwNetwork Info: Attempting to Accept incoming TCP client connection! %u\n", static_cast<unsigned>(index));
    sockaddr_in address{};
    int error = 0;
    // Taken from the listen queue even when it is refused below: left there
    // it would wake every pass of every poll.
    SocketHandle client = AcceptClient(mListenSocket, address, error);
    if (client == InvalidSocket) {
        // The peer left before it was taken: its address is not known.
        const sockaddr_in unknown{};
        if (MayLogAboutPeer(&unknown, 1)) {
            // Would-block only skips the error-code line; the generic failure line is still
            // logged.
            if (!IsWouldBlock(error)) {
                Core::LogInternal(1, "gwNetwork Error: New TCP incoming client connection failed with error: %d\n", error);
            }
            Core::LogInternal(1, "gwNetworkError: New incoming TCP client connection failed! %u\n", static_cast<unsigned>(index));
        }
        return;
    }
    // A refused client is closed before the handler hears of it: no event,
    // no line of its own.
    if (mPacketHandler != nullptr && !mPacketHandler->AdmitsClientFrom(AddressText(address))) {
        CloseSocket(client);
        return;
    }
    // Admission is asked before this limit, so the handler may approve an address that is then
    // refused for lack of room. Slots are appended only at index == size and refused at 255, so
    // indices stay in 0..254 and fit the uint8 client id.
    if (index >= MaximumClients) {
        if (MayLogAboutPeer(&address, 1)) {
            Core::Error::TriggerError(__FILE__, __LINE__, "gwError: Maximum clients connected, no open slots, no room for new connection.");
        }
        CloseSocket(client);
        return;
    }
    Core::LogInternal(3, "gwNetwork Info: New incoming TCP client connection established! %u\n", static_cast<unsigned>(index));
    if (index == mClientSlots.size()) {
        mClientSlots.emplace_back();
    }
    ClientSlot& slot = mClientSlots[index];
    slot.socket = client;
    slot.address = address;
    slot.partialPacket.Clear();
    slot.unsent.Clear();
    slot.disconnecting = false;
    if (mPacketHandler != nullptr) {
        // The slot is fully set before OnClientConnect, so the handler can send to the new index
        // at once.
        mPacketHandler->OnClientConnect(static_cast<uint8>(index));
    }
}

uint32 SocketConnectionServerTCP::Poll()
{
    // Pending bytes go out once per Poll, before its reads, not once per pass.
    FlushUnsent();
    uint32 totalBytes = 0;
    std::vector<pollfd> entries;
    std::vector<uint8> entryClients;  // client index of entries[1...]
    for (int pass = 0; pass < MaximumPassesPerPoll && IsConnected(); ++pass) {
        // Every open client is polled each pass and yields at most one packet,
        // so a busy client cannot starve the others.
        entries.assign(1, pollfd{mListenSocket, POLLIN, 0});
        entryClients.clear();
        for (size_t index = 0; index < mClientSlots.size(); ++index) {
            if (mClientSlots[index].socket != InvalidSocket) {
                entries.push_back(pollfd{mClientSlots[index].socket, POLLIN, 0});
                entryClients.push_back(static_cast<uint8>(index));
            }
        }
        const int ready = PollReadable(entries);
        // Unlike the client, a readiness failure only ends this Poll; the server stays open.
        if (ready < 0) {
            Core::LogInternal(1, "gwNetwork Error: Select error: %d\n", LastSocketError());
            Core::LogInternal(1, "gwNetworkError: SelectIsReady had an error woops!\n");
            break;
        }
        if (ready == 0) {
            break;
        }
        // At most one client is accepted per pass; with a burst waiting, later passes take the
        // rest.
        if (HasInput(entries[0])) {
            Core::LogInternal(3, "gwNetwork Info: TCP Server checking for incoming connections.\n");
            AcceptOneClient();
        }
        // IsConnected is rechecked because a handler event may have shut the server down mid-pass.
        for (size_t entry = 1; entry < entries.size() && IsConnected(); ++entry) {
            const uint8 clientIndex = entryClients[entry - 1];
            // The handler may have dropped this client during the pass.
            if (HasInput(entries[entry]) && clientIndex < mClientSlots.size() &&
                mClientSlots[clientIndex].socket == entries[entry].fd) {
                totalBytes += ReceiveFromClient(clientIndex);
            }
        }
        // In packet mode, packets completed during the pass reach the handler only after every
        // ready client has been read.
        DeliverQueue(mQueuedPackets);
    }
    return totalBytes;
}

uint32 SocketConnectionServerTCP::ReceiveFromClient(uint8 clientIndex)
{
    ClientSlot& slot = mClientSlots[clientIndex];
    bool failed = false;
    size_t count = 0;
    // Stream data is delivered during the read, while packet data waits in mQueuedPackets for
    // Poll's DeliverQueue.
    if (IsStreamMode()) {
        uint8 buffer[StreamReadSize];
        count = ReceiveTcpStream(slot.socket, buffer, failed, &slot.address);
        if (count > 0 && mPacketHandler != nullptr) {
            mPacketHandler->OnHandlePacket(buffer, count, clientIndex);
        }
    }
    else {
        count = ReceiveTcpPacket(slot.socket, slot.partialPacket, failed, &slot.address);
        if (!failed) {
            QueueIfComplete(slot.partialPacket, mQueuedPackets, clientIndex);
        }
    }
    if (failed) {
        // Logging is gated per peer address; the drop happens whether or not the line is written.
        if (MayLogAboutPeer(&slot.address, 1)) {
            Core::LogInternal(1, "gwNetwork Error TCP Socket Connection Server with client[%u]\n", static_cast<unsigned>(clientIndex));
        }
        DropClient(clientIndex);
    }
    // Bytes read before a failure are still counted.
    return static_cast<uint32>(count);
}

void SocketConnectionServerTCP::FlushUnsent()
{
    for (ClientSlot& slot : mClientSlots) {
        if (slot.socket != InvalidSocket && !slot.unsent.IsEmpty()) {
            slot.unsent.Flush(slot.socket);
        }
    }
}

bool SocketConnectionServerTCP::SendToClient(uint8 clientIndex, const uint8* data, size_t size)
{
    // No range or open check: callers must pass an open slot.
    if (!SendTcpPacket(mClientSlots[clientIndex].socket, mClientSlots[clientIndex].unsent, data, size)) {
        return false;
    }
    TraceSentPacket(data, size, clientIndex);
    return true;
}

bool SocketConnectionServerTCP::SendPacket(const uint8* data, size_t size, uint8 clientIndex)
{
    if (!IsConnected()) {
        return false;
    }
    // A broadcast ignores each send's result and returns true, so a short send to one client does
    // not show here.
    if (clientIndex == InvalidByteValue) {
        for (size_t index = 0; index < mClientSlots.size(); ++index) {
            if (mClientSlots[index].socket != InvalidSocket) {
                SendToClient(static_cast<uint8>(index), data, size);
            }
        }
        return true;
    }
    if (!IsClientConnected(clientIndex)) {
        Core::LogInternal(2, "gwNetwork Warning: Attempting to send packet to client where connection does not exist.\n");
        return false;
    }
    return SendToClient(clientIndex, data, size);
}

uint16 SocketConnectionServerTCP::GetClientPort(uint8 clientIndex) const
{
    // Only the range is checked, so a freed slot still reports the port of its last client, which
    // DropClient leaves in place.
    if (clientIndex >= mClientSlots.size()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "Cannot access client port for %d.", clientIndex);
        return 0;
    }
    return ntohs(mClientSlots[clientIndex].address.sin_port);
}

std::string SocketConnectionServerTCP::GetClientAddress(uint8 clientIndex) const
{
    // A free slot yields an empty string rather than its stale address.
    return IsClientConnected(clientIndex) ? AddressText(mClientSlots[clientIndex].address) : std::string();
}

} // namespace Grellwick::gwImplementation
