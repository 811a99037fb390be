#include "remote/TextDownloader.h"

#include <fmt/format.h>

#include "engine/net/WebRequest.h"
#include "engine/scene/Time.h"
#include "foundation/AsyncTaskScheduler.h"
#include "foundation/Log.h"

namespace quokka::remote {

using foundation::Log;

namespace {
// Seconds since start as a short decimal ("12.5", not "12.500000").
std::string Seconds() {
    return fmt::format("{}", static_cast<float>(engine::Time::SinceStart()));
}
} // namespace

void TextDownloader::DownloadText(const std::string& url, Callback callback, int timeout) {
    foundation::AsyncTaskScheduler::StartRoutineStatic(DoDownloadText(url, std::move(callback), timeout));
}

engine::Task TextDownloader::DoDownloadText(std::string url, Callback callback, int timeout) {
    if (sDbg) Log::printc("TextDownloader.DoDownloadText: " + url + " time=" + Seconds());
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
        Log::printc("TextDownloader.DoDownloadText: " + url + " time=" + Seconds() + " error=\"" + error +
                    "\"\ntext=" + text.value_or(""));
    if (callback) callback(text);
}

} // namespace quokka::remote
