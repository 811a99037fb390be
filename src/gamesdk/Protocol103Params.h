#pragma once
#include "gamesdk/EventParams.h"

namespace quokka::gamesdk {

// Fields of an event record 103.
class Protocol103Params : public EventParams<Protocol103Params> {};

} // namespace quokka::gamesdk
