/*
 * Implements requests and responses over a private record that holds the libcurl handle, URL,
 * time-outs and callback. Send runs the transfer on the caller's thread. SendAsync moves the
 * record to the global updater. After that the emptied Request has no record: AddParameter,
 * SetTimeouts and Send do nothing, and a second SendAsync reports.
 */
#include "grellwick/network/gw_http_request.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/network/implementation/gwi_http_request.h"

#include <algorithm>
#include <new>

namespace Grellwick::Network::HTTP {

using gwImplementation::GlobalRequestUpdater;
using gwImplementation::HttpRequestRecord;

namespace {

std::string Escape(CURL* easyHandle, const std::string& text)
{
    // If escaping fails, an empty string is returned, so that part of the parameter is appended
    // empty.
    char* escaped = curl_easy_escape(easyHandle, text.c_str(), static_cast<int>(text.size()));
    if (escaped == nullptr) {
        return std::string();
    }
    std::string result(escaped);
    curl_free(escaped);
    return result;
}

} // namespace

Response::Response(std::vector<uint8> bodyBytes, std::vector<std::string> headerLines, int32 status)
    : mBodyBytes(std::move(bodyBytes)), mHeaderLines(std::move(headerLines)), mStatus(status)
{
    // A body with no zero byte is taken whole as text.
    const auto end = std::find(mBodyBytes.begin(), mBodyBytes.end(), uint8{0});
    mBodyText.assign(mBodyBytes.begin(), end);
}

Request::Request(const std::string& url, int method) : mRecord(new (std::nothrow) HttpRequestRecord(url, method))
{
    // The nothrow new turns an allocation failure into a null record, which each method below
    // checks.
    if (mRecord == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: Could not allocate HTTP Request Implementation Details.");
    }
}

Request::~Request() = default;

void Request::AddParameter(const std::string& key, const std::string& value)
{
    if (mRecord == nullptr || mRecord->easyHandle == nullptr) {
        return;
    }
    // The first call adds "?" and later calls add "&".
    mRecord->url += mRecord->firstParameter ? "?" : "&";
    mRecord->url += Escape(mRecord->easyHandle, key) + "=" + Escape(mRecord->easyHandle, value);
    mRecord->firstParameter = false;
}

void Request::SetTimeouts(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds totalTimeout)
{
    if (mRecord != nullptr) {
        mRecord->connectTimeoutMilliseconds = static_cast<long>(connectTimeout.count());
        mRecord->totalTimeoutMilliseconds = static_cast<long>(totalTimeout.count());
    }
}

Response Request::Send()
{
    if (mRecord == nullptr || mRecord->easyHandle == nullptr) {
        return Response();
    }
    mRecord->SetupCurlOptions();
    const CURLcode result = curl_easy_perform(mRecord->easyHandle);
    return mRecord->MakeResponse(result);
}

AsyncRequestId Request::SendAsync(ResponseCallback callback)
{
    if (mRecord == nullptr || mRecord->easyHandle == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: HTTP Request has nothing to send; was it handed over by SendAsync already?");
        return 0;
    }
    // The record is filled before the move, because mRecord is null once Add takes it.
    mRecord->active = true;
    mRecord->completionCallback = std::move(callback);
    mRecord->SetupCurlOptions();
    return GlobalRequestUpdater::Instance().Add(std::move(mRecord));
}

void CancelAsync(AsyncRequestId id)
{
    // Id 0, which a failed SendAsync returns, is never passed to the updater.
    if (id != 0 && GlobalRequestUpdater::Exists()) {
        GlobalRequestUpdater::Instance().Cancel(id);
    }
}

} // namespace Grellwick::Network::HTTP
