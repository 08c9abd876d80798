#pragma once
// The small platform layer under the socket connections: POSIX sockets that
// never block. Everything above it speaks in these names only.

#include "grellwick/core/gw_defines.h"

#include <netinet/in.h>
#include <poll.h>

#include <string>
#include <vector>

namespace Grellwick::gwImplementation {

using SocketHandle = int;
constexpr SocketHandle InvalidSocket = -1;

// A new IPv4 socket (SOCK_STREAM or SOCK_DGRAM) that is not inherited by
// programs this process starts; InvalidSocket on failure.
SocketHandle OpenSocket(int socketType);
bool MakeNonBlocking(SocketHandle socket);
// Lets a restarted server bind its port again while old connections linger.
bool AllowAddressReuse(SocketHandle socket);
// Closes an open socket and leaves the handle invalid.
void CloseSocket(SocketHandle& socket);

// The error code of the socket call that failed last on this thread.
int LastSocketError();
// True for the results that only mean "not yet" on a non-blocking socket.
bool IsWouldBlock(int error);
bool IsInterrupted(int error);
bool IsConnectionReset(int error);

// Dotted IPv4 text and a host-order port; false when the text is no address.
bool MakeAddress(const std::string& address, uint16 port, sockaddr_in& result);
sockaddr_in AnyAddress(uint16 port);
sockaddr_in LoopbackAddress(uint16 port);
bool SameEndpoint(const sockaddr_in& left, const sockaddr_in& right);
// The address without its port as dotted IPv4 text.
std::string AddressText(const sockaddr_in& address);

// Starts a non-blocking connect; true when it completed at once, otherwise
// error says why (a would-block error means it is under way).
bool StartConnect(SocketHandle socket, const sockaddr_in& address, int& error);
bool BindSocket(SocketHandle socket, const sockaddr_in& address);
bool ListenForClients(SocketHandle socket, int backlog);
// A new non-blocking client socket, or InvalidSocket with error set.
SocketHandle AcceptClient(SocketHandle listenSocket, sockaddr_in& address, int& error);

enum class ConnectProgress { Connecting, Connected, Failed };
// Where a non-blocking connect stands; on failure error holds its reason.
ConnectProgress CheckConnectProgress(SocketHandle socket, int& error);

// Zero-timeout poll for reading over the entries; answers the count of
// entries with events, 0 when none or interrupted, -1 on failure.
int PollReadable(std::vector<pollfd>& entries);
bool HasInput(const pollfd& entry);

// send/sendto that never raise SIGPIPE.
long SendBytes(SocketHandle socket, const uint8* data, size_t size);
long SendBytesTo(SocketHandle socket, const uint8* data, size_t size, const sockaddr_in& address);
long ReceiveBytes(SocketHandle socket, uint8* buffer, size_t size);
// The result is the datagram's full length even when it was longer than the
// buffer, so a cut datagram can be told apart from a whole one.
long ReceiveDatagram(SocketHandle socket, uint8* buffer, size_t size, sockaddr_in& from);

} // namespace Grellwick::gwImplementation
