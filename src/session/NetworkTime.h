#pragma once
#include <optional>

#include "engine/base/DateTime.h"

namespace quokka::session {

// Asks the configured time services (the network clock's hosts), both at once, for the
// UTC time and takes the first good answer, waiting one request's time-out (5 seconds) at
// most. Nothing when no service is configured or none answers. The tamper-resistant clock
// asks it after a reboot.
std::optional<engine::DateTime> FetchNetworkTime();

} // namespace quokka::session
