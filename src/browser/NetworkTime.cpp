// The browser's session::FetchNetworkTime: the same services and time-out as the native one,
// asked with a synchronous request, which the game's worker may make (a page may not).
#include "session/NetworkTime.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "remote/DateTimeManager.h"

namespace quokka::session {
namespace {
// clang-format off
// The answer's text (the caller frees it), or null when none came in time.
EM_JS(char*, quokka_get_sync, (const char* url, int timeoutMs), {
  try {
    const x = new XMLHttpRequest();
    x.open('GET', UTF8ToString(url), false);
    x.timeout = timeoutMs;
    x.send();
    if (x.status === 0 || x.status >= 400) return 0;
    const text = x.responseText;
    const n = lengthBytesUTF8(text) + 1;
    const p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
  } catch (e) {
    return 0;
  }
});
// clang-format on

std::optional<std::string> Get(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return std::nullopt;
    char* text = quokka_get_sync(url.c_str(), remote::DateTimeManager::sTimeoutSeconds * 1000);
    if (!text) return std::nullopt;
    std::string body(text);
    std::free(text);
    return body;
}
} // namespace

std::optional<engine::DateTime> FetchNetworkTime() {
    using remote::DateTimeManager;
    int64_t seconds = 0; // "unix" is a macro here
    if (!DateTimeManager::WorldTimeApiHost().empty())
        if (auto text = Get(DateTimeManager::WorldTimeApiHost() + "/api/timezone/Etc/GMT"))
            seconds = DateTimeManager::ParseWorldTimeApi(*text);
    if (seconds <= 0 && !DateTimeManager::WorldClockApiHost().empty())
        if (auto text = Get(DateTimeManager::WorldClockApiHost() + "/api/json/utc/now"))
            seconds = DateTimeManager::ParseWorldClockApi(*text);
    if (seconds <= 0) return std::nullopt;
    return engine::DateTime::FromUnixSeconds(static_cast<double>(seconds));
}

} // namespace quokka::session
