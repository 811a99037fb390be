// The native transport of WebRequest: libcurl's multi interface, moved on by the frame loop's poll.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/net/WebRequest.h"
#include "engine/net/WebRequestDriver.h"

namespace quokka::engine {

namespace {
// One multi handle carries all transfers, so a single curl_multi_perform moves them together. It
// stays null until the first request starts, and PollAll returns early while it is.
CURLM* gMulti = nullptr;
bool gWaitInPoll = false;

// Creates the multi handle on first use. If that fails it returns null, which Start turns into a
// network error, and the next call tries again.
CURLM* Multi() {
    if (!gMulti) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        gMulti = curl_multi_init();
    }
    return gMulti;
}

// Far above any answer the game reads (each reader bounds its own kind further).
constexpr size_t kMaxAnswerBytes = 16u << 20;

// Called by libcurl for each chunk of the body, perhaps many times per answer. Returning fewer
// bytes than were offered makes libcurl end the transfer with a write error, which reaches Finish
// as a failure. With 16777000 bytes held, 216 remain, so a chunk of 217 is refused whole. The
// inner min keeps the unsigned subtraction from wrapping.
size_t Write(char* data, size_t size, size_t count, void* user) {
    auto& text = static_cast<WebRequest*>(user)->downloadedText;
    // An answer without end would fill the memory: past the limit the transfer fails.
    if (size * count > kMaxAnswerBytes - std::min(text.size(), kMaxAnswerBytes)) return 0;
    text.append(data, size * count);
    return size * count;
}

// libcurl passes one complete header line per call without a terminating zero, so the string is
// built from the length.
size_t Header(char* data, size_t size, size_t count, void* user) {
    WebRequestDriver::ReadHeaderLine(*static_cast<WebRequest*>(user), std::string(data, size * count));
    return size * count;
}
} // namespace

// The easy handle leaves the multi handle before it is cleaned up, as libcurl requires, and the
// header list goes last because the easy handle refers to it until then. Nulling both members
// makes a second call harmless and tells the destructor that nothing is left to free.
void WebRequest::Release() {
    if (mHandle) {
        curl_multi_remove_handle(gMulti, static_cast<CURL*>(mHandle));
        curl_easy_cleanup(static_cast<CURL*>(mHandle));
        mHandle = nullptr;
    }
    if (mHeaderList) {
        curl_slist_free_all(static_cast<curl_slist*>(mHeaderList));
        mHeaderList = nullptr;
    }
}

void WebRequest::Start() {
    CURLM* multi = Multi();
    CURL* h = multi ? curl_easy_init() : nullptr;
    if (!h) {
        mDone = mNetworkError = true;
        error = "could not start the transfer";
        return;
    }
    mHandle = h;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // PollOnce reads this pointer back to find the request that a finished handle belongs to.
    curl_easy_setopt(h, CURLOPT_PRIVATE, this);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // libcurl writes into this buffer for as long as the handle lives, so it is a member and not a
    // local.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, mErrorBuffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 32L);
    // Addresses come from settings and servers: never let one read a local file or the like.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // TimedOut counts from here, so connecting and following redirects use up the same allowance
    // as the body.
    mStartedAt = std::chrono::steady_clock::now();
    if (method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (method != "POST") {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (method == "POST" || !requestBody.empty()) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes. libcurl does not copy the data given
        // to CURLOPT_POSTFIELDS, so requestBody must stay unchanged until the transfer ends.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requestBody.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, requestBody.data());
    }
    curl_slist* list = nullptr;
    for (auto& [name, value] : headers)
        list = curl_slist_append(list, (name + ": " + value).c_str());
    // No 100-continue round trip before a body: servers answer the post itself.
    if (!headers.count("Expect")) list = curl_slist_append(list, "Expect:");
    // libcurl keeps using the list during the transfer, so the request owns it until Release.
    mHeaderList = list;
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
    if (curl_multi_add_handle(multi, h) != CURLM_OK) {
        Release();
        mDone = mNetworkError = true;
        error = "could not start the transfer";
        return;
    }
    // Added only once libcurl has accepted the handle, so a request that failed to start never
    // appears among the running ones.
    WebRequestDriver::Get().Add(this);
}

// Turns libcurl's result into the request's final state. A completed transfer with status 404 is
// an HTTP error described by its status line, while a failed one is a network error even if a
// status had already arrived. The status is read first because Release destroys the handle that
// holds it.
void WebRequest::Finish(int curlCode) {
    CURL* h = static_cast<CURL*>(mHandle);
    long code = 0;
    if (h) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    responseCode = code;
    if (curlCode != CURLE_OK) {
        mNetworkError = true;
        error =
            mErrorBuffer[0] ? std::string(mErrorBuffer) : curl_easy_strerror(static_cast<CURLcode>(curlCode));
    } else if (code >= 400) {
        error = mStatusLine.empty() ? "HTTP/1.1 " + std::to_string(code) : mStatusLine;
    } else if (code == 0) {
        mNetworkError = true;
        error = "no answer";
    }
    Release();
    mDone = true;
}

// With 50 of 200 body bytes sent this gives 0.25. A running request without a body has nothing to
// send and counts as complete.
float WebRequest::uploadProgress() const {
    if (mDone) return 1;
    if (!mHandle) return 0;
    curl_off_t sent = 0;
    curl_easy_getinfo(static_cast<CURL*>(mHandle), CURLINFO_SIZE_UPLOAD_T, &sent);
    if (requestBody.empty()) return 1;
    return std::clamp(static_cast<float>(sent) / static_cast<float>(requestBody.size()), 0.0f, 1.0f);
}

float WebRequest::downloadProgress() const {
    if (mDone) return 1;
    if (!mHandle) return 0;
    curl_off_t got = 0, total = -1;
    curl_easy_getinfo(static_cast<CURL*>(mHandle), CURLINFO_SIZE_DOWNLOAD_T, &got);
    curl_easy_getinfo(static_cast<CURL*>(mHandle), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    // libcurl reports -1 for an unknown length; a length of zero is caught here too, before the
    // division.
    if (total <= 0) return 0;
    return std::clamp(static_cast<float>(got) / static_cast<float>(total), 0.0f, 1.0f);
}

void WebRequest::SetWaitInPoll(bool wait) {
    gWaitInPoll = wait;
}

void WebRequest::PollAll() {
    auto& d = WebRequestDriver::Get();
    if (!gMulti || d.running.empty()) return;
    PollOnce();
    // Requests without a time-out never hold the frame, since nothing would bound the wait for
    // them.
    auto waited = [&d] {
        return std::any_of(d.running.begin(), d.running.end(),
                           [](const WebRequestDriver::Entry& e) { return e.request->timeoutSeconds > 0; });
    };
    // Each pass ends at least one transfer's time-out nearer, so the wait is bounded by the longest.
    while (gWaitInPoll && waited()) {
        // Sleeps until a socket has activity or 5 ms have passed, so the loop does not spin yet
        // still checks the time-outs often.
        curl_multi_poll(gMulti, nullptr, 0, 5, nullptr);
        PollOnce();
    }
}

// Collects the transfers libcurl has finished, then ends those past their time-out. In this order,
// an answer completed in the same poll still counts although its time is up.
void WebRequest::PollOnce() {
    auto& d = WebRequestDriver::Get();
    int still = 0;
    curl_multi_perform(gMulti, &still);
    int left = 0;
    std::vector<std::shared_ptr<WebRequest>> finished;
    while (CURLMsg* msg = curl_multi_info_read(gMulti, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        char* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        auto* r = reinterpret_cast<WebRequest*>(priv);
        if (!r) continue;
        // Copied now, because Finish cleans up the handle and the message is not valid after that.
        CURLcode result = msg->data.result;
        auto it = std::find_if(d.running.begin(), d.running.end(), [r](auto& e) { return e.request == r; });
        if (it != d.running.end()) finished.push_back(d.Remove(static_cast<size_t>(it - d.running.begin())));
        r->Finish(result);
    }
    const auto now = std::chrono::steady_clock::now();
    for (size_t i = 0; i < d.running.size();) {
        WebRequest* r = d.running[i].request;
        if (!WebRequestDriver::TimedOut(*r, now)) {
            ++i;
            continue;
        }
        // Removal shifts the next entry into slot i, so i does not advance here.
        finished.push_back(d.Remove(i));
        WebRequestDriver::TimeOut(*r);
    }
    // Released after the loop: a finished request may be the last owner of itself.
    finished.clear();
}

} // namespace quokka::engine
