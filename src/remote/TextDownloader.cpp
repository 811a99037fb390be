#include "remote/TextDownloader.h"

#include "engine/Time.h"
#include "engine/WebRequest.h"
#include "foundation/AsyncTaskScheduler.h"
#include "foundation/Log.h"

namespace quokka::remote {

using foundation::Log;

void TextDownloader::DownloadText(const std::string& url, Callback callback, int timeout) {
    foundation::AsyncTaskScheduler::StartRoutineStatic(DoDownloadText(url, std::move(callback), timeout));
}

engine::Task TextDownloader::DoDownloadText(std::string url, Callback callback, int timeout) {
    if (sDbg)
        Log::printc("TextDownloader.DoDownloadText: " + url +
                    " time=" + std::to_string(engine::Time::SinceStart()));
    // The legacy download object had the same outcome rules, so both switches take this path.
    auto req = engine::WebRequest::Get(url);
    req->timeoutSeconds = timeout;
    co_await req->Send();
    std::optional<std::string> text;
    std::string error;
    if (req->IsHttpError() || req->IsNetworkError())
        error = req->error;
    else
        text = req->downloadedText;
    if (sDbg)
        Log::printc("TextDownloader.DoDownloadText: " + url +
                    " time=" + std::to_string(engine::Time::SinceStart()) + " error=\"" + error +
                    "\"\ntext=" + text.value_or(""));
    if (callback) callback(text);
}

} // namespace quokka::remote
