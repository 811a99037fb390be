/*
 * Keeps the list of running transfers in one shared instance and holds the rules for ending and
 * reading them that do not depend on the transport. A transport adds a request once it has
 * started, takes it out before ending it, and passes in each header line as it arrives.
 */
#include "engine/net/WebRequestDriver.h"

#include <algorithm>
#include <cctype>

namespace quokka::engine {

namespace {
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return s.substr(i);
}
} // namespace

WebRequestDriver& WebRequestDriver::Get() {
    static WebRequestDriver d;
    return d;
}

void WebRequestDriver::Add(WebRequest* r) {
    // For a request not owned by a shared_ptr the lock gives null, and its owner must then keep it
    // alive.
    running.push_back({r, r->weak_from_this().lock()});
}

void WebRequestDriver::Forget(WebRequest* r) {
    std::erase_if(running, [r](const Entry& e) { return e.request == r; });
}

std::shared_ptr<WebRequest> WebRequestDriver::Remove(size_t i) {
    auto keep = std::move(running[i].keep);
    running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
    return keep;
}

bool WebRequestDriver::TimedOut(const WebRequest& r, std::chrono::steady_clock::time_point now) {
    return r.timeoutSeconds > 0 && now - r.mStartedAt >= std::chrono::seconds(r.timeoutSeconds);
}

void WebRequestDriver::TimeOut(WebRequest& r) {
    r.Release();
    r.mDone = r.mNetworkError = true;
    r.error = "Operation timed out after " + std::to_string(r.timeoutSeconds * 1000) + " milliseconds";
}

// "Content-Type: text/html\r\n" is stored as "content-type" with the value "text/html". Only the
// first colon splits, a repeated name keeps its last value, and the blank line ending the head is
// ignored.
void WebRequestDriver::ReadHeaderLine(WebRequest& r, const std::string& line) {
    if (line.rfind("HTTP/", 0) == 0) {
        r.mStatusLine = Trim(line);
        r.mResponseHeaders.clear();
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
        r.mResponseHeaders[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
    }
}

std::string WebRequestDriver::Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

} // namespace quokka::engine
