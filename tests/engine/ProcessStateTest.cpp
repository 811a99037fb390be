/*
 * Checks the registry of process-wide resets, in which static Registration objects put a function
 * under a stage and Reset runs what was registered. The sample resets each add a letter to one
 * shared log, so the order of the calls can be read as a string. The registrations are function
 * statics and stay in place for whatever test runs later in the same process.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/base/ProcessState.h"

using quokka::engine::ProcessState;
using Stage = ProcessState::Stage;

namespace {

std::string gLog;

void ResetScene() {
    gLog += 's';
}
void ResetGame() {
    gLog += 'g';
}
void ResetStore() {
    gLog += 'p';
}

// Registered out of stage order, and once twice: each call runs each reset once, stage by stage.
TEST(ProcessState, EachRegisteredResetRunsOncePerCallStageByStage) {
    static const ProcessState::Registration store{Stage::Stores, &ResetStore};
    static const ProcessState::Registration game{Stage::Game, &ResetGame};
    static const ProcessState::Registration scene{Stage::Scene, &ResetScene};
    const size_t games = ProcessState::Registered(Stage::Game);
    // ResetStore is already known under Stores, so naming it under Game must leave that stage's
    // count alone.
    static const ProcessState::Registration again{Stage::Game, &ResetStore};
    EXPECT_EQ(ProcessState::Registered(Stage::Game), games) << "a reset registered again is not added";

    gLog.clear();
    ProcessState::Reset();
    ProcessState::Reset();
    std::string ours;
    for (char c : gLog)
        if (c == 's' || c == 'g' || c == 'p') ours += c;
    EXPECT_EQ(ours, "sgpsgp");
}

int gLateRuns = 0;
bool gLateRegistered = false;

void RegisterLate() {
    static const bool once = [] {
        gLateRegistered = true;
        return true;
    }();
    static const ProcessState::Registration late{Stage::Scene, [] { ++gLateRuns; }};
    (void)once;
}

// State first touched by a reset registers then, and is reset from the next call on.
TEST(ProcessState, AResetMayRegisterMoreForTheNextCall) {
    static const ProcessState::Registration first{Stage::Game, &RegisterLate};
    gLateRegistered = false;
    gLateRuns = 0;
    ProcessState::Reset();
    const int inThisCall = gLateRuns;
    // When the tests are repeated in one process, the static already exists and the flag stays
    // false: the counts are then 1 and 2 instead of 0 and 1.
    if (gLateRegistered) EXPECT_EQ(inThisCall, 0) << "not in the call that registered it";
    ProcessState::Reset();
    EXPECT_EQ(gLateRuns, inThisCall + 1);
}

} // namespace
