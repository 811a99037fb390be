#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace quokka::gamesdk {

// Fields of an event record; setters return the record so calls chain.
class Protocol59Params {
public:
    std::string OpCode = "";
    std::string StatisticsObject = "";
    std::string Position = "";
    std::string Entrance = "0";
    std::string OpResult = "1";
    std::string Tab = "";
    std::string Mark = "";
    std::string RelevanceObject = "";
    int32_t OrderType = 1;
    Protocol59Params& SetOpCode(std::string v) {
        OpCode = std::move(v);
        return *this;
    }
    Protocol59Params& SetStatisticsObject(std::string v) {
        StatisticsObject = std::move(v);
        return *this;
    }
    Protocol59Params& SetPosition(std::string v) {
        Position = std::move(v);
        return *this;
    }
    Protocol59Params& SetEntrance(std::string v) {
        Entrance = std::move(v);
        return *this;
    }
    Protocol59Params& SetOpResult(std::string v) {
        OpResult = std::move(v);
        return *this;
    }
    Protocol59Params& SetTab(std::string v) {
        Tab = std::move(v);
        return *this;
    }
    Protocol59Params& SetMark(std::string v) {
        Mark = std::move(v);
        return *this;
    }
    Protocol59Params& SetRelevanceObject(std::string v) {
        RelevanceObject = std::move(v);
        return *this;
    }
    Protocol59Params& SetOrderType(int32_t v) {
        OrderType = v;
        return *this;
    }
};

} // namespace quokka::gamesdk
