/*
 * Gathers the values of one advertising event, starting from empty texts and source 0, so a field
 * that is not set keeps that default.
 */
#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace quokka::gamesdk {

// Fields of an advertising-event record; setters return the record so calls chain.
class Protocol105Params {
public:
    std::string AdIdFor105Protocol = "";
    std::string AdId2For105Protocol = "";
    std::string Position = "";
    std::string StatisticsEvent = "";
    std::string EventResult = "";
    int32_t AdSource = 0;
    std::string ThirdPartyId = "";

    // The text is taken by value and moved in: a temporary is not copied, and a caller's named
    // string stays as it was.
    Protocol105Params& SetAdIdFor105Protocol(std::string v) {
        AdIdFor105Protocol = std::move(v);
        // This is a reference to the same record, so a chain begun on a temporary must be copied
        // or used before the full expression ends.
        return *this;
    }
    Protocol105Params& SetAdId2For105Protocol(std::string v) {
        AdId2For105Protocol = std::move(v);
        return *this;
    }
    Protocol105Params& SetPosition(std::string v) {
        Position = std::move(v);
        return *this;
    }
    Protocol105Params& SetStatisticsEvent(std::string v) {
        StatisticsEvent = std::move(v);
        return *this;
    }
    Protocol105Params& SetEventResult(std::string v) {
        EventResult = std::move(v);
        return *this;
    }
    Protocol105Params& SetAdSource(int32_t v) {
        AdSource = v;
        return *this;
    }
    Protocol105Params& SetThirdPartyId(std::string v) {
        ThirdPartyId = std::move(v);
        return *this;
    }
};

} // namespace quokka::gamesdk
