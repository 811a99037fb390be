#include "engine/scene/FrameService.h"

#include <algorithm>

namespace quokka::engine {

namespace {
// Made on first use: services register from static initialisers in other files.
std::vector<FrameService*>& Registered() {
    static std::vector<FrameService*> services;
    return services;
}
} // namespace

FrameService::FrameService(Rank rank) : mRank(rank) {
    auto& all = Registered();
    auto at = std::upper_bound(all.begin(), all.end(), rank,
                               [](Rank r, const FrameService* s) { return r < s->mRank; });
    all.insert(at, this);
}

FrameService::~FrameService() {
    std::erase(Registered(), this);
}

const std::vector<FrameService*>& FrameService::All() {
    return Registered();
}

} // namespace quokka::engine
