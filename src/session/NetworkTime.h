#pragma once
#include <optional>

#include "engine/base/DateTime.h"

namespace quokka::session {

// Asks the configured time services (the network clock's hosts), in order, for the
// UTC time and waits for the answer (5 seconds each at most). Nothing when no
// service is configured or none answers. The tamper-resistant clock asks it after a reboot.
std::optional<engine::DateTime> FetchNetworkTime();

} // namespace quokka::session
