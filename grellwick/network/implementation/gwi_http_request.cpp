/*
 * Wraps each HTTP request in a record around one libcurl easy handle, and drives asynchronous
 * records through a single multi handle owned by a lazily created updater. Add puts a record's
 * handle into the multi handle and gives it an id. Each network update runs curl_multi_perform,
 * takes out every finished transfer, turns it into a Response and hands that to the record's
 * callback. Cancel takes a record out without answering it, and an updater left with no records
 * deletes itself at the end of its update.
 */
#include "grellwick/network/implementation/gwi_http_request.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_unit_test.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Grellwick::gwImplementation {

using Network::HTTP::MaximumBodyBytes;
using Network::HTTP::Response;

HttpRequestRecord::HttpRequestRecord(const std::string& requestUrl, int requestMethod)
    : easyHandle(curl_easy_init()), url(requestUrl), method(requestMethod), firstParameter(requestUrl.find('?') == std::string::npos)
{
    if (easyHandle == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Expected to have valid curl object after curl_easy_init().");
    }
}

HttpRequestRecord::~HttpRequestRecord()
{
    // Destroying a record still marked active raises an error, yet its handle is cleaned up all
    // the same.
    if (active) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: Killing an active async request, must call poll until not active!");
    }
    if (easyHandle != nullptr) {
        curl_easy_cleanup(easyHandle);
    }
}

// The body and header vectors are given to libcurl by address, so the record must stay at one
// address for the whole transfer; the updater holds each added record through a unique_ptr.
void HttpRequestRecord::SetupCurlOptions()
{
    // A request sent again answers afresh instead of adding to the last answer.
    body.clear();
    headerLines.clear();
    errorBuffer[0] = '\0';

    curl_easy_setopt(easyHandle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easyHandle, CURLOPT_HEADERDATA, &headerLines);
    curl_easy_setopt(easyHandle, CURLOPT_HEADERFUNCTION, CurlHeaderCallback);
    curl_easy_setopt(easyHandle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easyHandle, CURLOPT_WRITEFUNCTION, CurlWriteCallback);
    curl_easy_setopt(easyHandle, CURLOPT_USERAGENT, "libcurl-agent/1.0");
    curl_easy_setopt(easyHandle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easyHandle, CURLOPT_SSL_ENABLE_ALPN, 0L);
    // Peers are checked against their certificates; never switched off.
    curl_easy_setopt(easyHandle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easyHandle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Nothing waits forever on a silent peer. Signals stay out of time-outs:
    // the process is not libcurl's to interrupt.
    curl_easy_setopt(easyHandle, CURLOPT_NOSIGNAL, 1L);
    // Both limits are read from the record's millisecond fields, which start at the HTTP defaults.
    curl_easy_setopt(easyHandle, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMilliseconds);
    curl_easy_setopt(easyHandle, CURLOPT_TIMEOUT_MS, totalTimeoutMilliseconds);
}

Response HttpRequestRecord::MakeResponse(CURLcode result)
{
    // Any transfer error, including a body that outgrew the cap, yields a default-constructed
    // Response; the body and headers gathered so far are not passed on.
    if (result != CURLE_OK) {
        return Response();
    }
    long status = 0;
    curl_easy_getinfo(easyHandle, CURLINFO_RESPONSE_CODE, &status);
    return Response(body, headerLines, static_cast<int32>(status));
}

size_t AppendToCappedBody(std::vector<uint8>& body, const uint8* data, size_t size)
{
    // Example: after "abcdef" the vector holds 7 bytes, so held is 6. Writing "xyz" gives a total
    // of 9 and copies 3 bytes over the old zero at offset 6. With held at MaximumBodyBytes minus 2
    // and size 5, the total is the cap and only 2 bytes are taken.
    const size_t held = body.empty() ? 0 : body.size() - 1;  // without the terminating zero
    const size_t total = std::min(held + size, MaximumBodyBytes);
    const size_t taken = total - held;
    // Resizing before the copy makes room for the new bytes and one zero, so even a 0-byte write
    // to an empty body leaves a single zero byte.
    body.resize(total + 1);
    if (taken > 0) {
        std::memcpy(body.data() + held, data, taken);
    }
    body[total] = 0;
    return taken;
}

size_t CurlWriteCallback(char* data, size_t size, size_t count, void* body)
{
    // Returning fewer bytes than libcurl passed makes it abort the transfer with a write error, so
    // a body past the cap fails the request.
    return AppendToCappedBody(*static_cast<std::vector<uint8>*>(body), reinterpret_cast<const uint8*>(data), size * count);
}

size_t CurlHeaderCallback(char* data, size_t size, size_t count, void* headerLines)
{
    const size_t length = size * count;
    std::string line(data, length);
    // Trailing CR, LF and spaces are cut, so the blank line that ends the headers is dropped and
    // no stored line ends in a line break.
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
        line.pop_back();
    }
    if (!line.empty()) {
        static_cast<std::vector<std::string>*>(headerLines)->push_back(std::move(line));
    }
    return length;
}

GlobalRequestUpdater* GlobalRequestUpdater::sUpdater = nullptr;
// Ids come from a pre-increment, so the first is 1 and 0 is never handed out.
Network::HTTP::AsyncRequestId GlobalRequestUpdater::sLastAsyncId = 0;

GlobalRequestUpdater& GlobalRequestUpdater::Instance()
{
    if (sUpdater == nullptr) {
        sUpdater = new GlobalRequestUpdater();
    }
    return *sUpdater;
}

GlobalRequestUpdater::GlobalRequestUpdater() : mMultiHandle(curl_multi_init())
{
    if (mMultiHandle == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Something went wrong initializing Curl Multi.");
    }
}

GlobalRequestUpdater::~GlobalRequestUpdater()
{
    for (std::unique_ptr<HttpRequestRecord>& record : mRecords) {
        if (mMultiHandle != nullptr) {
            curl_multi_remove_handle(mMultiHandle, record->easyHandle);
        }
        record.reset();
    }
    if (mMultiHandle != nullptr) {
        curl_multi_cleanup(mMultiHandle);
    }
}

Network::HTTP::AsyncRequestId GlobalRequestUpdater::Add(std::unique_ptr<HttpRequestRecord> record)
{
    if (mMultiHandle != nullptr) {
        curl_multi_add_handle(mMultiHandle, record->easyHandle);
    }
    record->asyncId = ++sLastAsyncId;
    mRecords.push_back(std::move(record));
    return sLastAsyncId;
}

void GlobalRequestUpdater::Cancel(Network::HTTP::AsyncRequestId id)
{
    std::unique_ptr<HttpRequestRecord> record =
        Take([id](const HttpRequestRecord& candidate) { return candidate.asyncId == id; });
    if (record == nullptr) {
        return;
    }
    // Marking it inactive lets the record's destructor, which runs when record leaves scope here,
    // pass without error; its callback is never called.
    record->active = false;
    // libcurl counts only the transfers it still holds.
    mRunningCount = std::min(mRunningCount, static_cast<int>(mRecords.size()));
}

std::unique_ptr<HttpRequestRecord> GlobalRequestUpdater::Take(const std::function<bool(const HttpRequestRecord&)>& matches)
{
    const auto found = std::find_if(mRecords.begin(), mRecords.end(),
                                    [&matches](const std::unique_ptr<HttpRequestRecord>& record) { return matches(*record); });
    if (found == mRecords.end()) {
        return nullptr;
    }
    std::unique_ptr<HttpRequestRecord> record = std::move(*found);
    mRecords.erase(found);
    if (mMultiHandle != nullptr) {
        curl_multi_remove_handle(mMultiHandle, record->easyHandle);
    }
    return record;
}

void GlobalRequestUpdater::OnNetworkUpdate(float deltaTime)
{
    if (mMultiHandle == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Expected a valid curl multi handle with active async requests.");
        // Nothing can complete these requests: answer each as failed.
        while (!mRecords.empty()) {
            // Complete erases the front record each time, so this loop ends once every record has
            // been answered.
            Complete(mRecords.front()->easyHandle, CURLE_FAILED_INIT);
        }
    }
    else {
        // Runs every transfer as far as it can go without blocking, and sets mRunningCount to the
        // number still in progress.
        curl_multi_perform(mMultiHandle, &mRunningCount);
        int messagesLeft = 0;
        while (CURLMsg* message = curl_multi_info_read(mMultiHandle, &messagesLeft)) {
            if (message->msg == CURLMSG_DONE) {
                Complete(message->easy_handle, message->data.result);
            }
        }
    }
    // A callback that started a new request keeps the list non-empty, so the updater survives.
    if (mRecords.empty()) {
        if (mRunningCount != 0) {
            Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Expected count to be 0 when requests are empty.");
        }
        // sUpdater is cleared before the delete, so Exists answers false and Instance builds a new
        // updater. The base destructor takes this object off the update list, and UpdateNetwork's
        // snapshot check then skips it.
        sUpdater = nullptr;
        delete this;
    }
}

void GlobalRequestUpdater::Complete(CURL* easyHandle, CURLcode result)
{
    std::unique_ptr<HttpRequestRecord> record =
        Take([easyHandle](const HttpRequestRecord& candidate) { return candidate.easyHandle == easyHandle; });
    if (record == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Expected to find a valid request object.");
        return;
    }
    record->active = false;
    Response response = record->MakeResponse(result);
    Network::HTTP::ResponseCallback callback = std::move(record->completionCallback);
    record.reset();
    // Last, so that the callback may start new requests on this updater.
    if (callback) {
        callback(std::move(response));
    }
}

namespace {

// Self-check of the body rule: each write lands over the previous zero byte.
class CurlWriteCallbackTest : public Core::UnitTest::TestCaseInterface {
public:
    CurlWriteCallbackTest() : TestCaseInterface("CurlWriteCallbackTest") {}

    bool Run() override
    {
        std::vector<uint8> body;
        Write(body, "abcdef");
        ExpectEqualIntegers(static_cast<int64>(body.size()), 7, "Expected the size to be 6 characters and null-terminator.");
        ExpectEqualStrings(Text(body), "abcdef", "Expected the string to match abcdef.");
        Write(body, "xyz");
        ExpectEqualIntegers(static_cast<int64>(body.size()), 10, "Expected the size to be 9 characters and null-terminator.");
        ExpectEqualStrings(Text(body), "abcdefxyz", "Expected the string to match abcdefxyz.");
        Write(body, "qrs");
        ExpectEqualIntegers(static_cast<int64>(body.size()), 13, "Expected the size to be 12 characters and null-terminator.");
        ExpectEqualStrings(Text(body), "abcdefxyzqrs", "Expected the string to match abcdefxyzqrs.");
        return true;
    }

private:
    static void Write(std::vector<uint8>& body, const std::string& text)
    {
        std::string data = text;
        CurlWriteCallback(data.data(), 1, data.size(), &body);
    }
    // Reads up to the first zero byte, which the body rule keeps at the end.
    static std::string Text(const std::vector<uint8>& body) { return reinterpret_cast<const char*>(body.data()); }
};

CurlWriteCallbackTest sCurlWriteCallbackTest;

} // namespace

} // namespace Grellwick::gwImplementation
