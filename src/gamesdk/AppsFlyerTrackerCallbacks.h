/*
 * Declares the scene component that takes attribution, receipt, billing and link results as plain
 * text and passes each to printCallback. Conversion data is also handed on to GameSdkManager's
 * rules and the preferences.
 */
#pragma once
#include <string>

#include "engine/scene/Component.h"
#include "platform/AppsFlyerConversionListener.h"

namespace quokka::gamesdk {

// Receives the attribution SDK's results on the scene object "AppsFlyerTrackerCallbacks".
class AppsFlyerTrackerCallbacks : public engine::Component, public platform::AppsFlyerConversionListener {
public:
    // One flag for all instances; the source file registers its reset to false.
    static bool sLogEnabled;

    // The raw JSON text is kept as received, because later comparisons are made on the exact
    // string.
    void didReceiveConversionData(const std::string& conversionData) override;
    void didReceiveConversionDataWithError(const std::string& error) override;
    void didFinishValidateReceipt(const std::string& result);
    void didFinishValidateReceiptWithError(const std::string& error);
    void onAppOpenAttribution(const std::string& data);
    void onAppOpenAttributionFailure(const std::string& error);
    void onInAppBillingSuccess();
    void onInAppBillingFailure(const std::string& error);
    void onInviteLinkGenerated(const std::string& link);
    void onOpenStoreLinkGenerated(const std::string& link);
    void printCallback(const std::string& message);

protected:
    void Start() override;
};

} // namespace quokka::gamesdk
