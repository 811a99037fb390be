// What a web request is whatever carries it; the transport (WebRequestCurl.cpp natively, the
// browser's in its build) starts, moves and ends the transfers.
#include "engine/net/WebRequest.h"

#include <cctype>

#include "engine/net/WebRequestDriver.h"
#include "engine/scene/FrameService.h"

namespace quokka::engine {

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

WaitUntil WebRequest::Send() {
    std::weak_ptr<WebRequest> weak = weak_from_this();
    bool shared = !weak.expired();
    auto awaitable = [this, weak, shared] {
        if (!shared) return IsDone(); // not shared: its owner keeps it alive while awaiting
        auto r = weak.lock();
        return !r || r->IsDone();
    };
    if (!mStarted) {
        mStarted = true;
        Start();
    }
    return WaitUntil(awaitable);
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
    auto it = mResponseHeaders.find(WebRequestDriver::Lower(name));
    return it == mResponseHeaders.end() ? std::string() : it->second;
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
