/*
 * Checks which source each GlobalConfig setting is taken from: the packaged file, a file named by
 * QUOKKA_SETTINGS, or an environment variable for a single setting. The environment belongs to the
 * whole process, so a test that changes it calls Reload afterwards, and the fixture clears the
 * variables and reloads both before and after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/GlobalConfig.h"
#include "engine/base/Resources.h"

using quokka::core::GlobalConfig;

namespace {
class GlobalConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        quokka::engine::Resources::SetRoot(QUOKKA_DATA_DIR);
        for (const char* v : {"QUOKKA_SETTINGS", "QUOKKA_PRO_KEY", "QUOKKA_POLICY_LINK", "QUOKKA_APP_ID"})
            unsetenv(v);
        // Comes after the variables are cleared, or values from the surrounding environment could
        // be loaded again.
        GlobalConfig::Reload();
    }
    void TearDown() override { SetUp(); }
};
} // namespace

TEST_F(GlobalConfigTest, PackagedSettingsHaveTheExpectedForms) {
    EXPECT_EQ(GlobalConfig::PRO_KEY().size(), 24u);
    EXPECT_EQ(GlobalConfig::ACCESS_KEY().size(), 32u);
    EXPECT_EQ(GlobalConfig::WINDFALL_KEY().size(), 25u);
    EXPECT_EQ(GlobalConfig::WINDFALL_SECRET().size(), 32u);
    EXPECT_EQ(GlobalConfig::APP_ID().size(), 10u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(GlobalConfig::policyLink().rfind("https://", 0), 0u);
    EXPECT_EQ(GlobalConfig::termsUseLink().rfind("https://", 0), 0u);
    EXPECT_NE(GlobalConfig::contactEmail().find('@'), std::string::npos);
    EXPECT_EQ(GlobalConfig::storeDetailsLink().rfind("https://", 0), 0u);
    EXPECT_EQ(GlobalConfig::testPackName(), GlobalConfig::packName() + ".test");
    EXPECT_STREQ(GlobalConfig::gameName, "Quokka Spinner");
    EXPECT_EQ(GlobalConfig::CID, 550);
    EXPECT_EQ(GlobalConfig::ID_103, 2392);
}

TEST_F(GlobalConfigTest, EnvironmentOverridesTheSettingsFile) {
    // The last argument, 1, replaces a value that is already set.
    setenv("QUOKKA_PRO_KEY", "ABCDEFGHIJKLMNOPQRSTUVWX", 1);
    setenv("QUOKKA_POLICY_LINK", "https://example.org/p", 1);
    GlobalConfig::Reload();
    EXPECT_EQ(GlobalConfig::PRO_KEY(), "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(GlobalConfig::policyLink(), "https://example.org/p");
    // Settings without a variable still come from the file.
    EXPECT_EQ(GlobalConfig::ACCESS_KEY().size(), 32u);
}

TEST_F(GlobalConfigTest, DeploymentSettingsFileReplacesThePackagedOne) {
    // The process id keeps test runs going on at the same time from sharing one file.
    auto path =
        std::filesystem::temp_directory_path() / ("quokka-settings-" + std::to_string(::getpid()) + ".json");
    {
        // The stream lives in its own block, so the file is flushed and closed before Reload reads
        // it.
        std::ofstream out(path);
        out << R"({"GlobalConfig": {"APP_ID": "1234567890", "packName": "org.example.quokka"}})";
    }
    setenv("QUOKKA_SETTINGS", path.c_str(), 1);
    GlobalConfig::Reload();
    EXPECT_EQ(GlobalConfig::APP_ID(), "1234567890");
    EXPECT_EQ(GlobalConfig::testPackName(), "org.example.quokka.test");
    // Not in that file: empty, not a built-in value.
    EXPECT_EQ(GlobalConfig::PRO_KEY(), "");
    std::filesystem::remove(path);

    // An unreadable or malformed file leaves every setting empty and the program running.
    setenv("QUOKKA_SETTINGS", "/nonexistent/settings.json", 1);
    GlobalConfig::Reload();
    // This was "1234567890" after the previous load, so an empty value also shows that a failed
    // load keeps nothing old.
    EXPECT_EQ(GlobalConfig::APP_ID(), "");
}
