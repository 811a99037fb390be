// The browser's transport for engine::WebRequest: XMLHttpRequest in the game's worker,
// moved on by the same per-frame poll as the native one, with the same time-outs on the
// device's monotonic clock. The browser follows redirects itself and says nothing of
// why a request failed, so a network error reads "no answer".
#include "engine/net/WebRequest.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/net/WebRequestDriver.h"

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
      if (colon > 0) x.setRequestHeader(line.slice(0, colon), line.slice(colon + 1));
    }
    x.onload = () => { entry.state = 1; };
    x.onerror = x.onabort = x.ontimeout = () => { entry.state = -1; };
    x.upload.onprogress = (e) => { entry.sent = e.loaded; };
    x.onprogress = (e) => { entry.got = e.loaded; entry.total = e.lengthComputable ? e.total : -1; };
    x.send(bodyLength >= 0 ? HEAPU8.slice(body, body + bodyLength) : null);
  } catch (e) {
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

EM_JS(double, quokka_xhr_progress, (int id, int upload), {
  const e = Module.quokkaXhrs.live.get(id);
  if (!e) return 0;
  if (upload) return e.sent || 0;
  return e.total > 0 ? (e.got || 0) / e.total : 0;
});

EM_JS(void, quokka_xhr_close, (int id), {
  const xhrs = Module.quokkaXhrs;
  const e = xhrs && xhrs.live.get(id);
  if (!e) return;
  xhrs.live.delete(id);
  if (e.state === 0) try { e.xhr.abort(); } catch (err) {}
});
// clang-format on

namespace {
int IdOf(void* handle) {
    return static_cast<int>(reinterpret_cast<intptr_t>(handle));
}

// Reads the answer the browser holds into the request: its head line by line, then the body.
void Take(WebRequest& r, int id) {
    int length = 0;
    char* bytes = quokka_xhr_take(id, &length);
    std::string all(bytes, static_cast<size_t>(length));
    std::free(bytes);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(at, end - at);
        at = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string::npos) break;
        WebRequestDriver::ReadHeaderLine(r, line);
    }
    r.downloadedText = at < all.size() ? all.substr(at) : std::string();
}
} // namespace

void WebRequest::Release() {
    if (mHandle) {
        quokka_xhr_close(IdOf(mHandle));
        mHandle = nullptr;
    }
}

void WebRequest::Start() {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        mDone = mNetworkError = true;
        error = "Unsupported protocol";
        return;
    }
    std::string headerLines;
    for (auto& [name, value] : headers)
        if (name.find_first_of(":\n") == std::string::npos && value.find('\n') == std::string::npos)
            headerLines += name + ":" + value + "\n";
    const bool withBody = method == "POST" || !requestBody.empty();
    mStartedAt = std::chrono::steady_clock::now();
    mHandle = reinterpret_cast<void*>(static_cast<intptr_t>(
        quokka_xhr_open(method.c_str(), url.c_str(), headerLines.c_str(), requestBody.data(),
                        withBody ? static_cast<int>(requestBody.size()) : -1)));
    WebRequestDriver::Get().Add(this);
}

void WebRequest::Finish(int state) {
    responseCode = quokka_xhr_status(IdOf(mHandle));
    if (state < 0 || responseCode == 0) {
        mNetworkError = true;
        error = "no answer";
    } else {
        Take(*this, IdOf(mHandle));
        if (responseCode >= 400)
            error = mStatusLine.empty() ? "HTTP/1.1 " + std::to_string(responseCode) : mStatusLine;
    }
    Release();
    mDone = true;
}

float WebRequest::uploadProgress() const {
    if (mDone) return 1;
    if (!mHandle) return 0;
    if (requestBody.empty()) return 1;
    const double sent = quokka_xhr_progress(IdOf(mHandle), 1);
    return std::clamp(static_cast<float>(sent / static_cast<double>(requestBody.size())), 0.0f, 1.0f);
}

float WebRequest::downloadProgress() const {
    if (mDone) return 1;
    if (!mHandle) return 0;
    return std::clamp(static_cast<float>(quokka_xhr_progress(IdOf(mHandle), 0)), 0.0f, 1.0f);
}

// FIXME: a game-time session asks each frame to wait for the transfers under way; the worker
// cannot: its requests' answers arrive only between frames, so here they come a frame or more late.
void WebRequest::SetWaitInPoll(bool) {}

void WebRequest::PollAll() {
    auto& d = WebRequestDriver::Get();
    if (d.running.empty()) return;
    std::vector<std::shared_ptr<WebRequest>> finished;
    const auto now = std::chrono::steady_clock::now(); // time-outs count on the wall clock
    for (size_t i = 0; i < d.running.size();) {
        WebRequest* r = d.running[i].request;
        const int state = quokka_xhr_state(IdOf(r->mHandle));
        const bool timedOut = state == 0 && WebRequestDriver::TimedOut(*r, now);
        if (state == 0 && !timedOut) {
            ++i;
            continue;
        }
        finished.push_back(d.Remove(i));
        if (timedOut)
            WebRequestDriver::TimeOut(*r);
        else
            r->Finish(state);
    }
    finished.clear();
}

} // namespace quokka::engine
