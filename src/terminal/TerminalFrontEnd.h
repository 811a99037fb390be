#pragma once
#include <string>

#include "session/Session.h"
#include "terminal/StderrCapture.h"

namespace quokka::terminal {

// Why the game cannot be drawn on this terminal (TERM unset, unknown, or without cursor
// addressing, as TERM=dumb), in one line; empty when it can.
std::string TerminalUnusable();

// The interactive terminal front end: draws the board from above, the counters,
// texts and open panels, and taps buttons on key presses or mouse clicks. Runs in
// real time until the player quits or a stop signal comes; progress is saved on the way
// out. The lines captured from stderr show in the game as notices.
cli::ExitCode RunTerminal(session::Session& session, StderrCapture& notices);

} // namespace quokka::terminal
