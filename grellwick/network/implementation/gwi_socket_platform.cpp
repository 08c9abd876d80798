/*
 * Wraps the POSIX socket calls in the platform layer's own names: opening and configuring sockets,
 * building and comparing IPv4 addresses, connecting, accepting, polling and moving bytes. Every
 * socket is IPv4 and close-on-exec. Accepted sockets are made non-blocking by the accept call
 * itself, while other sockets need MakeNonBlocking. Failures come back as false, InvalidSocket or
 * a negative count, with errno read through LastSocketError, or as an error out-parameter captured
 * at the moment of failure. Both polls use a zero timeout, so they never wait.
 */
#include "grellwick/network/implementation/gwi_socket_platform.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Grellwick::gwImplementation {

SocketHandle OpenSocket(int socketType)
{
    // Stream sockets get TCP; any other type gets UDP.
    const int protocol = socketType == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP;
    // Or-ing SOCK_CLOEXEC into the type sets close-on-exec as part of creating the socket, not as
    // a later step.
    return ::socket(AF_INET, socketType | SOCK_CLOEXEC, protocol);
}

bool MakeNonBlocking(SocketHandle socket)
{
    // Reads the current status flags and adds O_NONBLOCK to them, so other flags survive; if
    // either fcntl call fails the answer is false.
    const int flags = ::fcntl(socket, F_GETFL, 0);
    return flags != -1 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != -1;
}

bool AllowAddressReuse(SocketHandle socket)
{
    const int enable = 1;
    return ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &enable, sizeof(enable)) == 0;
}

void CloseSocket(SocketHandle& socket)
{
    // The guard makes a second call harmless, and resetting the handle lets later checks against
    // InvalidSocket see the socket as closed.
    if (socket != InvalidSocket) {
        ::close(socket);
        socket = InvalidSocket;
    }
}

int LastSocketError()
{
    return errno;
}

bool IsWouldBlock(int error)
{
    // EINPROGRESS is included so that a non-blocking connect still under way counts as "not yet".
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

bool IsInterrupted(int error)
{
    return error == EINTR;
}

bool IsConnectionReset(int error)
{
    return error == ECONNRESET;
}

bool MakeAddress(const std::string& address, uint16 port, sockaddr_in& result)
{
    result = sockaddr_in{};
    result.sin_family = AF_INET;
    // htons stores the port in network byte order; for example, 8080 becomes the bytes 0x1F 0x90.
    result.sin_port = htons(port);
    // inet_pton answers 1 only for valid dotted IPv4 text, so only a result of 1 counts as
    // success.
    return ::inet_pton(AF_INET, address.c_str(), &result.sin_addr) == 1;
}

sockaddr_in AnyAddress(uint16 port)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    result.sin_addr.s_addr = htonl(INADDR_ANY);
    return result;
}

sockaddr_in LoopbackAddress(uint16 port)
{
    // Starts from AnyAddress so the family and port are set the same way, then replaces only the
    // address.
    sockaddr_in result = AnyAddress(port);
    result.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return result;
}

bool SameEndpoint(const sockaddr_in& left, const sockaddr_in& right)
{
    // Compares only the address and the port. The family and padding are ignored.
    return left.sin_addr.s_addr == right.sin_addr.s_addr && left.sin_port == right.sin_port;
}

std::string AddressText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    // INET_ADDRSTRLEN fits the longest dotted form plus its terminator. A failed conversion gives
    // an empty string.
    return ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text)) != nullptr ? std::string(text) : std::string();
}

bool StartConnect(SocketHandle socket, const sockaddr_in& address, int& error)
{
    error = 0;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        return true;
    }
    // errno is read straight after the failed connect, before any other call can overwrite it.
    error = errno;
    return false;
}

bool BindSocket(SocketHandle socket, const sockaddr_in& address)
{
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

bool ListenForClients(SocketHandle socket, int backlog)
{
    return ::listen(socket, backlog) == 0;
}

SocketHandle AcceptClient(SocketHandle listenSocket, sockaddr_in& address, int& error)
{
    socklen_t length = sizeof(address);
    // Cleared first so that a failed accept leaves no stale address behind.
    address = sockaddr_in{};
    // Accepted sockets do not inherit non-blocking mode on POSIX.
    const SocketHandle client = ::accept4(listenSocket, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // errno is captured only on failure; a good socket reports 0.
    error = client == InvalidSocket ? errno : 0;
    return client;
}

ConnectProgress CheckConnectProgress(SocketHandle socket, int& error)
{
    error = 0;
    pollfd entry{socket, POLLOUT, 0};
    // A zero-timeout poll for writability: a socket whose connect has finished, well or badly,
    // becomes writable.
    const int ready = ::poll(&entry, 1, 0);
    if (ready < 0) {
        error = errno;
        // An interrupted poll says nothing about the connect, so it is reported as still
        // connecting and the caller can check again.
        return IsInterrupted(error) ? ConnectProgress::Connecting : ConnectProgress::Failed;
    }
    if (ready == 0) {
        return ConnectProgress::Connecting;
    }
    // Once the socket is writable, SO_ERROR holds the connect's outcome. For example, a refused
    // connect gives ECONNREFUSED and answers Failed. If getsockopt itself fails, its own errno is
    // used instead.
    socklen_t length = sizeof(error);
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    return error == 0 ? ConnectProgress::Connected : ConnectProgress::Failed;
}

int PollReadable(std::vector<pollfd>& entries)
{
    for (pollfd& entry : entries) {
        // Every entry's events are overwritten and revents cleared, so no results from an earlier
        // poll remain if this one fails.
        entry.events = POLLIN;
        entry.revents = 0;
    }
    const int ready = ::poll(entries.data(), entries.size(), 0);
    // EINTR is turned into "nothing ready" instead of a failure.
    if (ready < 0 && IsInterrupted(errno)) {
        return 0;
    }
    return ready;
}

bool HasInput(const pollfd& entry)
{
    // A hang-up or error is read as well: recv then tells what happened.
    return (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

long SendBytes(SocketHandle socket, const uint8* data, size_t size)
{
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
    return ::send(socket, data, size, MSG_NOSIGNAL);
}

long SendBytesTo(SocketHandle socket, const uint8* data, size_t size, const sockaddr_in& address)
{
    return ::sendto(socket, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
}

long ReceiveBytes(SocketHandle socket, uint8* buffer, size_t size)
{
    return ::recv(socket, buffer, size, 0);
}

long ReceiveDatagram(SocketHandle socket, uint8* buffer, size_t size, sockaddr_in& from)
{
    socklen_t length = sizeof(from);
    from = sockaddr_in{};
    // MSG_TRUNC makes recvfrom return the datagram's full length. For example, a 600-byte datagram
    // read into 512 bytes answers 600, while the bytes past the buffer are lost.
    return ::recvfrom(socket, buffer, size, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &length);
}

} // namespace Grellwick::gwImplementation
