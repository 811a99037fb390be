/*
 * Forwards calls to the Android host through HostBridge, by class and method name. Requests go to
 * the current activity, to static methods of Java classes, or to the statistics uploader's
 * instance, and HostBridge::As turns replies into C++ types. The compiler cannot check the names,
 * argument order or argument types, so they have to change together with the Java side. Only the
 * host's presence and the screen density are cached, and both are cleared by the registration at
 * the end.
 */
#include "host/AppUtils.h"

#include "engine/base/Application.h"
#include "engine/base/ProcessState.h"
#include "foundation/Log.h"

namespace quokka::host {

// 0 is not asked yet, 1 is a host that answered, -1 is one that threw.
int AppUtils::sHasHost = 0;
float AppUtils::sScreenDensity = 0;

using platform::HostArgs;
using platform::HostBridge;
using platform::HostValue;

namespace {
const char* kStage = "com.work.util.StageAppUtils";
const char* kAbtest = "com.base.outside.AbtestSdk";
const char* kUac = "com.uac.UACTracker";

// The activity is looked up on each call and not stored, so a recreated activity is picked up by
// the next one.
HostValue OnActivity(const std::string& method, const HostArgs& args = {}) {
    return HostBridge::Call(AppUtils::GetContext(), method, args);
}
// Adds no context by itself: methods that expect one get their arguments through Ctx, while
// getBuychannel and getUseFrom are called with none.
HostValue Stage(const std::string& method, HostArgs args = {}) {
    return HostBridge::CallStatic(kStage, method, args);
}
// Puts the activity in front, where these host methods take their context: Ctx({type, time})
// becomes activity, type, time.
HostArgs Ctx(HostArgs rest) {
    rest.insert(rest.begin(), AppUtils::GetContext());
    return rest;
}
HostValue Uploader() {
    return HostBridge::CallStatic("com.base.statistics.StatisticsUploader", "getInstance",
                                  {AppUtils::GetContext()});
}
} // namespace

HostValue AppUtils::GetContext() {
    return HostBridge::CurrentActivity();
}

// Presence is judged by whether the call goes through, not by what it returns: even an answer of
// false from isHost would count as a host. Both outcomes are remembered, so a missing method costs
// one exception and not one per call. An exception other than HostError passes to the caller and
// leaves the question open.
bool AppUtils::HasHost() {
    if (sHasHost == 0) {
        try {
            OnActivity("isHost");
            sHasHost = 1;
        } catch (const platform::HostError&) {
            sHasHost = -1;
        }
    }
    return sHasHost > 0;
}

void AppUtils::ReadyToHideSplashScreen(float restSeconds) {
    foundation::Log::print("ReadyToHideSplashScreen Android");
    OnActivity("readyToHideSplashScreen", {restSeconds});
}

void AppUtils::HideSplashScreen() {
    foundation::Log::print("HideSplashScreen Android");
    OnActivity("hideSplashScreen");
}

float AppUtils::GetScreenDensity() {
    // Without a host the density is worked out from the engine's dpi and not cached: 480 dpi gives
    // 2.0.
    if (!HasHost()) return engine::Screen::Dpi() / 240.0f;
    if (sScreenDensity != 0) return sScreenDensity;
    // A zero answer is not kept, so the host is asked again next time.
    sScreenDensity = HostBridge::As<float>(OnActivity("getScreenDensity"), "screen density");
    return sScreenDensity;
}

std::string AppUtils::GetInternalStorage() {
    return HostBridge::As<std::string>(OnActivity("getInternalStorage"), "storage path");
}
void AppUtils::SendHostMessage(int what, int a, int b) {
    OnActivity("sendMessage", {what, a, b});
}
void AppUtils::SendHostMessage(int what, int a, int b, const std::string& extra) {
    OnActivity("sendMessage", {what, a, b, extra});
}
void AppUtils::PostHostMessage(int what, int a, int b, int64_t delay) {
    // The host method is named PostHostMessage here but PostMessage in the overload with extra, so
    // the two names are not interchangeable.
    OnActivity("PostHostMessage", {what, a, b, delay});
}
void AppUtils::PostHostMessage(int what, int a, int b, const std::string& extra, int64_t delay) {
    OnActivity("PostMessage", {what, a, b, extra, delay});
}
void AppUtils::Vibrate(int64_t ms) {
    // The vibrator is a host object fetched from the activity first and then called itself.
    // Android's vibrate takes a long, which the 64-bit ms matches, and needs the VIBRATE
    // permission in the manifest.
    HostValue vibrator = OnActivity("getSystemService", {std::string("vibrator")});
    HostBridge::Call(vibrator, "vibrate", {ms});
}
void AppUtils::ShowToast(const std::string& msg) {
    // The duration constant is read from the Toast class instead of being copied here. makeText
    // only builds the toast; nothing appears until show is called.
    HostValue length = HostBridge::GetStatic("android.widget.Toast", "LENGTH_SHORT");
    HostValue toast = HostBridge::CallStatic("android.widget.Toast", "makeText", {GetContext(), msg, length});
    HostBridge::Call(toast, "show");
}
void AppUtils::Upload101(const std::string& op, const std::string& obj, const std::string& entrance,
                         const std::string& tab, bool success) {
    HostBridge::Call(Uploader(), "upload101Statistics", {op, obj, entrance, tab, success});
}
void AppUtils::Upload103(const std::string& op, const std::string& obj, const std::string& entrance,
                         int tab) {
    // The host takes tab before entrance, the reverse of this method's own parameters. Both are
    // passed untyped, so a swap would still compile.
    HostBridge::Call(Uploader(), "upload103Statistics", {op, obj, tab, entrance});
}
void AppUtils::Upload103WithTab(const std::string& op, const std::string& obj, int tab) {
    // Leaving out the entrance selects the host's three-argument form of the same method.
    HostBridge::Call(Uploader(), "upload103Statistics", {op, obj, tab});
}
void AppUtils::UACTrackEvent(const std::string& e) {
    HostBridge::CallStatic(kUac, "trackEvent", Ctx({e}));
}
void AppUtils::UACTrackEvent(const std::string& e, int n) {
    HostBridge::CallStatic(kUac, "trackEvent", Ctx({e, n}));
}
void AppUtils::UACTrackPurchaseEvent(const std::string& e, int n, const std::string& v) {
    HostBridge::CallStatic(kUac, "trackPurchaseEvent", Ctx({e, n, v}));
}
void AppUtils::UACTrackEventTotalCount(const std::string& e, int n) {
    HostBridge::CallStatic(kUac, "trackEventTotalCount", Ctx({e, n}));
}
int AppUtils::VERSION_CODE() {
    // BuildConfig is generated by the Android build and holds the version as a static field, so it
    // is read and not called. The class is found by name at run time, so code shrinking has to
    // keep it.
    return HostBridge::As<int>(HostBridge::GetStatic("com.tintly.grownupshades.BuildConfig", "VERSION_CODE"),
                               "version code");
}
std::string AppUtils::VERSION_NAME() {
    return HostBridge::As<std::string>(
        HostBridge::GetStatic("com.tintly.grownupshades.BuildConfig", "VERSION_NAME"), "version name");
}
std::string AppUtils::GetRequestPhead() {
    return HostBridge::As<std::string>(Stage("getPhead", Ctx({})), "phead");
}
std::string AppUtils::GetBuyChannel() {
    // The host spells this getBuychannel, and getUseFrom below also differs from its C++ name.
    // Java method names are case-sensitive, so both must stay as they are.
    return HostBridge::As<std::string>(Stage("getBuychannel"), "channel");
}
int AppUtils::GetUserFrom() {
    return HostBridge::As<int>(Stage("getUseFrom"), "user from");
}
std::string AppUtils::GetDeviceID() {
    return HostBridge::As<std::string>(Stage("getAndroidId", Ctx({})), "id");
}
std::string AppUtils::GetDeviceInfo4RedeemCode() {
    return HostBridge::As<std::string>(Stage("getDeviceInfo", Ctx({})), "device info");
}
bool AppUtils::IsMarketExist() {
    return HostBridge::As<bool>(Stage("isMarketExist", Ctx({})), "market");
}
void AppUtils::SetChestNotificationTime(int type, int64_t time) {
    Stage("setChestNotificationTime", Ctx({type, time}));
}
bool AppUtils::SaveImageToGallery(const std::string& path, int w, int h, bool alpha, const std::string& op,
                                  const std::string& objectName, const std::string& methodName) {
    // The result is the host's direct answer to the call. objectName and methodName are passed on
    // as text and not used here.
    return HostBridge::As<bool>(
        Stage("saveImageToGallery", Ctx({path, w, h, alpha, op, objectName, methodName})), "accepted");
}
void AppUtils::ShareImage(const std::string& path, int w, int h, bool alpha, const std::string& target) {
    Stage("shareImage", Ctx({path, w, h, alpha, target}));
}
void AppUtils::CopyToClipboard(const std::string& text, const std::string& toast) {
    // This host name starts with a capital, unlike the other methods called through Stage.
    Stage("CopyToClipboard", Ctx({text, toast}));
}
std::string AppUtils::GetLang() {
    return HostBridge::As<std::string>(Stage("getLang", Ctx({})), "lang");
}
std::string AppUtils::GetCountry() {
    return HostBridge::As<std::string>(Stage("getCountry", Ctx({})), "country");
}
std::string AppUtils::GetDefaultCountry() {
    return HostBridge::As<std::string>(Stage("getDefaultCountry", Ctx({})), "country");
}
void AppUtils::SetLocalizationLanguage(const std::string& language) {
    Stage("setLocalizationLanguage", Ctx({language}));
}
bool AppUtils::IsInterstitialWild() {
    return HostBridge::As<bool>(HostBridge::CallStatic(kAbtest, "isInterstitialWild", {GetContext()}), "ab");
}
int AppUtils::GetSubscriptionPatternAbtest() {
    return HostBridge::As<int>(
        HostBridge::CallStatic(kAbtest, "GetSubscriptionPatternAbtest", {GetContext()}), "ab");
}
std::vector<int64_t> AppUtils::GetSubscriptionFakeCountAbtest() {
    // The reply is a whole list, converted in one step to 64-bit numbers.
    return HostBridge::As<std::vector<int64_t>>(
        HostBridge::CallStatic(kAbtest, "GetSubscriptionFakeCountAbtest", {GetContext()}), "ab");
}
bool AppUtils::GetInfoFlowAbtestResult() {
    return HostBridge::As<bool>(HostBridge::CallStatic(kAbtest, "GetInfoFlowAbtestResult", {GetContext()}),
                                "ab");
}
void AppUtils::GotoPlayStore() {
    HostBridge::CallStatic("com.zeq512.stones.util.AppUtil", "goToGooglePlayStore", {GetContext()});
}
bool AppUtils::IsNetworkConnected() {
    // Any state but NotReachable counts as connected. That tells of a network, not that a given
    // server answers. The engine is asked here, so HasHost plays no part.
    return engine::Application::InternetReachability() != engine::NetworkReachability::NotReachable;
}

namespace {
// The host's answers are cached: they go with the host bridge's classes.
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game, [] {
                                                           // Back to not asked: a -1 left over from an earlier
                                                           // bridge would otherwise keep HasHost false for
                                                           // good.
                                                           AppUtils::sHasHost = 0;
                                                           // Zero makes GetScreenDensity ask the host again.
                                                           AppUtils::sScreenDensity = 0;
                                                       }};
} // namespace

} // namespace quokka::host
