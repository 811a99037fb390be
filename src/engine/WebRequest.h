#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/Task.h"

namespace quokka::engine {

// An asynchronous HTTP request. Send() starts it; the engine moves every transfer
// once per frame (no extra threads), and a frame task awaits it:
//
//     auto req = WebRequest::Post(url, body, "application/json");
//     req->timeoutSeconds = 10;
//     co_await req->Send();
//     if (req->IsNetworkError()) ...
class WebRequest : public std::enable_shared_from_this<WebRequest> {
public:
    static std::shared_ptr<WebRequest> Get(const std::string& url);
    static std::shared_ptr<WebRequest> Post(const std::string& url, std::string body,
                                            const std::string& contentType = "application/octet-stream");
    ~WebRequest();

    std::string method;
    std::string url;
    std::string requestBody;
    std::map<std::string, std::string> headers;
    // 0: no limit.
    int timeoutSeconds = 0;

    void SetRequestHeader(const std::string& name, const std::string& value) { headers[name] = value; }
    // Starts the transfer (once); the awaitable resumes the task in the frame after it ends.
    WaitUntil Send();
    bool IsDone() const { return mDone; }

    // Status of the answer; 0 when none arrived.
    long responseCode = 0;
    // The answer's bytes.
    std::string downloadedText;
    // The transport's error text, or "HTTP/1.1 503 Service Unavailable"-like text for
    // an HTTP error; empty when the request succeeded.
    std::string error;
    // No answer at all: refused, unreachable, timed out, bad address.
    bool IsNetworkError() const { return mDone && mNetworkError; }
    // An answer with status 400 or above.
    bool IsHttpError() const { return mDone && !mNetworkError && responseCode >= 400; }
    bool IsSuccess() const { return mDone && !mNetworkError && responseCode < 400; }

    // Drives every running transfer; called by the engine once per frame.
    static void PollAll();
    // Transfers still running.
    static int Running();

private:
    friend struct WebRequestDriver;
    bool mStarted = false;
    bool mDone = false;
    bool mNetworkError = false;
    void* mHandle = nullptr;
    void* mHeaderList = nullptr;
};

} // namespace quokka::engine
