/*
 * Forwards mail, vibration and screen size requests to static methods of one host class through
 * HostBridge::CallStatic. Arguments travel as one ordered list, so their order has to match the
 * host method, and a list of strings is flattened by JoinInfos first.
 */
#include "host/KW7Util.h"

#include "platform/HostBridge.h"

namespace quokka::host {
using platform::HostBridge;

// {"a", "b"} becomes "a\nb\n" and an empty list becomes an empty string. An entry with a line feed
// of its own reads as two.
std::string KW7Util::JoinInfos(const std::vector<std::string>& infos) {
    std::string joined;
    for (const auto& s : infos)
        joined += s + "\n";
    return joined;
}

void KW7Util::sendEmailWithCustomCommonInfo(const std::string& address, const std::string& subject,
                                            const std::vector<std::string>& infos,
                                            const std::string& suggestionText, const std::string& infoText) {
    HostBridge::CallStatic(kClass, "sendEmailWithCustomCommonInfo",
                           {address, subject, JoinInfos(infos), suggestionText, infoText});
}

void KW7Util::sendEmailWithCommonInfo(const std::string& address, const std::string& subject,
                                      const std::vector<std::string>& infos) {
    HostBridge::CallStatic(kClass, "sendEmailWithCommonInfo", {address, subject, JoinInfos(infos)});
}

void KW7Util::Vibrator(int milliseconds) {
    HostBridge::CallStatic(kClass, "vibrator", {milliseconds});
}

// Makes two host calls and converts the whole numbers to float for Vec2.
engine::Vec2 KW7Util::GetScreenSize() {
    int w = HostBridge::As<int>(HostBridge::CallStatic(kClass, "getScreenWidth"), "width");
    int h = HostBridge::As<int>(HostBridge::CallStatic(kClass, "getScreenHeight"), "height");
    return {static_cast<float>(w), static_cast<float>(h)};
}

platform::HostValue SdkUtils::GetCurrentActivity() {
    return HostBridge::CurrentActivity();
}

} // namespace quokka::host
