#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/net/WebRequest.h"
#include "engine/scene/Component.h"
#include "engine/scene/Task.h"
#include "platform/HostBridge.h"

namespace quokka::gamesdk {

class PostScheduler;

// The statistics client's core: start-up, install information, configuration,
// base info and advertising id, request bodies and posting.
class GameSdkManagerBase : public engine::Component, public platform::HostMessageReceiver {
public:
    using Json = nlohmann::ordered_json;
    // The posted data on success, nothing on failure.
    using PostCallback = std::function<void(std::optional<std::string>)>;

    GameSdkManagerBase();
    ~GameSdkManagerBase() override;

    bool mInitStarted = false;
    bool mInitFinished = false;
    Json mConfig;
    std::string mServer;
    std::string mServerPath;
    std::string mDesKey;
    int32_t mPostDataTimeoutSeconds = 10;
    int32_t mGoogleAdIdTimeoutSeconds = 5;
    int32_t mMultipleDataLimit = 20;
    std::string mAndroidLibraryRoot;
    std::string mAppsflyerDevKey;
    bool mAppsFlyerDebug = false;
    std::string mSdkPackageName;
    bool mInitWindfallAuto = false;
    bool mShowGameSdkUnencryptedData = false;
    std::string mGoogleId = "unavailable";
    Json mBaseInfo = Json::object();
    std::unique_ptr<PostScheduler> mScheduler;
    bool DidInitGoogleAdId = false;

    bool initFinished() const { return mInitFinished; }
    const std::string& androidLibraryRoot() const { return mAndroidLibraryRoot; }

    void Init();
    void CheckInstallInfo();
    static int32_t GetAppVersionCode(const std::string& versionName);
    bool IsUpgradeUser(const std::string& key, const std::string& baseVersionName, bool hasGameHistory);
    void GetConfig();
    void GetBaseInfo();
    // The record of a platform other than Android.
    void FixedBaseInfo();
    void GetAdId();
    void OnGoogleAdId(const std::string& id);
    void OnGoogleAdIdTimeout();
    void CheckSdkInitFinished();
    void InitAppsFlyer();

    std::string EncryptData(const std::string& data);
    std::string JsonToData(const Json& json);
    std::string JsonToData(const std::vector<Json>& jsons);
    void SchedulePostData(const Json& json);
    void CheckSpecialProtocols();
    void PostData(const std::string& data, PostCallback callback);
    engine::Task DoPostData(std::string data, PostCallback callback);
    // At quit: waits (at most that long) for the post in flight and settles it, so a
    // body the server has confirmed is not sent again at the next launch.
    void FinishPostInFlight(double wallSeconds);
    // A whole-number setting; fallback when missing, not a number or out of range (with a log line).
    static int32_t ConfigInt(const Json& config, const char* key, int32_t fallback);
    // A statistics server's answer to a post reports success.
    static bool IsSuccessAnswer(const std::string& text);
    void LogCurlCommand(const Json& json);

    void AddUserOpenCount(int32_t addCount);
    void ResetUserOpenCount();
    int32_t GetUserOpenCount();

    // Set by Init when an Android host answers on the host bridge; a desktop has none.
    bool mOnAndroid = false;
    // The host statistics library's device-information class.
    std::string PhoneInfoClass() const { return mAndroidLibraryRoot + ".phoneinfo.PhoneInfo"; }
    // The host's answer by name: "OnGoogleAdId" with the advertising id.
    bool OnHostMessage(const std::string& method, const std::string& text) override;
    // The text with the statistics token masked, for log lines.
    std::string Loggable(std::string text) const;

protected:
    virtual void OnInit();
    virtual void OnSdkInitFinished() {}
    void Update() override;
    void OnDestroy() override;

private:
    struct InFlightPost;
    static bool PostConfirmed(const engine::WebRequest& request);

    std::string mToken;
    std::string mMaskedServerPath;
    std::shared_ptr<InFlightPost> mInFlight;
};

} // namespace quokka::gamesdk
