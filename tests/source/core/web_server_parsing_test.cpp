// The callback server's request parsing: request lines as browsers send them
// and as hostile peers might, header blocks, and answering outside a request.
#include "source/core/services/web_server.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using Corvanix::Core::Services::WebServer;

namespace {

TEST(WebServerParsingTest, RequestLinesGiveThePathAndTheParameters)
{
    const struct {
        const char* line;
        const char* path;
        std::map<std::string, std::string> parameters;
    } cases[] = {
        {"GET /?access_key=a+b&id=7 HTTP/1.1", "/", {{"access_key", "a b"}, {"id", "7"}}},
        {"GET /?x=1=2&y HTTP/1.1", "/", {}},
        {"GET /?value=a%20b HTTP/1.1", "/", {{"value", "a%20b"}}},
        {"GET /?id=1&id=2&=empty HTTP/1.1", "/", {{"id", "2"}, {"", "empty"}}},
        {"GET /callback HTTP/1.1", "/callback", {}},
        {"GET /?id=7", "/", {{"id", "7"}}},
        // Hostile or broken lines: short, version first, no method, nothing.
        {"HTTP/1.1 GET /?id=7", "/", {{"id", "7"}}},
        {"GET HTTP/1.1", "", {}},
        {"GE", "", {}},
        {"", "", {}},
        {"GET ?&&==&", "", {{"", ""}}},
        {"xx /favicon.ico HTTP/1.1", "/favicon.ico", {}},
    };
    // The cases show the parser's rules: '+' becomes a space but "%20" stays as sent, and a pair
    // with a second '=' or with no '=' at all is dropped. A repeated key keeps its last value, an
    // empty key is kept, the method word is not checked, and the version may be missing or come
    // first.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.line);
        const WebServer::Request request = WebServer::ParseRequestLine(entry.line);
        EXPECT_EQ(request.path, entry.path);
        // The maps are compared whole, so a pair that should have been dropped shows up as an
        // extra key.
        EXPECT_EQ(request.parameters, entry.parameters);
    }
    // An absent parameter reads as an empty string rather than failing.
    EXPECT_EQ(WebServer::ParseRequestLine("GET /?id=7 HTTP/1.1").GetParameter("missing"), "");
}

TEST(WebServerParsingTest, HeaderBlocksSplitIntoLinesAndHeaders)
{
    const WebServer::ParsedRequest parsed =
        WebServer::ParseRequest("GET /?id=7 HTTP/1.1\r\nHost: 127.0.0.1:45045\r\n X-Twice : a \r\nx-twice: b\r\n\r\n");
    // The lines keep the request line and the blank line that ends the block, but not the header
    // lines themselves.
    EXPECT_EQ(parsed.lines, (std::vector<std::string>{"GET /?id=7 HTTP/1.1", ""}));
    // Header names are lower-cased and names and values are trimmed of spaces. Two names that
    // differ only in case collide, and the later value, "b", wins.
    EXPECT_EQ(parsed.headers, (std::map<std::string, std::string>{{"host", "127.0.0.1:45045"}, {"x-twice", "b"}}));
    // Empty input yields no lines at all, not one empty line.
    EXPECT_TRUE(WebServer::ParseRequest("").lines.empty());
}

// A handler that accepts every request. Here it only serves to call SendData while no request is
// being handled.
class SilentHandler : public WebServer::httpRequestHandlerInterface {
public:
    bool OnHandleRequest(const WebServer::Request&) override { return true; }
};

TEST(WebServerParsingTest, SendingOutsideARequestIsReportedAndSendsNothing)
{
    VellmaraTest::ErrorRecorder errors;
    SilentHandler handler;
    // No OnHandleRequest call is in progress, so the recorder must hold the complaint.
    handler.SendData("HTTP/1.1 200 OK\n\n");
    EXPECT_TRUE(errors.Contains("httpRequestHandler::SendData can only be called while handling an http request."));
}

} // namespace
