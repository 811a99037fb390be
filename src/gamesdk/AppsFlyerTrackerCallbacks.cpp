/*
 * Logs what the attribution SDK reports and acts on two of the results. Conversion data that
 * GameSdkManager accepts is stored in PlayerPrefs and marked for upload, and a generated store
 * link is opened. The other callbacks end in the log.
 */
#include "gamesdk/AppsFlyerTrackerCallbacks.h"

#include <fmt/format.h>

#include "engine/base/Application.h"
#include "engine/base/ProcessState.h"
#include "engine/scene/Time.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "gamesdk/GameSdkManager.h"
#include "gamesdk/Key.h"
#include "gamesdk/PostScheduler.h"

namespace quokka::gamesdk {

bool AppsFlyerTrackerCallbacks::sLogEnabled = false;

namespace {
std::string Seconds() {
    // The cast to float keeps the text short, as fmt prints as many digits as the type needs to
    // round-trip.
    return fmt::format("{}", static_cast<float>(engine::Time::SinceStart()));
}
} // namespace

void AppsFlyerTrackerCallbacks::Start() {
    printCallback("AppsFlyerTrackerCallbacks.Start: time=" + Seconds());
}

void AppsFlyerTrackerCallbacks::didReceiveConversionData(const std::string& conversionData) {
    printCallback("AppsFlyerTrackerCallbacks:: got conversion data = " + conversionData +
                  " time=" + Seconds());
    // Instance() creates and initialises the manager if this callback comes before any other use.
    GameSdkManager* manager = GameSdkManager::Instance();
    // Repeated data, or data that would not improve on the stored kind, stops here and leaves both
    // preferences untouched.
    if (!manager->ShouldUseThisConversionData(conversionData)) return;
    engine::PlayerPrefs::SetString(Key::PrefAppsFlyerData, conversionData);
    // Data and flag are both written before the check below, so it sees them together.
    engine::PlayerPrefs::SetInt(Key::PrefNeedUpload45, 1);
    // Before initialisation ends nothing is sent from here; GameSdkManager::OnSdkInitFinished runs
    // the scheduler's check later.
    if (manager->initFinished()) manager->CheckSpecialProtocols();
}

void AppsFlyerTrackerCallbacks::didReceiveConversionDataWithError(const std::string& error) {
    // Conversion data stored earlier stays in force after an error.
    printCallback("AppsFlyerTrackerCallbacks:: got conversion data error = " + error);
}
void AppsFlyerTrackerCallbacks::didFinishValidateReceipt(const std::string& result) {
    printCallback("AppsFlyerTrackerCallbacks:: got didFinishValidateReceipt  = " + result);
}
void AppsFlyerTrackerCallbacks::didFinishValidateReceiptWithError(const std::string& error) {
    printCallback("AppsFlyerTrackerCallbacks:: got idFinishValidateReceiptWithError error = " + error);
}
void AppsFlyerTrackerCallbacks::onAppOpenAttribution(const std::string& data) {
    printCallback("AppsFlyerTrackerCallbacks:: got onAppOpenAttribution  = " + data);
}
void AppsFlyerTrackerCallbacks::onAppOpenAttributionFailure(const std::string& error) {
    printCallback("AppsFlyerTrackerCallbacks:: got onAppOpenAttributionFailure error = " + error);
}
void AppsFlyerTrackerCallbacks::onInAppBillingSuccess() {
    printCallback("AppsFlyerTrackerCallbacks:: got onInAppBillingSuccess succcess");
}
void AppsFlyerTrackerCallbacks::onInAppBillingFailure(const std::string& error) {
    printCallback("AppsFlyerTrackerCallbacks:: got onInAppBillingFailure error = " + error);
}
void AppsFlyerTrackerCallbacks::onInviteLinkGenerated(const std::string& link) {
    printCallback("AppsFlyerTrackerCallbacks:: generated userInviteLink " + link);
}
void AppsFlyerTrackerCallbacks::onOpenStoreLinkGenerated(const std::string& link) {
    printCallback("onOpenStoreLinkGenerated:: generated store link " + link);
    engine::Application::OpenURL(link);
}

void AppsFlyerTrackerCallbacks::printCallback(const std::string& message) {
    foundation::Log::I(message);
}

namespace {
// The flag is static and outlives any one component, so its reset is registered with the process
// state instead of being tied to an object.
const engine::ProcessState::Registration kProcessState{
    engine::ProcessState::Stage::Game, [] { AppsFlyerTrackerCallbacks::sLogEnabled = false; }};
} // namespace

} // namespace quokka::gamesdk
