/*
 * Holds the common event fields once for several record types. Each record derives from
 * EventParams with itself as Self, so a chained setter returns the full record type and its own
 * setters stay reachable.
 */
#pragma once
#include <string>
#include <utility>

namespace quokka::gamesdk {

// The fields the event records share; setters return the record so calls chain.
template <class Self> class EventParams {
public:
    std::string OpCode = "";
    std::string StatisticsObject = "";
    std::string Position = "";
    std::string Entrance;
    // Sent as "1" unless a setter replaces it; the other fields start empty, apart from an
    // entrance passed to the constructor.
    std::string OpResult = "1";
    std::string Tab = "";
    std::string Mark = "";
    std::string RelevanceObject = "";

    Self& SetOpCode(std::string v) { return Set(OpCode, std::move(v)); }
    Self& SetStatisticsObject(std::string v) { return Set(StatisticsObject, std::move(v)); }
    Self& SetPosition(std::string v) { return Set(Position, std::move(v)); }
    Self& SetEntrance(std::string v) { return Set(Entrance, std::move(v)); }
    Self& SetOpResult(std::string v) { return Set(OpResult, std::move(v)); }
    Self& SetTab(std::string v) { return Set(Tab, std::move(v)); }
    Self& SetMark(std::string v) { return Set(Mark, std::move(v)); }
    Self& SetRelevanceObject(std::string v) { return Set(RelevanceObject, std::move(v)); }

protected:
    explicit EventParams(std::string entrance = "") : Entrance(std::move(entrance)) {}
    // The cast is valid only when the object really is a Self, so a record must name itself as the
    // template argument.
    Self& Set(std::string& field, std::string v) {
        field = std::move(v);
        return static_cast<Self&>(*this);
    }
};

} // namespace quokka::gamesdk
