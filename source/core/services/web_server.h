#pragma once
// A minimal HTTP/1.1 server on the player's own machine for the browser's
// redirect after a sign-in. It understands only what the redirect needs: a GET
// request line with a query string. Headers are read past, there is no body,
// and every connection is closed after its one request.
//
// Everything it receives is untrusted: it listens on the loopback interface
// only, a request must end its header block within sMaximumRequestSize bytes
// and sRequestTimeLimit of connecting, and any bytes parse without fault.

#include "grellwick/core/gw_defines.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Corvanix::Core::Services {

class WebServer : public Grellwick::Core::Noncopyable {
public:
    // The path and query parameters of one request.
    struct Request {
        std::string path;
        std::map<std::string, std::string> parameters;

        // Empty when the parameter is absent.
        std::string GetParameter(const std::string& name) const;
    };

    // A header block split into request lines and headers (lower-case names).
    struct ParsedRequest {
        std::vector<std::string> lines;
        std::map<std::string, std::string> headers;
    };

    class httpRequestHandlerInterface : public Grellwick::Core::Noncopyable {
    public:
        virtual ~httpRequestHandlerInterface() = default;
        // True when the handler answered the request; false gets a 404.
        virtual bool OnHandleRequest(const Request& request) = 0;

        // Sends to the client whose request is being handled; only valid
        // inside OnHandleRequest.
        void SendData(const std::string& text);
        void SendData(const uint8* data, size_t size);
    };

    class HttpServerHandler;

    static constexpr size_t sMaximumRequestSize = 8 * 1024;
    static constexpr std::chrono::milliseconds sRequestTimeLimit{5000};

    WebServer();
    ~WebServer();

    // Makes the server for the handler, not running yet.
    void Create(httpRequestHandlerInterface* requestHandler);
    // Listens on 127.0.0.1 at the port; false when the port cannot be opened.
    bool Start(uint16 port);
    bool IsRunning() const;
    // sRequestTimeLimit unless changed; tests shorten it.
    void SetRequestTimeLimit(std::chrono::milliseconds limit);
    void Stop();
    void Destroy();

    static ParsedRequest ParseRequest(const std::string& buffer);
    static Request ParseRequestLine(const std::string& line);
    // Every "+" becomes a space; percent escapes are left as they are.
    static std::string DecodeQueryText(const std::string& text);

private:
    std::unique_ptr<HttpServerHandler> mHandler;
};

} // namespace Corvanix::Core::Services
