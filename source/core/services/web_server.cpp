/*
 * Serves the browser's redirect over a loopback TCP listener. WebServer owns an HttpServerHandler,
 * which it passes to the socket connection as the receiver of client events. Each client's bytes
 * are gathered until a blank line ends the header block. The first line is parsed into a path and
 * parameters and given to the request handler, which answers through SendData, and then the client
 * is disconnected. Create must come before Start.
 */
#include "source/core/services/web_server.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_string.h"
#include "grellwick/network/gw_network_step.h"
#include "grellwick/network/gw_socket_connection.h"
#include "source/core/log_line.h"

namespace Corvanix::Core::Services {

using Clock = std::chrono::steady_clock;
using Grellwick::Network::SocketConnection;

namespace {

// Sent when the handler declines a request; the blank line ends the headers and no body follows.
const char* const kNotFoundAnswer = "HTTP/1.1 404 NOT FOUND\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
const char* const kEndOfHeaders = "\r\n\r\n";

// The request being handled, process-wide: one request is handled at a time,
// and SendData answers it.
struct RequestInProgress {
    bool active = false;
    uint8 clientIndex = Grellwick::InvalidByteValue;
    SocketConnection* connection = nullptr;
};
// One static shared by every WebServer, so each place that clears it first checks that the request
// belongs to its own connection.
RequestInProgress sRequestInProgress;

// Resets to inactive with no connection, so a later SendData raises an error instead of sending.
void EndRequestInProgress() { sRequestInProgress = RequestInProgress{}; }

} // namespace

// Collects each client's bytes until its header block is complete, then
// hands the request to the request handler and closes the client.
class WebServer::HttpServerHandler : public Grellwick::Network::PacketHandlerInterface,
                                     public Grellwick::Network::NetworkStepInterface {
public:
    explicit HttpServerHandler(httpRequestHandlerInterface* requestHandler) : mRequestHandler(requestHandler) {}

    void OnClientConnect(uint8 clientIndex) override
    {
        DropLateClients();
        // A reused client index replaces any earlier entry, with an empty buffer and a deadline
        // counted from this connect.
        mClients[clientIndex] = PendingRequest{std::string(), Clock::now() + mTimeLimit};
    }

    void OnClientDisconnect(uint8 clientIndex) override
    {
        mClients.erase(clientIndex);
        // Ends the request in progress only when it is this client on this server's connection, so
        // one server's disconnect never clears another's request.
        if (sRequestInProgress.active && sRequestInProgress.clientIndex == clientIndex &&
            sRequestInProgress.connection == mConnection.get()) {
            EndRequestInProgress();
        }
    }

    bool OnHandlePacket(const uint8* data, size_t size, uint8 clientIndex) override
    {
        Vellmara::LogLine("Network", 4, "Handling Packet of size " + std::to_string(size) + " from client(" +
                                            std::to_string(clientIndex) + ")");
        DropLateClients();
        // Bytes from a client already closed, for instance by DropLateClients just above, are
        // ignored.
        if (!mConnection->IsClientConnected(clientIndex)) {
            return true;
        }
        // Set before reading so that SendData, called by the handler inside AnswerRequest, reaches
        // this client; cleared at the end whether or not a request was answered.
        sRequestInProgress = RequestInProgress{true, clientIndex, mConnection.get()};
        // A client with no entry gets one with a fresh deadline; an existing entry keeps the
        // deadline set when the client connected.
        std::string& buffer = mClients.try_emplace(clientIndex, PendingRequest{{}, Clock::now() + mTimeLimit}).first->second.bytes;
        for (size_t index = 0; index < size; ++index) {
            // NUL bytes are skipped, so they count neither toward the size limit nor toward the
            // header ending.
            if (data[index] == 0) {
                continue;
            }
            buffer.push_back(static_cast<char>(data[index]));
            // Checked per byte, so with the 8192-byte limit the 8193rd stored byte closes the
            // client even if its headers would have ended soon after.
            if (buffer.size() > sMaximumRequestSize) {
                DropClient(clientIndex, "is larger than " + std::to_string(sMaximumRequestSize) + " bytes");
                break;
            }
            // Only a newline can complete "\r\n\r\n", so the suffix is checked once per line;
            // bytes after the header block in the same packet are not read.
            if (data[index] == '\n' && buffer.size() > 3 && buffer.ends_with(kEndOfHeaders)) {
                AnswerRequest(clientIndex, buffer);
                break;
            }
        }
        EndRequestInProgress();
        return true;
    }

    // Does nothing while not running, because DropLateClients needs the connection.
    void OnNetworkStep() override
    {
        if (mConnection) {
            DropLateClients();
        }
    }

    httpRequestHandlerInterface* mRequestHandler = nullptr;
    // Made by Start and reset by Stop; null while the server is not running.
    std::unique_ptr<SocketConnection> mConnection;
    // Read when a client connects or first sends, so a changed limit applies only to deadlines set
    // after the change.
    std::chrono::milliseconds mTimeLimit = sRequestTimeLimit;

    void ForgetClients() { mClients.clear(); }

private:
    struct PendingRequest {
        std::string bytes;
        Clock::time_point deadline;
    };

    void AnswerRequest(uint8 clientIndex, std::string& buffer)
    {
        const ParsedRequest parsed = ParseRequest(buffer);
        buffer.clear();
        const Request request = ParseRequestLine(parsed.lines.empty() ? std::string() : parsed.lines.front());
        // A declined request gets the 404 while the request is still in progress, so SendData can
        // still reach the client.
        if (!mRequestHandler->OnHandleRequest(request)) {
            mRequestHandler->SendData(kNotFoundAnswer);
        }
        // The check below expects closing the client to clear the request in progress; if it is
        // still active, an error is raised.
        mConnection->DisconnectClient(clientIndex);
        if (sRequestInProgress.active) {
            Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                                                 "Expected DisconnectClient() to turn off handling request from.");
        }
    }

    void DropClient(uint8 clientIndex, const std::string& reason)
    {
        Vellmara::LogLine("Network", 2, "Warning: Closed the http request of client(" + std::to_string(clientIndex) +
                                            "): it " + reason + ".");
        mConnection->DisconnectClient(clientIndex);
    }

    // A client that has not ended its header block in time is closed, so idle
    // connections cannot pile up. Checked at every network step, so also
    // when nobody else connects or sends.
    void DropLateClients()
    {
        const Clock::time_point now = Clock::now();
        // Late clients are collected first and erased afterwards, so mClients is not changed
        // inside the range loop.
        std::vector<uint8> late;
        for (const auto& [clientIndex, pending] : mClients) {
            if (now > pending.deadline) {
                late.push_back(clientIndex);
            }
        }
        for (uint8 clientIndex : late) {
            // A client that is already gone is only forgotten, with no log line.
            if (mConnection->IsClientConnected(clientIndex)) {
                DropClient(clientIndex, "did not end its header block in time");
            }
            mClients.erase(clientIndex);
        }
    }

    std::map<uint8, PendingRequest> mClients;
};

std::string WebServer::Request::GetParameter(const std::string& name) const
{
    // find does not insert, so a const Request can be queried.
    const auto found = parameters.find(name);
    return found == parameters.end() ? std::string() : found->second;
}

void WebServer::httpRequestHandlerInterface::SendData(const std::string& text)
{
    SendData(reinterpret_cast<const uint8*>(text.data()), text.size());
}

void WebServer::httpRequestHandlerInterface::SendData(const uint8* data, size_t size)
{
    // Outside a handled request there is no client to answer, so the call raises an error and
    // sends nothing.
    if (!sRequestInProgress.active) {
        Grellwick::Core::Error::TriggerError(
            __FILE__, __LINE__, "httpRequestHandler::SendData can only be called while handling an http request.");
        return;
    }
    sRequestInProgress.connection->SendPacketTo(data, size, sRequestInProgress.clientIndex);
}

WebServer::WebServer() = default;

WebServer::~WebServer() { Destroy(); }

void WebServer::Create(httpRequestHandlerInterface* requestHandler)
{
    // Destroy stops any running listener and drops the old handler, so Create can be called again.
    Destroy();
    mHandler = std::make_unique<HttpServerHandler>(requestHandler);
}

bool WebServer::Start(uint16 port)
{
    // Without Create it gives false; when already running it gives true without opening a second
    // listener.
    if (!mHandler || IsRunning()) {
        return IsRunning();
    }
    mHandler->mConnection = std::make_unique<SocketConnection>(Grellwick::Network::ConnectionType::TcpServerStream);
    mHandler->mConnection->ListenOnLoopbackOnly();
    if (!mHandler->mConnection->Connect("127.0.0.1", port, mHandler.get())) {
        // A failed listener is dropped, so IsRunning stays false and Start can be tried again.
        mHandler->mConnection.reset();
        return false;
    }
    return true;
}

bool WebServer::IsRunning() const { return mHandler && mHandler->mConnection && mHandler->mConnection->IsConnected(); }

void WebServer::SetRequestTimeLimit(std::chrono::milliseconds limit)
{
    if (mHandler) {
        mHandler->mTimeLimit = limit;
    }
}

void WebServer::Stop()
{
    if (!mHandler || !mHandler->mConnection) {
        return;
    }
    // A request still in progress on this connection is ended first, so SendData cannot use the
    // connection that is about to be freed.
    if (sRequestInProgress.connection == mHandler->mConnection.get()) {
        EndRequestInProgress();
    }
    mHandler->mConnection->Disconnect();
    mHandler->mConnection.reset();
    // Pending buffers and deadlines are forgotten, so a restarted server does not judge new
    // clients by old entries.
    mHandler->ForgetClients();
}

void WebServer::Destroy()
{
    Stop();
    mHandler.reset();
}

WebServer::ParsedRequest WebServer::ParseRequest(const std::string& buffer)
{
    ParsedRequest parsed;
    // Carriage returns are removed everywhere before splitting on newlines, so CRLF and bare LF
    // line endings read alike.
    for (const std::string& line : Grellwick::Core::SeparateString(Grellwick::Core::ReplaceAll(buffer, "\r", ""), "\n")) {
        const size_t colon = line.find(':');
        // Lines without a colon are kept in order, and AnswerRequest takes the first of them as
        // the request line.
        if (colon == std::string::npos) {
            parsed.lines.push_back(line);
            continue;
        }
        const std::string name = Grellwick::Core::ToLower(Grellwick::Core::TrimWhitespace(line.substr(0, colon)));
        // The name is trimmed and lower-cased and the value trimmed; a repeated header keeps its
        // last value.
        parsed.headers[name] = Grellwick::Core::TrimWhitespace(line.substr(colon + 1));
    }
    return parsed;
}

WebServer::Request WebServer::ParseRequestLine(const std::string& line)
{
    // The target follows "GET "; a line without it is read from its fourth
    // character, and one that ends early gives an empty target.
    const size_t method = line.find("GET ");
    // For "GET /?code=ab&state=x1 HTTP/1.1", start is 4 and "HTTP/1.1" is found at 23, so after
    // trimming the target is "/?code=ab&state=x1".
    const size_t start = std::min(method == std::string::npos ? size_t{3} : method + 4, line.size());
    const size_t version = line.find("HTTP/1.1", start);
    const size_t end = version == std::string::npos ? line.size() : version;
    const std::string target = Grellwick::Core::TrimWhitespace(line.substr(start, end - start));

    Request request;
    const size_t question = target.find('?');
    // substr with npos takes the whole target, so a target without "?" is all path.
    request.path = target.substr(0, question);
    if (question == std::string::npos) {
        return request;
    }
    for (const std::string& piece : Grellwick::Core::SeparateString(target.substr(question + 1), "&")) {
        const std::vector<std::string> parts = Grellwick::Core::SeparateString(piece, "=");
        // A piece that does not split into exactly two parts, such as one with no "=", is dropped;
        // a repeated name keeps its last value.
        if (parts.size() == 2) {
            request.parameters[DecodeQueryText(parts[0])] = DecodeQueryText(parts[1]);
        }
    }
    return request;
}

std::string WebServer::DecodeQueryText(const std::string& text)
{
    std::string decoded = text;
    for (char& character : decoded) {
        if (character == '+') {
            character = ' ';
        }
    }
    return decoded;
}

} // namespace Corvanix::Core::Services
