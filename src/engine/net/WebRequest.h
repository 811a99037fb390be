#pragma once
#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "engine/scene/Task.h"

namespace quokka::engine {

// An asynchronous HTTP request. Send() starts it; the engine moves every transfer
// once per frame (no extra threads), and a frame task awaits it:
//
//     auto req = WebRequest::Post(url, body, "application/json");
//     req->timeoutSeconds = 10;
//     co_await req->Send();
//     if (req->IsNetworkError()) ...
//
// Only http and https addresses are fetched, also when following redirects.
class WebRequest : public std::enable_shared_from_this<WebRequest> {
public:
    static std::shared_ptr<WebRequest> Get(const std::string& url);
    static std::shared_ptr<WebRequest> Post(const std::string& url, std::string body,
                                            const std::string& contentType = "application/octet-stream");
    // A form post of a text: the text is URL-encoded and sent as
    // application/x-www-form-urlencoded.
    static std::shared_ptr<WebRequest> PostForm(const std::string& url, const std::string& text);
    WebRequest() = default;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    ~WebRequest();

    // "GET", "POST" or another verb; the body is sent whenever it is not empty or the verb is POST.
    std::string method = "GET";
    std::string url;
    std::string requestBody;
    std::map<std::string, std::string> headers;
    // Whole transfer, in seconds on the wall clock (whatever clock the game runs on); 0: no limit.
    int timeoutSeconds = 0;

    void SetRequestHeader(const std::string& name, const std::string& value) { headers[name] = value; }
    // Starts the transfer (once; the fields above are read now). The awaitable resumes the
    // awaiting frame task in the first frame that sees the transfer ended.
    WaitUntil Send();
    // Stops a running transfer: it ends as a network error "Request aborted".
    void Abort();
    bool IsDone() const { return mDone; }

    // Status of the answer; 0 when none arrived.
    long responseCode = 0;
    // The answer's bytes.
    std::string downloadedText;
    // The transport's error text, or "HTTP/1.1 503 Service Unavailable"-like text for
    // an HTTP error; empty when the request succeeded.
    std::string error;
    // Header of the answer by name (any case), or "" when absent.
    std::string GetResponseHeader(const std::string& name) const;
    // No answer at all: refused, unreachable, timed out, bad address, aborted.
    bool IsNetworkError() const { return mDone && mNetworkError; }
    // An answer with status 400 or above.
    bool IsHttpError() const { return mDone && !mNetworkError && responseCode >= 400; }
    bool IsSuccess() const { return mDone && !mNetworkError && responseCode < 400; }
    // 0 to 1; 1 once done. Download progress is 0 while the answer's length is unknown.
    float uploadProgress() const;
    float downloadProgress() const;

    // Drives every running transfer; called by the engine once per frame.
    static void PollAll();
    // With true, each poll waits until every transfer under way that has a time-out has ended
    // or timed out: a game-time session's frames wait for the network as a device's seconds
    // would, so a server's latency costs real time and never changes what the game does.
    static void SetWaitInPoll(bool wait);
    // Aborts every running transfer (Engine::Reset).
    static void AbortAll();
    // Transfers still running.
    static int Running();

private:
    friend struct WebRequestDriver;
    // The transport's part of Send: starts the transfer, or ends the request at once when it cannot.
    void Start();
    void Finish(int curlCode);
    static void PollOnce();
    void Release();

    bool mStarted = false;
    std::chrono::steady_clock::time_point mStartedAt{};
    bool mDone = false;
    bool mNetworkError = false;
    void* mHandle = nullptr;
    void* mHeaderList = nullptr;
    std::string mStatusLine;
    std::map<std::string, std::string> mResponseHeaders;
    char mErrorBuffer[256] = {};
};

} // namespace quokka::engine
