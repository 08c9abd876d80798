#pragma once
// A small HTTP(S) client over libcurl. Build a request from a URL, add query
// parameters, then either Send and wait for the answer, or SendAsync and get
// the answer in a callback that runs inside UpdateNetwork on the calling
// thread. Certificates are always checked, and every transfer is bounded by a
// connect time-out and an overall time-out.

#include "grellwick/core/gw_defines.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Grellwick::gwImplementation {
struct HttpRequestRecord;
}

namespace Grellwick::Network::HTTP {

constexpr int MethodGet = 0;
constexpr int MethodPost = 1;

// The largest response body kept, in bytes; a longer answer fails.
constexpr size_t MaximumBodyBytes = 0x200000;

constexpr std::chrono::milliseconds DefaultConnectTimeout{10000};
constexpr std::chrono::milliseconds DefaultTotalTimeout{30000};

class Response {
public:
    Response() = default;
    // bodyBytes holds the body plus its terminating zero byte, or is empty.
    Response(std::vector<uint8> bodyBytes, std::vector<std::string> headerLines, int32 status);

    // The body up to its first zero byte.
    const std::string& GetBody() const { return mBodyText; }
    const std::vector<uint8>& GetBodyBytes() const { return mBodyBytes; }
    // Response header lines, the status line included, without line ends.
    const std::vector<std::string>& GetHeaderLines() const { return mHeaderLines; }
    // The HTTP status code; 0 when the transfer failed.
    int32 GetStatus() const { return mStatus; }
    bool IsOK() const { return mStatus == 200; }

private:
    std::vector<uint8> mBodyBytes;
    std::vector<std::string> mHeaderLines;
    std::string mBodyText;
    int32 mStatus = 0;
};

using ResponseCallback = std::function<void(Response)>;
// Names an asynchronous transfer for CancelAsync; never 0, never reused.
using AsyncRequestId = uint64;

class Request : public Core::Noncopyable {
public:
    // method: MethodGet or MethodPost (a POST without a body goes out as GET).
    Request(const std::string& url, int method);
    ~Request();

    // Appends "?key=value" or "&key=value", both percent-encoded.
    void AddParameter(const std::string& key, const std::string& value);
    void SetTimeouts(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds totalTimeout);

    // Blocks until the transfer completed, failed or timed out.
    Response Send();
    // Returns at once; the callback is called exactly once, later, inside
    // UpdateNetwork, unless the transfer is cancelled first. The request is
    // handed over and may be destroyed at once.
    AsyncRequestId SendAsync(ResponseCallback callback);

private:
    std::unique_ptr<gwImplementation::HttpRequestRecord> mRecord;
};

// Stops an asynchronous transfer: its connection to the peer closes and its
// callback is never called. An id already answered (or 0) changes nothing.
void CancelAsync(AsyncRequestId id);

} // namespace Grellwick::Network::HTTP
