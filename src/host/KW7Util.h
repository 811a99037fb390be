#pragma once
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "platform/HostBridge.h"

namespace quokka::host {

// Mail and screen utilities of the host class "com.kw7.util.Util".
class KW7Util {
public:
    static constexpr const char* kClass = "com.kw7.util.Util";
    static void sendEmailWithCustomCommonInfo(const std::string& address, const std::string& subject,
                                              const std::vector<std::string>& additionalInfos,
                                              const std::string& suggestionText, const std::string& infoText);
    static void sendEmailWithCommonInfo(const std::string& address, const std::string& subject,
                                        const std::vector<std::string>& additionalInfos);
    static void Vibrator(int milliseconds);
    static engine::Vec2 GetScreenSize();
    // Each entry followed by a line feed.
    static std::string JoinInfos(const std::vector<std::string>& additionalInfos);
};

// The statistics client's one host call: the current activity.
class SdkUtils {
public:
    static platform::HostValue GetCurrentActivity();
};

} // namespace quokka::host
