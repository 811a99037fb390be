/*
 * Tests the terminal type before curses takes the screen, then runs the loop between silencing and
 * restoring the engine's log. initscr would end the process on an unknown TERM, so the test lets
 * the caller refuse with a message instead.
 */
#include "terminal/TerminalFrontEnd.h"

#include <unistd.h>

#include <cstdlib>

#include "engine/base/Debug.h"
#include "terminal/TerminalLoop.h"

// Last: the terminal database's header defines names (lines, columns) as macros.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncurses.h>
#include <term.h>

namespace quokka::terminal {

std::string TerminalUnusable() {
    const char* term = std::getenv("TERM");
    if (!term || !*term) return "play draws on a terminal, and TERM is not set";
    const std::string name = term;
    int error = 0;
    if (setupterm(term, STDOUT_FILENO, &error) != OK)
        return "TERM=" + name + " is not a terminal type this system knows; set TERM to your terminal's";
    const char* cup = tigetstr(const_cast<char*>("cup"));
    // tigetstr gives null for an absent capability and -1 for a name that is not a string one.
    const bool addressable = cup && cup != reinterpret_cast<char*>(-1);
    // Frees the entry cup points into, so the answer is taken first.
    del_curterm(cur_term);
    if (!addressable)
        return "TERM=" + name +
               " cannot move the cursor, which play draws with; use a terminal such as xterm-256color, "
               "or `quokka serve` to play in a browser";
    return {};
}

cli::ExitCode RunTerminal(session::Session& session, StderrCapture& notices) {
    // The engine's console lines would scribble over the screen.
    engine::Debug::SetSink(engine::Debug::Discard);
    // The temporary loop is gone before the session closes.
    TerminalLoop(session, notices).Run();
    const cli::ExitCode code = session.CloseAndReport();
    engine::Debug::SetSink({});
    return code;
}

} // namespace quokka::terminal
