/*
 * Gathers the game's dealings with its host application into static methods, so callers need no
 * object, and the two values the class keeps are shared by the whole process. One group of methods
 * is only declared here and defined out of line. The other is inline and either answers a constant
 * 0 or does nothing with its arguments. One overload set spans both groups, so the argument types
 * at a call can decide whether anything happens at all.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/HostBridge.h"

namespace quokka::host {

// The general bridge to the host application. Calls into a host that lacks the
// class or method raise platform::HostError; only HasHost catches it.
class AppUtils {
public:
    // Defined beside their reset, so that a program using them resets them.
    static int sHasHost; // 0 untested, 1 host answers, -1 no host
    static float sScreenDensity;

    static platform::HostValue GetContext();
    static bool HasHost();
    static void ReadyToHideSplashScreen(float restSeconds);
    static void HideSplashScreen();
    static float GetScreenDensity();
    static std::string GetInternalStorage();
    static void SendHostMessage(int what, int arg1, int arg2);
    static void SendHostMessage(int what, int arg1, int arg2, const std::string& extra);
    // The delay comes last in both overloads, so extra goes in before it. With four arguments the
    // last one is the delay, unlike SendHostMessage, whose fourth argument is the extra text.
    static void PostHostMessage(int what, int arg1, int arg2, int64_t delay);
    static void PostHostMessage(int what, int arg1, int arg2, const std::string& extra, int64_t delay);
    static void Vibrate(int64_t milliseconds);
    static void ShowToast(const std::string& msg);
    // Overload resolution on tabId separates this from the inline Upload101 below: a string or
    // string literal comes here, while an int, including a plain 0, picks the one with the empty
    // body.
    static void Upload101(const std::string& operationCode, const std::string& statisticsObject,
                          const std::string& entrance, const std::string& tabId, bool success);
    static void Upload103(const std::string& operationCode, const std::string& statisticsObject,
                          const std::string& entrance, int tabId);
    static void Upload103WithTab(const std::string& operationCode, const std::string& statisticsObject,
                                 int tabId);
    static void UACTrackEvent(const std::string& eventName);
    static void UACTrackEvent(const std::string& eventName, int count);
    static void UACTrackPurchaseEvent(const std::string& eventName, int count, const std::string& value);
    static void UACTrackEventTotalCount(const std::string& eventName, int count);
    static int VERSION_CODE();
    static std::string VERSION_NAME();
    static std::string GetRequestPhead();
    static std::string GetBuyChannel();
    static int GetUserFrom();
    static std::string GetDeviceID();
    static std::string GetDeviceInfo4RedeemCode();
    static bool IsMarketExist();
    static void SetChestNotificationTime(int type, int64_t time);
    static bool SaveImageToGallery(const std::string& path, int width, int height, bool hasAlpha,
                                   const std::string& operation, const std::string& objectName,
                                   const std::string& methodName);
    static void ShareImage(const std::string& path, int width, int height, bool hasAlpha,
                           const std::string& targetPackageOrChooserTitle);
    static void CopyToClipboard(const std::string& text, const std::string& toastText);
    static std::string GetLang();
    static std::string GetCountry();
    static std::string GetDefaultCountry();
    static void SetLocalizationLanguage(const std::string& language);
    static bool IsInterstitialWild();
    static int GetSubscriptionPatternAbtest();
    static std::vector<int64_t> GetSubscriptionFakeCountAbtest();
    static bool GetInfoFlowAbtestResult();
    static void GotoPlayStore();

    // Operations that stay in the game.
    static bool IsNetworkConnected();
    // A constant, so code that branches on this group takes the branch for 0 in every session.
    static int GetSubscriptionAbtest() { return 0; }
    static int GetDeviceType() { return 0; }
    // The text is dropped, but the caller still builds it before the call, so costly formatting is
    // not saved.
    static void ShowLog(const std::string&) {}
    static void Upload101WithEntrance(const std::string&, const std::string&, const std::string&) {}
    static void Upload101WithTab(const std::string&, const std::string&, int) {}
    // Chosen whenever the fourth argument is an int, for example Upload101(a, b, c, 2, true).
    // Changing a caller's tabId between int and string therefore switches between this empty body
    // and the host upload.
    static void Upload101(const std::string&, const std::string&, const std::string&, int, bool) {}
    static void PlayVideo(const std::string&) {}
};

} // namespace quokka::host
