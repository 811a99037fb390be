// The browser's transport for engine::WebRequest: XMLHttpRequest in the game's worker,
// moved on by the same per-frame poll as the native one, with the same time-outs on the
// device's monotonic clock. The browser follows redirects itself and says nothing of
// why a request failed, so a network error reads "no answer".
#include "engine/net/WebRequest.h"

#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/scene/FrameService.h"

namespace quokka::engine {

// clang-format off
EM_JS(int, quokka_xhr_open, (const char* method, const char* url, const char* headers, const char* body, int bodyLength), {
  const xhrs = Module.quokkaXhrs || (Module.quokkaXhrs = { next: 1, live: new Map() });
  const id = xhrs.next++;
  const entry = { xhr: new XMLHttpRequest(), state: 0 };
  xhrs.live.set(id, entry);
  try {
    const x = entry.xhr;
    x.open(UTF8ToString(method), UTF8ToString(url), true);
    x.responseType = 'arraybuffer';
    for (const line of UTF8ToString(headers).split('\n')) {
      const colon = line.indexOf(':');
      // The text ends with a newline, so the last piece is empty; it has no colon and is skipped
      // here.
      if (colon > 0) x.setRequestHeader(line.slice(0, colon), line.slice(colon + 1));
    }
    x.onload = () => { entry.state = 1; };
    x.onerror = x.onabort = x.ontimeout = () => { entry.state = -1; };
    x.upload.onprogress = (e) => { entry.sent = e.loaded; };
    x.onprogress = (e) => { entry.got = e.loaded; entry.total = e.lengthComputable ? e.total : -1; };
    // A length of -1 means no body, while 0 sends an empty one. The slice copies the bytes out of
    // the heap, so the caller's buffer is not needed after this call.
    x.send(bodyLength >= 0 ? HEAPU8.slice(body, body + bodyLength) : null);
  } catch (e) {
    // A refused URL or header throws. The id is still returned, and the next poll finds -1 and
    // finishes the request as failed.
    entry.state = -1;
  }
  return id;
});

// 0 running, 1 answered, -1 no answer.
EM_JS(int, quokka_xhr_state, (int id), {
  const e = Module.quokkaXhrs.live.get(id);
  return e ? e.state : -1;
});

EM_JS(int, quokka_xhr_status, (int id), {
  const e = Module.quokkaXhrs.live.get(id);
  return e ? e.xhr.status : 0;
});

// What is left of an answer, copied into memory the caller frees: "status line\n", the
// headers, "\n", then the body; its length in *length.
EM_JS(char*, quokka_xhr_take, (int id, int* length), {
  const e = Module.quokkaXhrs.live.get(id);
  const head = new TextEncoder().encode('HTTP/1.1 ' + e.xhr.status + ' ' + e.xhr.statusText + '\n' +
                                        e.xhr.getAllResponseHeaders() + '\n');
  const body = new Uint8Array(e.xhr.response || new ArrayBuffer(0));
  const p = _malloc(head.length + body.length + 1);
  HEAPU8.set(head, p);
  HEAPU8.set(body, p + head.length);
  HEAP32[length >> 2] = head.length + body.length;
  return p;
});

// Upload gives a count of bytes, download a fraction of the total. The fraction stays 0 while the
// total is unknown.
EM_JS(double, quokka_xhr_progress, (int id, int upload), {
  const e = Module.quokkaXhrs.live.get(id);
  if (!e) return 0;
  if (upload) return e.sent || 0;
  return e.total > 0 ? (e.got || 0) / e.total : 0;
});

// The entry leaves the map before the abort, so a later state query for this id gives -1. A second
// close of the same id does nothing.
EM_JS(void, quokka_xhr_close, (int id), {
  const xhrs = Module.quokkaXhrs;
  const e = xhrs && xhrs.live.get(id);
  if (!e) return;
  xhrs.live.delete(id);
  if (e.state === 0) try { e.xhr.abort(); } catch (err) {}
});
// clang-format on

namespace {
// The parameter is unsigned char because tolower is undefined for negative values, which a plain
// char above 127 may have.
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
// The handle is a number kept in a pointer and is not dereferenced. Ids start at 1, so a null
// handle can mean that no transfer is open.
int IdOf(void* handle) {
    return static_cast<int>(reinterpret_cast<intptr_t>(handle));
}
} // namespace

// Holds the requests in flight and turns an answer into a request's fields. Send adds an entry;
// polling, an abort or the request's destructor takes it out.
struct WebRequestDriver {
    struct Entry {
        WebRequest* request;
        // Keeps a shared request alive until it ends, even when the caller drops it; null for a
        // request that no shared_ptr owns.
        std::shared_ptr<WebRequest> keep;
    };
    std::vector<Entry> running;

    static WebRequestDriver& Get() {
        static WebRequestDriver d;
        return d;
    }
    void Forget(WebRequest* r) {
        std::erase_if(running, [r](const Entry& e) { return e.request == r; });
    }
    // Reads the answer the browser holds into the request.
    static void Take(WebRequest* r) {
        int length = 0;
        char* bytes = quokka_xhr_take(IdOf(r->mHandle), &length);
        // Built with the explicit length, because a body may contain zero bytes.
        std::string all(bytes, static_cast<size_t>(length));
        std::free(bytes);
        size_t at = 0;
        bool first = true;
        // For "HTTP/1.1 200 OK\nA: b\r\n\nhi" the first line becomes the status line, the second
        // stores "b" under "a", and the empty line ends the loop with `at` on "hi".
        while (at < all.size()) {
            size_t end = all.find('\n', at);
            if (end == std::string::npos) end = all.size();
            std::string line = Trim(all.substr(at, end - at));
            at = end + 1;
            if (first) {
                r->mStatusLine = line;
                first = false;
            } else if (line.empty()) {
                break;
            } else if (auto colon = line.find(':'); colon != std::string::npos) {
                // Names are stored in lower case, as GetResponseHeader looks them up; of two lines
                // with one name, the later wins.
                r->mResponseHeaders[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
            }
        }
        r->downloadedText = at < all.size() ? all.substr(at) : std::string();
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
            // Each byte outside the unreserved set becomes three characters: a space, 0x20, gives
            // "%20". '=' and '&' are escaped too, so the text does not split into form fields.
            body += kHex[c >> 4];
            body += kHex[c & 15];
        }
    }
    return Post(url, std::move(body), "application/x-www-form-urlencoded");
}

WebRequest::~WebRequest() {
    if (mHandle) {
        // The list holds a raw pointer, so the entry must go before this object does.
        WebRequestDriver::Get().Forget(this);
        Release();
    }
}

void WebRequest::Release() {
    if (mHandle) {
        quokka_xhr_close(IdOf(mHandle));
        mHandle = nullptr;
    }
}

WaitUntil WebRequest::Send() {
    // The wait holds only a weak reference and does not prolong the request's life; a shared
    // request that is gone counts as done.
    std::weak_ptr<WebRequest> weak = weak_from_this();
    bool shared = !weak.expired();
    auto awaitable = [this, weak, shared] {
        if (!shared) return IsDone(); // not shared: its owner keeps it alive while awaiting
        auto r = weak.lock();
        return !r || r->IsDone();
    };
    // A request is sent once; a further call only waits for the same transfer.
    if (mStarted) return WaitUntil(awaitable);
    mStarted = true;
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        mDone = mNetworkError = true;
        error = "Unsupported protocol";
        return WaitUntil(awaitable);
    }
    std::string headerLines;
    // Headers travel as "name:value" lines, so one whose name has a colon or newline, or whose
    // value has a newline, is left out.
    for (auto& [name, value] : headers)
        if (name.find_first_of(":\n") == std::string::npos && value.find('\n') == std::string::npos)
            headerLines += name + ":" + value + "\n";
    // A POST with an empty body passes length 0, a GET without one passes -1.
    const bool withBody = method == "POST" || !requestBody.empty();
    mStartBootTicks = Clock::BootTicks();
    mHandle = reinterpret_cast<void*>(static_cast<intptr_t>(
        quokka_xhr_open(method.c_str(), url.c_str(), headerLines.c_str(), requestBody.data(),
                        withBody ? static_cast<int>(requestBody.size()) : -1)));
    WebRequestDriver::Get().running.push_back({this, weak.lock()});
    return WaitUntil(awaitable);
}

// Called with the handle still open, since the status and the answer are read through it; Release
// must come after both. A status of 400 or more sets the error text but not the network flag, and
// its body is still stored.
void WebRequest::Finish(int state) {
    responseCode = quokka_xhr_status(IdOf(mHandle));
    if (state < 0 || responseCode == 0) {
        mNetworkError = true;
        error = "no answer";
    } else {
        WebRequestDriver::Take(this);
        if (responseCode >= 400)
            error = mStatusLine.empty() ? "HTTP/1.1 " + std::to_string(responseCode) : mStatusLine;
    }
    Release();
    mDone = true;
}

void WebRequest::Abort() {
    // Nothing happens before Send or after the end, so a finished result is not overwritten.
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
    if (requestBody.empty()) return 1;
    const double sent = quokka_xhr_progress(IdOf(mHandle), 1);
    // With 50 of 200 body bytes sent this gives 0.25.
    return std::clamp(static_cast<float>(sent / static_cast<double>(requestBody.size())), 0.0f, 1.0f);
}

float WebRequest::downloadProgress() const {
    if (mDone) return 1;
    if (!mHandle) return 0;
    return std::clamp(static_cast<float>(quokka_xhr_progress(IdOf(mHandle), 0)), 0.0f, 1.0f);
}

void WebRequest::PollAll() {
    auto& d = WebRequestDriver::Get();
    if (d.running.empty()) return;
    std::vector<std::shared_ptr<WebRequest>> finished;
    const int64_t now = Clock::BootTicks();
    for (size_t i = 0; i < d.running.size();) {
        WebRequest* r = d.running[i].request;
        const int state = quokka_xhr_state(IdOf(r->mHandle));
        const int64_t limit = static_cast<int64_t>(r->timeoutSeconds) * kTicksPerSecond;
        // A limit of 0 or less turns the time-out off. Only a running transfer can time out, so an
        // answer already in wins even past the limit.
        const bool timedOut = state == 0 && r->timeoutSeconds > 0 && now - r->mStartBootTicks >= limit;
        if (state == 0 && !timedOut) {
            // The index moves only past an entry that stays, because erasing shifts the next one
            // into its place.
            ++i;
            continue;
        }
        // The reference moves out before the erase; otherwise the erase could destroy the request
        // that is still used below.
        finished.push_back(std::move(d.running[i].keep));
        d.running.erase(d.running.begin() + static_cast<std::ptrdiff_t>(i));
        if (timedOut) {
            r->Release();
            r->mDone = r->mNetworkError = true;
            r->error =
                "Operation timed out after " + std::to_string(r->timeoutSeconds * 1000) + " milliseconds";
        } else {
            r->Finish(state);
        }
    }
    // Last references are dropped only here, once the loop no longer uses the list.
    finished.clear();
}

void WebRequest::AbortAll() {
    auto& d = WebRequestDriver::Get();
    // Abort calls Forget, which erases from the driver's list, so the loop walks a moved-out copy.
    // That copy also keeps shared requests alive until the loop ends.
    auto running = std::move(d.running);
    d.running.clear();
    for (auto& e : running)
        e.request->Abort();
}

int WebRequest::Running() {
    return static_cast<int>(WebRequestDriver::Get().running.size());
}

namespace {
// Ties the transfers to the frame loop: they are polled after the update, and a reset aborts those
// still running.
class TransfersFrameService final : public FrameService {
public:
    TransfersFrameService() : FrameService(Rank::Transfers) {}
    void AfterUpdate() override { WebRequest::PollAll(); }
    void Reset() override { WebRequest::AbortAll(); }
};
TransfersFrameService gFrameService;
} // namespace

} // namespace quokka::engine
