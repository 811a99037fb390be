#pragma once
#include "gamesdk/EventParams.h"

namespace quokka::gamesdk {

// Fields of an event record 104.
class Protocol104Params : public EventParams<Protocol104Params> {};

} // namespace quokka::gamesdk
