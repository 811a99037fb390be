#pragma once
#include <cstdint>

#include "gamesdk/EventParams.h"

namespace quokka::gamesdk {

// Fields of an order record: the event fields with entrance "0", and the order type.
class Protocol59Params : public EventParams<Protocol59Params> {
public:
    Protocol59Params() : EventParams("0") {}
    int32_t OrderType = 1;
    Protocol59Params& SetOrderType(int32_t v) {
        OrderType = v;
        return *this;
    }
};

} // namespace quokka::gamesdk
