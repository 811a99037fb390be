#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/Application.h"
#include "foundation/Log.h"

namespace fs = std::filesystem;

// No test may touch the user's own data: every test executable runs in a home of its own.
TEST(TestHome, TheDefaultDataDirectoryIsATemporaryOne) {
    const char* home = std::getenv("QUOKKA_HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(std::string(home).rfind(fs::temp_directory_path().string(), 0), 0u) << home;
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    std::string own = std::string(user->pw_dir) + "/";

    // An empty path makes the engine work out its default again, as at start-up.
    quokka::engine::Application::SetPersistentDataPath("");
    const std::string& path = quokka::engine::Application::PersistentDataPath();
    EXPECT_EQ(path, home);
    EXPECT_NE((path + "/").rfind(own, 0), 0u) << path;
    quokka::foundation::Log::I("written inside the test's own home");
    EXPECT_TRUE(fs::exists(fs::path(home) / "Log" / "log.txt"));
}
