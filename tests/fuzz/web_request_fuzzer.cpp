// Fuzz target for the sign-in callback server's request parsing: the bytes
// are one received header block, split into lines and headers, and every
// line is read as a request line. Nothing may fault, and the results keep
// what the request handler relies on.
//
// Seeds: tests/fuzz/seeds/web_request_fuzzer/; dictionary:
// tests/fuzz/dictionaries/web_request_fuzzer.dict.
#include "source/core/services/web_server.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Corvanix::Core::Services::WebServer;

void Require(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "web request parsing broke: %s\n", property);
        std::abort();
    }
}

void CheckRequestLine(const std::string& line)
{
    const WebServer::Request request = WebServer::ParseRequestLine(line);
    Require(request.path.find('?') == std::string::npos, "the path holds no query");
    Require(request.path.size() <= line.size(), "the path comes from the line");
    for (const auto& [name, value] : request.parameters) {
        Require(name.find_first_of("+&") == std::string::npos, "parameter names are decoded and split");
        Require(value.find_first_of("+&") == std::string::npos, "parameter values are decoded and split");
        Require(request.GetParameter(name) == value, "each parameter reads back");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const WebServer::ParsedRequest parsed = WebServer::ParseRequest(bytes);
    for (const std::string& line : parsed.lines) {
        Require(line.find_first_of("\r\n") == std::string::npos, "request lines hold no line breaks");
        CheckRequestLine(line);
    }
    for (const auto& [name, value] : parsed.headers) {
        Require(name.find_first_of("\r\n") == std::string::npos, "header names hold no line breaks");
        Require(value.find_first_of("\r\n") == std::string::npos, "header values hold no line breaks");
    }
    CheckRequestLine(bytes);
    return 0;
}
