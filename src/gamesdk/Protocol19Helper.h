#pragma once
#include <cstdint>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace quokka::gamesdk {

// Repeats the open-count record every eight hours.
class Protocol19Helper : public engine::Component {
public:
    // On the scene object "Protocol19Helper", made at first use and kept across scenes.
    static Protocol19Helper* Instance();

    void StartPolling();
    engine::Task Protocol19Polling();
    // A negative time means now; whole seconds since 1970.
    void RecordProtocol19Time(int64_t time);
    bool IsTimeToProtocol19();

private:
    static engine::Ref<Protocol19Helper> sInstance;
    engine::TaskHandle mPolling;
};

} // namespace quokka::gamesdk
