/*
 * Gives each derived test an empty data directory and resets process-wide state before and after
 * it. A fixture that overrides SetUp should call this one first, so that its own settings come
 * after the reset.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/ProcessState.h"
#include "engine/scene/Engine.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/AsyncTaskScheduler.h"
#include "foundation/EventDispatcher.h"
#include "remote/DateTimeManager.h"

namespace quokka::testing {

// A fresh persistent data directory and preference store, and no scheduler or clock left over.
class RemoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::Reset();
        // The process id keeps test processes that run side by side out of each other's
        // directories.
        dir = std::filesystem::temp_directory_path() /
              ("quokka-remote-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::Application::SetPersistentDataPath(dir.string());
        engine::PlayerPrefs::Open((dir / "prefs.sqlite").string());
    }
    void TearDown() override {
        engine::ProcessState::Reset();
        // A derived fixture may have installed a fixed time, which must not reach the next test.
        engine::Clock::SetLocalSource(nullptr);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

} // namespace quokka::testing
