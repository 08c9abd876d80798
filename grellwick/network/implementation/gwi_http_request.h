#pragma once
// The libcurl side of HTTP requests: the request record, the data callbacks
// and the process-wide updater that drives asynchronous transfers.

#include "grellwick/network/gw_http_request.h"
#include "grellwick/network/implementation/gwi_network_updatable.h"

#include <curl/curl.h>

namespace Grellwick::gwImplementation {

struct HttpRequestRecord {
    HttpRequestRecord(const std::string& requestUrl, int requestMethod);
    ~HttpRequestRecord();
    HttpRequestRecord(const HttpRequestRecord&) = delete;
    HttpRequestRecord& operator=(const HttpRequestRecord&) = delete;

    // Readies the easy handle for a new transfer and forgets any earlier answer.
    void SetupCurlOptions();
    // The answer of the finished transfer with the given result.
    Network::HTTP::Response MakeResponse(CURLcode result);

    CURL* easyHandle = nullptr;
    std::string url;
    std::vector<std::string> headerLines;
    std::vector<uint8> body;  // followed by one zero byte once anything arrived
    char errorBuffer[CURL_ERROR_SIZE] = {};
    int32 method = Network::HTTP::MethodGet;
    bool firstParameter = true;
    bool active = false;
    Network::HTTP::AsyncRequestId asyncId = 0; // given when handed to the updater
    long connectTimeoutMilliseconds = Network::HTTP::DefaultConnectTimeout.count();
    long totalTimeoutMilliseconds = Network::HTTP::DefaultTotalTimeout.count();
    Network::HTTP::ResponseCallback completionCallback;
};

// Appends data to a zero-terminated body capped at MaximumBodyBytes and
// answers how many bytes it took; fewer than size means the cap was hit.
size_t AppendToCappedBody(std::vector<uint8>& body, const uint8* data, size_t size);

size_t CurlWriteCallback(char* data, size_t size, size_t count, void* body);
size_t CurlHeaderCallback(char* data, size_t size, size_t count, void* headerLines);

// Drives every asynchronous transfer; exists only while some are in flight.
class GlobalRequestUpdater : public NetworkUpdatable {
public:
    // The updater, created when there is none.
    static GlobalRequestUpdater& Instance();
    static bool Exists() { return sUpdater != nullptr; }

    // Starts the transfer; the id that names it.
    Network::HTTP::AsyncRequestId Add(std::unique_ptr<HttpRequestRecord> record);
    // Drops the transfer without answering it. An updater left without
    // transfers goes in its next update, so this is safe inside a callback.
    void Cancel(Network::HTTP::AsyncRequestId id);
    void OnNetworkUpdate(float deltaTime) override;

private:
    GlobalRequestUpdater();
    ~GlobalRequestUpdater() override;
    void Complete(CURL* easyHandle, CURLcode result);
    // Takes the transfer out of the multi handle and the list; null when
    // none matches.
    std::unique_ptr<HttpRequestRecord> Take(const std::function<bool(const HttpRequestRecord&)>& matches);

    static GlobalRequestUpdater* sUpdater;
    // Ids outlive updaters, so a stale id never names a later transfer.
    static Network::HTTP::AsyncRequestId sLastAsyncId;

    CURLM* mMultiHandle = nullptr;
    std::vector<std::unique_ptr<HttpRequestRecord>> mRecords;
    int mRunningCount = 0;
};

} // namespace Grellwick::gwImplementation
