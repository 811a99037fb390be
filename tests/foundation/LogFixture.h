/*
 * Gives log tests a private directory, known time and a record of console output, and offers raw
 * access to the files below its Log folder. SetUp installs the path, clock and sink in
 * process-wide state, so TearDown has to undo them.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/Debug.h"
#include "engine/base/ProcessState.h"
#include "foundation/RecyclerFile.h"

// A fresh persistent data directory per test, a fixed local clock and the
// engine console captured.
class LogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        quokka::engine::ProcessState::Reset();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite, test name and process id together keep parallel runs apart; leftovers under the
        // same name are deleted next.
        mDir = fs::temp_directory_path() / (std::string("quokka-log-") + info->test_suite_name() + "-" +
                                            info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        quokka::engine::Application::SetPersistentDataPath(mDir.string());
        quokka::engine::Clock::SetLocalSource([] {
            return quokka::engine::DateTime::FromParts(2026, 3, 14, 9, 26, 53,
                                                       quokka::engine::DateTime::Kind::Local);
        });
        quokka::engine::Debug::SetEnabled(true);
        // The sink holds this fixture's address, so TearDown must replace it before the fixture
        // dies. The text is copied because a view does not own its characters.
        quokka::engine::Debug::SetSink([this](quokka::engine::Debug::Level level, std::string_view text) {
            console.emplace_back(level, std::string(text));
        });
    }
    void TearDown() override {
        quokka::engine::ProcessState::Reset();
        quokka::engine::Debug::SetSink({});
        quokka::engine::Clock::SetLocalSource({});
        std::filesystem::remove_all(mDir);
    }

    std::filesystem::path LogPath(const std::string& name) const { return mDir / "Log" / name; }
    // Binary mode keeps byte offsets exact. A file that cannot be opened reads as an empty string.
    std::string ReadBytes(const std::string& name) const {
        std::ifstream in(LogPath(name), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The temporary stream closes at the end of its statement, so the bytes are written out before
    // the caller goes on.
    void WriteBytes(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(mDir / "Log");
        std::ofstream(LogPath(name), std::ios::binary) << bytes;
    }

    std::filesystem::path mDir;
    std::vector<std::pair<quokka::engine::Debug::Level, std::string>> console;
};
