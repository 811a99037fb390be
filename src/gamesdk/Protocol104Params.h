#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace quokka::gamesdk {

// Fields of an event record; setters return the record so calls chain.
class Protocol104Params {
public:
    std::string OpCode = "";
    std::string StatisticsObject = "";
    std::string Position = "";
    std::string Entrance = "";
    std::string OpResult = "1";
    std::string Tab = "";
    std::string Mark = "";
    std::string RelevanceObject = "";

    Protocol104Params& SetOpCode(std::string v) {
        OpCode = std::move(v);
        return *this;
    }
    Protocol104Params& SetStatisticsObject(std::string v) {
        StatisticsObject = std::move(v);
        return *this;
    }
    Protocol104Params& SetPosition(std::string v) {
        Position = std::move(v);
        return *this;
    }
    Protocol104Params& SetEntrance(std::string v) {
        Entrance = std::move(v);
        return *this;
    }
    Protocol104Params& SetOpResult(std::string v) {
        OpResult = std::move(v);
        return *this;
    }
    Protocol104Params& SetTab(std::string v) {
        Tab = std::move(v);
        return *this;
    }
    Protocol104Params& SetMark(std::string v) {
        Mark = std::move(v);
        return *this;
    }
    Protocol104Params& SetRelevanceObject(std::string v) {
        RelevanceObject = std::move(v);
        return *this;
    }
};

} // namespace quokka::gamesdk
