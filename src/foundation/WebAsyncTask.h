#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/net/WebRequest.h"
#include "foundation/AsyncTaskAdapter.h"

namespace quokka::foundation {

// Base of HTTP tasks: sends one GET (or a form POST of postData), reports progress
// while it runs and hands the finished request to OnWebDone.
class WebAsyncTask : public AsyncTaskAdapter {
public:
    explicit WebAsyncTask(std::string url) : AsyncTaskAdapter(std::move(url)) {}

    int timeout = 0;
    std::string postData;
    bool canceled() const { return mCanceled; }

    engine::Task DoTask() override;
    void OnTaskUpdate(bool isDuplicatedTask) override;
    void OnCancel(bool isDuplicatedTask) override;
    void OnClear(bool isDuplicatedTask) override;

protected:
    virtual std::shared_ptr<engine::WebRequest> CreateRequest(const std::string& url,
                                                              const std::string& postData);
    virtual void OnProgressChange(float, bool) {}
    // The finished request; error is empty on success.
    virtual engine::Task OnWebDone(std::shared_ptr<engine::WebRequest> request,
                                   std::optional<std::string> error) = 0;

    std::shared_ptr<engine::WebRequest> mWebReq;
    double mStartTime = 0;
    float mProgress = 0;

private:
    bool mCanceled = false;
};

} // namespace quokka::foundation
