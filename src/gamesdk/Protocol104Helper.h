#pragma once
#include <cstdint>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace quokka::gamesdk {

// The A/B records: request results and the retention report every eight hours.
class Protocol104Helper : public engine::Component {
public:
    // On the scene object "Protocol104Helper", made at first use and kept across scenes.
    static Protocol104Helper* Instance();

    void StartPolling();
    engine::Task Protocol104Polling();
    // A negative time means now; whole seconds since 1970.
    void RecordProtocol104Time(int64_t time);
    bool IsTimeToProtocol104();

    void Protocol104ForRequest(const std::string& sId, const std::string& statusCode,
                               const std::string& exceptionInfo);
    bool NeedProtocol104ForRetention();
    void Protocol104ForRetention();
    void SaveDataForRetention(const std::string& sid, const std::string& filterId,
                              const std::string& abtestId);

private:
    static engine::Ref<Protocol104Helper> sInstance;
    engine::TaskHandle mPolling;
};

} // namespace quokka::gamesdk
