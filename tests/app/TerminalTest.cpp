#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

// The program in a real terminal: tmux runs it, we type and read the screen.
class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        session = "quokka-test-" + std::to_string(::getpid());
        dir = std::filesystem::temp_directory_path() / session;
        std::filesystem::remove_all(dir);
    }
    void TearDown() override {
        Run("tmux kill-session -t " + session + " 2>/dev/null");
        std::filesystem::remove_all(dir);
    }
    static std::string Run(const std::string& cmd) {
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            std::array<char, 4096> buf;
            size_t n;
            while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
                out.append(buf.data(), n);
            pclose(p);
        }
        return out;
    }
    void Start() {
        Run("tmux new-session -d -s " + session + " -x 150 -y 45 '" QUOKKA_BINARY " play --data-dir " +
            dir.string() + "'");
    }
    std::string Screen() { return Run("tmux capture-pane -p -t " + session + " 2>/dev/null"); }
    void Keys(const std::string& keys) { Run("tmux send-keys -t " + session + " " + keys); }
    // Waits up to ten seconds for the screen to satisfy the condition.
    bool WaitFor(const std::function<bool(const std::string&)>& ok) {
        for (int i = 0; i < 200; ++i) {
            if (ok(Screen())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool Running() { return Run("tmux has-session -t " + session + " 2>&1").empty(); }
    std::string session;
    std::filesystem::path dir;
};

bool Has(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

} // namespace

TEST_F(TerminalTest, ShowsTheBoardDropsOnSpaceAndQuitsSavingProgress) {
    Start();
    ASSERT_TRUE(WaitFor([](const std::string& s) { return Has(s, "Quokka Spinner") && Has(s, "] Drop"); }))
        << Screen();
    ASSERT_TRUE(WaitFor([](const std::string& s) { return Has(s, "Step: 100"); }))
        << "a fresh player has 100 balls\n"
        << Screen();
    std::string first = Screen();
    EXPECT_TRUE(Has(first, "Slot machine: [")) << "the reels";
    EXPECT_TRUE(Has(first, "q quits")) << "the help line";

    Keys("Space");
    ASSERT_TRUE(WaitFor([](const std::string& s) { return Has(s, "Step: 99"); })) << Screen();

    Keys("q");
    for (int i = 0; i < 100 && Running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(Running()) << "q ends the program";

    Start();
    EXPECT_TRUE(WaitFor([](const std::string& s) { return Has(s, "] Drop") && Has(s, "Step: 99"); }))
        << "the ball count came back\n"
        << Screen();
}
