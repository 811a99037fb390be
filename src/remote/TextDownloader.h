#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/scene/Task.h"

namespace quokka::remote {

// Downloads a text with one HTTP GET run as a frame task on the task scheduler.
class TextDownloader {
public:
    // The body, or nothing on a network error or an HTTP status of 400 or above.
    using Callback = std::function<void(const std::optional<std::string>& text)>;
    static inline bool sDbg = false;
    static inline bool sUseOldWWW = false;

    static void DownloadText(const std::string& url, Callback callback, int timeout);
    static engine::Task DoDownloadText(std::string url, Callback callback, int timeout);
};

} // namespace quokka::remote
