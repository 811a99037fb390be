#include "engine/net/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/Debug.h"
#include "engine/scene/FrameService.h"

namespace quokka::engine {

namespace {
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return s.substr(i);
}
} // namespace

struct WebRequestDriver {
    struct Entry {
        WebRequest* request;
        // Keeps a shared request alive while it runs, as the awaiting task may let go of it.
        std::shared_ptr<WebRequest> keep;
    };
    CURLM* multi = nullptr;
    std::vector<Entry> running;

    static WebRequestDriver& Get() {
        static WebRequestDriver d;
        return d;
    }
    CURLM* Multi() {
        if (!multi) {
            curl_global_init(CURL_GLOBAL_DEFAULT);
            multi = curl_multi_init();
        }
        return multi;
    }
    void Forget(WebRequest* r) {
        std::erase_if(running, [r](const Entry& e) { return e.request == r; });
    }

    static size_t Write(char* data, size_t size, size_t count, void* user) {
        auto& text = static_cast<WebRequest*>(user)->downloadedText;
        // An answer without end would fill the memory: past the limit the transfer fails.
        if (size * count > kMaxAnswerBytes - std::min(text.size(), kMaxAnswerBytes)) return 0;
        text.append(data, size * count);
        return size * count;
    }
    // Far above any answer the game reads (each reader bounds its own kind further).
    static constexpr size_t kMaxAnswerBytes = 16u << 20;
    static size_t Header(char* data, size_t size, size_t count, void* user) {
        auto* r = static_cast<WebRequest*>(user);
        std::string line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0) {
            // A new answer (after a redirect or a 100 Continue) replaces the last one.
            r->mStatusLine = Trim(line);
            r->mResponseHeaders.clear();
        } else if (auto colon = line.find(':'); colon != std::string::npos) {
            r->mResponseHeaders[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
        }
        return size * count;
    }
};

std::shared_ptr<WebRequest> WebRequest::Get(const std::string& url) {
    auto r = std::make_shared<WebRequest>();
    r->method = "GET";
    r->url = url;
    return r;
}

std::shared_ptr<WebRequest> WebRequest::Post(const std::string& url, std::string body,
                                             const std::string& contentType) {
    auto r = std::make_shared<WebRequest>();
    r->method = "POST";
    r->url = url;
    r->requestBody = std::move(body);
    if (!contentType.empty()) r->headers["Content-Type"] = contentType;
    return r;
}

std::shared_ptr<WebRequest> WebRequest::PostForm(const std::string& url, const std::string& text) {
    std::string body;
    static const char* kHex = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            body += static_cast<char>(c);
        } else {
            body += '%';
            body += kHex[c >> 4];
            body += kHex[c & 15];
        }
    }
    return Post(url, std::move(body), "application/x-www-form-urlencoded");
}

WebRequest::~WebRequest() {
    if (mHandle) {
        WebRequestDriver::Get().Forget(this);
        Release();
    }
}

void WebRequest::Release() {
    auto& d = WebRequestDriver::Get();
    if (mHandle) {
        curl_multi_remove_handle(d.multi, static_cast<CURL*>(mHandle));
        curl_easy_cleanup(static_cast<CURL*>(mHandle));
        mHandle = nullptr;
    }
    if (mHeaderList) {
        curl_slist_free_all(static_cast<curl_slist*>(mHeaderList));
        mHeaderList = nullptr;
    }
}

WaitUntil WebRequest::Send() {
    std::weak_ptr<WebRequest> weak = weak_from_this();
    bool shared = !weak.expired();
    auto awaitable = [this, weak, shared] {
        if (!shared) return IsDone(); // not shared: its owner keeps it alive while awaiting
        auto r = weak.lock();
        return !r || r->IsDone();
    };
    if (mStarted) return WaitUntil(awaitable);
    mStarted = true;
    auto& d = WebRequestDriver::Get();
    CURLM* multi = d.Multi();
    CURL* h = multi ? curl_easy_init() : nullptr;
    if (!h) {
        mDone = mNetworkError = true;
        error = "could not start the transfer";
        return WaitUntil(awaitable);
    }
    mHandle = h;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PRIVATE, this);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, mErrorBuffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WebRequestDriver::Write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &WebRequestDriver::Header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 32L);
    // Addresses come from settings and servers: never let one read a local file or the like.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // The time-out counts on the device's monotonic clock, which a game-time session runs
    // on game time, so a server that does not answer costs game seconds, not real ones.
    mStartBootTicks = Clock::BootTicks();
    if (method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (method != "POST") {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (method == "POST" || !requestBody.empty()) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requestBody.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, requestBody.data());
    }
    curl_slist* list = nullptr;
    for (auto& [name, value] : headers)
        list = curl_slist_append(list, (name + ": " + value).c_str());
    // No 100-continue round trip before a body: servers answer the post itself.
    if (!headers.count("Expect")) list = curl_slist_append(list, "Expect:");
    mHeaderList = list;
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
    if (curl_multi_add_handle(multi, h) != CURLM_OK) {
        Release();
        mDone = mNetworkError = true;
        error = "could not start the transfer";
        return WaitUntil(awaitable);
    }
    d.running.push_back({this, weak.lock()});
    return WaitUntil(awaitable);
}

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

void WebRequest::Abort() {
    if (mDone || !mStarted) return;
    auto& d = WebRequestDriver::Get();
    Release();
    mDone = mNetworkError = true;
    error = "Request aborted";
    d.Forget(this); // last: it may hold the only reference to this request
}

std::string WebRequest::GetResponseHeader(const std::string& name) const {
    auto it = mResponseHeaders.find(Lower(name));
    return it == mResponseHeaders.end() ? std::string() : it->second;
}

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
    if (total <= 0) return 0;
    return std::clamp(static_cast<float>(got) / static_cast<float>(total), 0.0f, 1.0f);
}

void WebRequest::PollAll() {
    auto& d = WebRequestDriver::Get();
    if (!d.multi || d.running.empty()) return;
    int still = 0;
    curl_multi_perform(d.multi, &still);
    int left = 0;
    std::vector<std::shared_ptr<WebRequest>> finished;
    while (CURLMsg* msg = curl_multi_info_read(d.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        char* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        auto* r = reinterpret_cast<WebRequest*>(priv);
        if (!r) continue;
        CURLcode result = msg->data.result;
        auto it = std::find_if(d.running.begin(), d.running.end(), [r](auto& e) { return e.request == r; });
        if (it != d.running.end()) {
            finished.push_back(std::move(it->keep));
            d.running.erase(it);
        }
        r->Finish(result);
    }
    const int64_t now = Clock::BootTicks();
    for (size_t i = 0; i < d.running.size();) {
        WebRequest* r = d.running[i].request;
        const int64_t limit = static_cast<int64_t>(r->timeoutSeconds) * kTicksPerSecond;
        if (r->timeoutSeconds <= 0 || now - r->mStartBootTicks < limit) {
            ++i;
            continue;
        }
        finished.push_back(std::move(d.running[i].keep));
        d.running.erase(d.running.begin() + static_cast<std::ptrdiff_t>(i));
        r->Release();
        r->mDone = r->mNetworkError = true;
        r->error = "Operation timed out after " + std::to_string(r->timeoutSeconds * 1000) + " milliseconds";
    }
    // Released after the loop: a finished request may be the last owner of itself.
    finished.clear();
}

void WebRequest::AbortAll() {
    auto& d = WebRequestDriver::Get();
    auto running = std::move(d.running);
    d.running.clear();
    for (auto& e : running)
        e.request->Abort();
}

int WebRequest::Running() {
    return static_cast<int>(WebRequestDriver::Get().running.size());
}

namespace {
// The frame loop polls the transfers after Update and aborts them at reset.
class TransfersFrameService final : public FrameService {
public:
    TransfersFrameService() : FrameService(Rank::Transfers) {}
    void AfterUpdate() override { WebRequest::PollAll(); }
    void Reset() override { WebRequest::AbortAll(); }
};
TransfersFrameService gFrameService;
} // namespace

} // namespace quokka::engine
