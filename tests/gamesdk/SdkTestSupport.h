/*
 * Gives the SDK tests a common ground: debug output is collected in memory, and an environment
 * variable points the statistics client at a settings file in the test's own directory. Helpers
 * then run engine frames, search the collected log and read the scheduler's queue file.
 */
#pragma once
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/TestSupport.h"
#include "engine/base/Debug.h"
#include "engine/scene/Engine.h"
#include "gamesdk/GameSdkManager.h"
#include "platform/AppsFlyer.h"
#include "support/StatsClient.h"

namespace quokka::test {

// A fresh engine, data directory and statistics settings for each test.
class SdkTest : public EngineTest {
protected:
    // The base class comes first because `dir` is used below. The variable must be set before a
    // test touches the manager, or the settings would be looked for elsewhere.
    void SetUp() override {
        EngineTest::SetUp();
        engine::Debug::SetSink([this](engine::Debug::Level, std::string_view text) {
            // Log lines can come from other threads, such as the scheduler's writer. The view is
            // copied into a string, as its text need not outlast the call.
            std::lock_guard lock(logMutex);
            logLines.emplace_back(text);
        });
        settingsPath = (dir / "gamesdk_settings.json").string();
        ::setenv("QUOKKA_GAMESDK_SETTINGS", settingsPath.c_str(), 1);
        WriteSettings({{"server", "http://127.0.0.1:1"}});
    }
    void TearDown() override {
        // The client goes while its settings file is still named.
        engine::ProcessState::Reset();
        ::unsetenv("QUOKKA_GAMESDK_SETTINGS");
        // The sink captures the fixture, so it has to be removed before the members it writes to
        // are destroyed.
        engine::Debug::SetSink({});
        EngineTest::TearDown();
    }
    // Replaces the whole file; settings from an earlier call are not merged.
    void WriteSettings(const nlohmann::ordered_json& settings) {
        std::ofstream(settingsPath) << settings.dump();
    }

    // Runs frames until the predicate holds or the wall-clock limit passes.
    static bool PumpUntil(const std::function<bool()>& pred, double wallSeconds = 10, float dt = 1.0f / 60) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (std::chrono::steady_clock::now() < end) {
            // A frame runs before the predicate is asked, so even a condition that already holds
            // costs one frame. Engine time advances by dt per frame, independent of the wall-clock
            // limit.
            engine::Engine::Frame(dt);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    static void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i)
            engine::Engine::Frame(dt);
    }
    // Searches everything logged since SetUp, so a message from an earlier step of the same test
    // matches too.
    bool Logged(const std::string& part) {
        std::lock_guard lock(logMutex);
        for (auto& l : logLines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::string ReadQueueFile() {
        // A file that is missing reads as an empty string, the same as an empty file.
        std::ifstream in(dir / "post_datas.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string settingsPath;
    std::mutex logMutex;
    std::vector<std::string> logLines;
};

} // namespace quokka::test
