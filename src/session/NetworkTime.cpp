/*
 * Builds at most two HTTP requests from the configured hosts, drives them together on the calling
 * thread through one curl multi handle, and returns the first positive time parsed. Each Ask
 * carries one request's URL, parser, handle and reply body. curl fills the body through Append,
 * and the loop gets from a finished handle back to its Ask through the handle's private pointer.
 */
#include "session/NetworkTime.h"

#include <curl/curl.h>

#include <chrono>
#include <string>
#include <vector>

#include "remote/DateTimeManager.h"

namespace quokka::session {
namespace {
size_t Append(char* data, size_t size, size_t n, void* out) {
    // curl may deliver a reply in several pieces, so they are joined here; returning any other
    // count than it passed makes curl abort the transfer.
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

struct Ask {
    std::string url;
    // Gives Unix seconds; zero or less counts as no answer.
    int64_t (*parse)(const std::string&);
    CURL* handle = nullptr;
    std::string body;
};
} // namespace

std::optional<engine::DateTime> FetchNetworkTime() {
    using remote::DateTimeManager;
    std::vector<Ask> asks;
    if (!DateTimeManager::WorldTimeApiHost().empty())
        asks.push_back({DateTimeManager::WorldTimeApiHost() + "/api/timezone/Etc/GMT",
                        &DateTimeManager::ParseWorldTimeApi});
    if (!DateTimeManager::WorldClockApiHost().empty())
        asks.push_back({DateTimeManager::WorldClockApiHost() + "/api/json/utc/now",
                        &DateTimeManager::ParseWorldClockApi});
    // The scheme must be part of the configured host: "time.local" would give
    // "time.local/api/json/utc/now", which is dropped here.
    std::erase_if(
        asks, [](const Ask& a) { return a.url.rfind("http://", 0) != 0 && a.url.rfind("https://", 0) != 0; });
    if (asks.empty()) return std::nullopt;

    // Both services at once, so one that swallows the request holds start-up for one
    // time-out at most; the first good answer is taken.
    CURLM* multi = curl_multi_init();
    if (!multi) return std::nullopt;
    const long timeoutMs = static_cast<long>(DateTimeManager::sTimeoutSeconds) * 1000L;
    for (Ask& a : asks) {
        a.handle = curl_easy_init();
        if (!a.handle) continue;
        curl_easy_setopt(a.handle, CURLOPT_URL, a.url.c_str());
        curl_easy_setopt(a.handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(a.handle, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(a.handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(a.handle, CURLOPT_WRITEFUNCTION, Append);
        // curl keeps the addresses of this element and its body, so the vector must not grow or be
        // reordered until the handles are cleaned up.
        curl_easy_setopt(a.handle, CURLOPT_WRITEDATA, &a.body);
        curl_easy_setopt(a.handle, CURLOPT_PRIVATE, &a);
        curl_multi_add_handle(multi, a.handle);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int64_t unix = 0;
    // Starts at 1 only to enter the loop; curl_multi_perform then sets the real count, 0 when no
    // handle was added.
    int running = 1;
    while (unix <= 0 && running > 0 && std::chrono::steady_clock::now() < deadline) {
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE || unix > 0) continue;
            Ask* a = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &a);
            long status = 0;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            // A 404 page still ends as CURLE_OK, so the status is tested before the body is
            // parsed.
            if (a && msg->data.result == CURLE_OK && status < 400) unix = a->parse(a->body);
        }
        // Sleeps until a socket is ready, 50 ms at most, so the deadline is looked at regularly.
        if (unix <= 0 && running > 0) curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
    // Also drops a slower request still under way; each handle leaves the multi handle before
    // either is freed.
    for (Ask& a : asks) {
        if (!a.handle) continue;
        curl_multi_remove_handle(multi, a.handle);
        curl_easy_cleanup(a.handle);
    }
    curl_multi_cleanup(multi);
    if (unix <= 0) return std::nullopt;
    return engine::DateTime::FromUnixSeconds(static_cast<double>(unix));
}

} // namespace quokka::session
