#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Object.h"
#include "gamesdk/GameSdkManagerBase.h"
#include "gamesdk/Protocol103Params.h"
#include "gamesdk/Protocol104Params.h"
#include "gamesdk/Protocol105Params.h"
#include "gamesdk/Protocol59Params.h"

namespace quokka::gamesdk {

// The statistics client as the game sees it: one instance on the scene object
// "GameSdkManager", created and started at the first Instance().
class GameSdkManager : public GameSdkManagerBase {
public:
    // The plan data of an A/B answer, or nothing.
    using AbTestCallback = std::function<void(std::optional<Json>)>;

    static GameSdkManager* Instance();
    // The instance when one exists, without creating it.
    static GameSdkManager* Existing();

    std::vector<std::function<void()>> mOnInitFinishedListener;
    std::optional<Json> mData19;
    std::optional<Json> mDataAbTest;

    void AddInitFinishedListener(std::function<void()> listener);

    // Records handed to the upload queue and records the server confirmed, both counted
    // since the install (the queue's stored counters); their difference is still waiting.
    int32_t QueuedCount() const;
    int32_t DeliveredCount() const;

    void Protocol19();
    void Protocol45(const std::string& conversionData);
    void Protocol103(const Protocol103Params& params);
    void Protocol104(const Protocol104Params& params);
    void Protocol59(const Protocol59Params& params);
    void Protocol105(const Protocol105Params& params);

    bool ShouldUseThisConversionData(const std::string& conversionData);
    bool DidReceiveAppsFlyerData();
    bool IsOrganicUser(bool returnValueIfDidNotReceiveAppsFlyerData);
    bool IsOrganicUser(const std::string& appsFlyerData);
    bool IsOrganicUser(const char* appsFlyerData) { return IsOrganicUser(std::string(appsFlyerData)); }
    // The campaign query; may set a missing "agency" to the text "null" in data.
    std::string getUtmSource(Json& data);
    std::string getConversionField(const Json& data, const std::string& key, const std::string& alterKey);

    void AbTest(bool isUpgradeUser, AbTestCallback callback);
    // What a successful A/B answer carries; ReadAbTestAnswer gives nothing for an
    // answer that failed or cannot be read (with a log line for a broken one).
    struct AbTestAnswer {
        Json datas;
        std::string status;
        std::string filterId;
        std::string abtestId;
    };
    static std::optional<AbTestAnswer> ReadAbTestAnswer(const std::string& text, std::string_view desKey);
    engine::Task AbTestRequest(std::string url, std::string signature, AbTestCallback callback);

protected:
    void OnSdkInitFinished() override;

private:
    static engine::Ref<GameSdkManager> sIntance;
    // The members every event record starts with, after "pn".
    Json EventHead(int pn);
};

} // namespace quokka::gamesdk
