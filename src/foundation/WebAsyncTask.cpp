/*
 * Runs one HTTP request as a coroutine. DoTask builds and sends it, OnTaskUpdate reads progress
 * from the shared mWebReq meanwhile, and the result goes to OnWebDone unless OnCancel came first.
 * DoTask keeps its own reference, so the request outlives a reset of mWebReq.
 */
#include "foundation/WebAsyncTask.h"

#include <cmath>
#include <stdexcept>

#include "engine/scene/Time.h"

namespace quokka::foundation {

using engine::WebRequest;

std::shared_ptr<WebRequest> WebAsyncTask::CreateRequest(const std::string& url, const std::string& data) {
    if (data.empty()) return WebRequest::Get(url);
    return WebRequest::Post(url, data, "application/x-www-form-urlencoded");
}

engine::Task WebAsyncTask::DoTask() {
    if (mWebReq) throw std::logic_error("This task is already started, url=" + mUrl);
    // Keeps the task alive while the coroutine is suspended; the task must already be owned by a
    // shared_ptr.
    std::shared_ptr<AsyncTask> self = shared_from_this();
    std::shared_ptr<WebRequest> req = CreateRequest(mUrl, postData);
    mWebReq = req;
    req->timeoutSeconds = timeout;
    mStartTime = engine::Time::SinceStart();
    co_await req->Send();
    std::optional<std::string> error;
    if (req->IsHttpError() || req->IsNetworkError()) {
        error = req->error;
        if (error->empty())
            error = std::string("[WebAsyncTask]HttpError=") + (req->IsHttpError() ? "True" : "False") +
                    " NetworkError=" + (req->IsNetworkError() ? "True" : "False");
    }
    // Checked after the await, since a cancel can arrive while Send is suspended.
    if (mCanceled) co_return;
    co_await OnWebDone(req, error);
}

void WebAsyncTask::OnTaskUpdate(bool isDuplicatedTask) {
    if (!mWebReq) return;
    float progress = postData.empty() ? mWebReq->downloadProgress() : mWebReq->uploadProgress();
    // Reports whole-percent steps only: 0.421 to 0.428 is silent, 0.421 to 0.436 reports.
    if (std::floor(progress * 100) != std::floor(mProgress * 100)) {
        mProgress = progress;
        OnProgressChange(progress, isDuplicatedTask);
    }
}

void WebAsyncTask::OnCancel(bool) {
    if (mWebReq) mWebReq->Abort();
    mWebReq.reset();
    mCanceled = true;
}

void WebAsyncTask::OnClear(bool) {
    mWebReq.reset();
}

} // namespace quokka::foundation
