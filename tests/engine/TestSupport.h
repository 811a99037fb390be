/*
 * Gives each engine test a reset process state, an empty data directory and an open preferences
 * store, and takes them away afterwards. A fixture that overrides SetUp or TearDown has to call
 * the one here as well.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/Debug.h"
#include "engine/base/ProcessState.h"
#include "engine/scene/Engine.h"
#include "engine/store/PlayerPrefs.h"

namespace quokka::test {

// A fresh engine and persistent data directory for each test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::Reset();
        // The process id keeps test programs running side by side apart.
        dir = std::filesystem::temp_directory_path() /
              ("quokka-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::Application::SetPersistentDataPath(dir.string());
        engine::PlayerPrefs::Open((dir / "prefs.sqlite").string());
    }
    void TearDown() override {
        engine::ProcessState::Reset();
        // Test sources may point into the fixture, so they must not outlast it.
        engine::Clock::SetLocalSource({});
        engine::SecureClock::SetSource({});
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

} // namespace quokka::test
