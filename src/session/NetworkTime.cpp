#include "session/NetworkTime.h"

#include <curl/curl.h>

#include <string>

#include "remote/DateTimeManager.h"

namespace quokka::session {
namespace {
size_t Append(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

std::optional<std::string> Get(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return std::nullopt;
    CURL* h = curl_easy_init();
    if (!h) return std::nullopt;
    std::string body;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(remote::DateTimeManager::sTimeoutSeconds) * 1000L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(h);
    if (rc != CURLE_OK || status >= 400) return std::nullopt;
    return body;
}
} // namespace

std::optional<engine::DateTime> FetchNetworkTime() {
    using remote::DateTimeManager;
    int64_t unix = 0;
    if (!DateTimeManager::WorldTimeApiHost().empty())
        if (auto text = Get(DateTimeManager::WorldTimeApiHost() + "/api/timezone/Etc/GMT"))
            unix = DateTimeManager::ParseWorldTimeApi(*text);
    if (unix <= 0 && !DateTimeManager::WorldClockApiHost().empty())
        if (auto text = Get(DateTimeManager::WorldClockApiHost() + "/api/json/utc/now"))
            unix = DateTimeManager::ParseWorldClockApi(*text);
    if (unix <= 0) return std::nullopt;
    return engine::DateTime::FromUnixSeconds(static_cast<double>(unix));
}

} // namespace quokka::session
