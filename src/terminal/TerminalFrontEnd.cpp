#include "terminal/TerminalFrontEnd.h"

#include "engine/base/Debug.h"
#include "terminal/TerminalLoop.h"

namespace quokka::terminal {

cli::ExitCode RunTerminal(session::Session& session) {
    // The engine's console lines would scribble over the screen.
    engine::Debug::SetSink(engine::Debug::Discard);
    TerminalLoop(session).Run();
    const cli::ExitCode code = session.CloseAndReport();
    engine::Debug::SetSink({});
    return code;
}

} // namespace quokka::terminal
