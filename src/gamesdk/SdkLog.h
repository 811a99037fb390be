#pragma once
#include <string>

#include "engine/Debug.h"

namespace quokka::gamesdk {

// The client's log lines at info and warning level.
inline void SdkLogInfo(const std::string& text) {
    engine::Debug::Log(text);
}
inline void SdkLogWarning(const std::string& text) {
    engine::Debug::LogWarning(text);
}

} // namespace quokka::gamesdk
