#include "terminal/TerminalFrontEnd.h"

#include "engine/base/Debug.h"
#include "terminal/TerminalLoop.h"

namespace quokka::terminal {

int RunTerminal(session::Session& session) {
    // The engine's console lines would scribble over the screen.
    engine::Debug::SetSink(engine::Debug::Discard);
    TerminalLoop(session).Run();
    int code = session.CloseAndReport();
    engine::Debug::SetSink({});
    return code;
}

} // namespace quokka::terminal
