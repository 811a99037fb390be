#pragma once
#include "session/Session.h"

namespace quokka::terminal {

// The interactive terminal front end: draws the board from above, the counters,
// texts and open panels, and taps buttons on key presses or mouse clicks. Runs in
// real time until the player quits; progress is saved on the way out.
cli::ExitCode RunTerminal(session::Session& session);

} // namespace quokka::terminal
