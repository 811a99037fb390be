/*
 * Points SIGINT and SIGTERM at a handler that just notes the number in gCaught, which the static
 * queries read from the normal flow of the program.
 */
#include "cli/StopSignals.h"

#include <csignal>

namespace quokka::cli {

namespace {
// The handler can interrupt the reading code at almost any point, hence volatile and sig_atomic_t.
volatile std::sig_atomic_t gCaught = 0;
struct sigaction gOldInt, gOldTerm;

void OnSignal(int signal) {
    StopSignals::Note(signal);
}
} // namespace

StopSignals::StopSignals() {
    gCaught = 0;
    // Zeroed flags leave SA_RESTART off, so a blocking call may return early with EINTR.
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &gOldInt);
    sigaction(SIGTERM, &sa, &gOldTerm);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &gOldInt, nullptr);
    sigaction(SIGTERM, &gOldTerm, nullptr);
}

bool StopSignals::Caught() {
    return gCaught != 0;
}

ExitCode StopSignals::Code() {
    if (gCaught == SIGINT) return ExitCode::Interrupted;
    if (gCaught == SIGTERM) return ExitCode::Terminated;
    return ExitCode::Done;
}

void StopSignals::Note(int signal) {
    // The first signal decides the code.
    if (gCaught == 0) gCaught = signal;
}

} // namespace quokka::cli
