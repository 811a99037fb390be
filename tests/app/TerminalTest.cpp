/*
 * Plays the built program in a detached tmux session and checks what a player would see. The
 * program runs in its own process at its own pace, so a test types with Keys and then polls with
 * WaitFor until the screen proves that the key was handled. Buttons are pressed by the key printed
 * next to their caption, which KeyOf reads from the captured text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>

namespace {

// The program in a real terminal: tmux runs it, we type and read the screen.
class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A machine without tmux reports the test as skipped, not failed; the macro also leaves
        // SetUp here.
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        // The process id and the test name keep the sessions of parallel runs apart.
        session = "quokka-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = std::filesystem::temp_directory_path() / session;
        std::filesystem::remove_all(dir);
    }
    void TearDown() override {
        // A failed assertion may leave the program running, so the session is ended before its
        // data directory is removed.
        Run("tmux kill-session -t " + session + " 2>/dev/null");
        std::filesystem::remove_all(dir);
    }
    // Returns standard output, or an empty string if the command cannot be started. The caller's
    // redirection decides whether error messages are part of the result.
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
    // A paying player (the task, cash-out and lucky-spin buttons show) in a terminal of the size.
    void Start(int cols, int rows, const std::string& env = "LANG=C.UTF-8") {
        // The single quotes turn the environment setting and the program into one command for
        // tmux, whose session by default ends with it; Running and Quit depend on that. The data
        // directory is not cleared here, so a second Start in a test plays on with the saved
        // progress.
        Run("tmux new-session -d -s " + session + " -x " + std::to_string(cols) + " -y " +
            std::to_string(rows) + " '" + env + " " QUOKKA_BINARY " play --data-dir " + dir.string() +
            " --install campaign:" QUOKKA_DATA_DIR "/campaigns/paid.json'");
    }
    // Takes the visible text without colours; the result is empty once the session is gone.
    std::string Screen() { return Run("tmux capture-pane -p -t " + session + " 2>/dev/null"); }
    // The text reaches the shell unquoted, so names separated by spaces are typed as separate
    // keys.
    void Keys(const std::string& keys) { Run("tmux send-keys -t " + session + " " + keys); }
    // Waits up to ten seconds for the screen to satisfy the condition.
    bool WaitFor(const std::function<bool(const std::string&)>& ok) {
        // Returns on the first match, so the full limit is spent only when the condition fails.
        for (int i = 0; i < 200; ++i) {
            if (ok(Screen())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool WaitFor(const std::string& text) {
        return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; });
    }
    // The tmux command prints nothing for a session that exists and an error for one that does
    // not, so empty output means running.
    bool Running() { return Run("tmux has-session -t " + session + " 2>&1").empty(); }
    // Waits at most 100 × 50 ms = 5 s for the session to disappear; the caller asks Running for
    // the outcome.
    void Quit() {
        Keys("q");
        for (int i = 0; i < 100 && Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string session;
    std::filesystem::path dir;
};

bool Has(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

// Every "[k] Caption" on the screen, caption to key.
std::map<std::string, std::string> KeysShown(const std::string& screen) {
    // If two buttons carry the same caption, the key of the later one remains.
    std::map<std::string, std::string> keys;
    // The caption is matched as short as possible, up to two spaces, a box edge or the end. Single
    // spaces inside it survive: "[3] Cash out  " gives the key 3 and the caption "Cash out".
    static const std::regex button(R"(\[([0-9a-z])\] ([^\[│]+?)(?=  |\s*│|\s*$))");
    for (auto it = std::sregex_iterator(screen.begin(), screen.end(), button); it != std::sregex_iterator();
         ++it)
        keys[(*it)[2]] = (*it)[1];
    return keys;
}

// Empty when no button has exactly this caption, which the tests check before they type the key.
std::string KeyOf(const std::string& screen, const std::string& caption) {
    auto keys = KeysShown(screen);
    auto it = keys.find(caption);
    return it == keys.end() ? std::string() : it->second;
}

} // namespace

// Follows one player through a drop, the task panel and a restart on the same data directory,
// where the ball count has to come back.
TEST_F(TerminalTest, At80x24APanelCoversTheScreenScrollsAndKeepsItsKeys) {
    Start(80, 24);
    ASSERT_TRUE(WaitFor("Balls: 100")) << Screen();
    std::string first = Screen();
    EXPECT_TRUE(Has(first, "Slot machine: [")) << "the reels";
    EXPECT_TRUE(Has(first, "o coin  $ cash  U basket")) << "the legend";
    EXPECT_FALSE(Has(first, "DogProgress") || Has(first, "LhjCount")) << "object names are not captions\n"
                                                                      << first;
    Keys("Space");
    ASSERT_TRUE(WaitFor("Balls: 99")) << Screen();

    ASSERT_TRUE(WaitFor("] Tasks")) << "the paying player's buttons come with the attribution\n" << Screen();
    const std::string tasks = KeyOf(Screen(), "Tasks");
    ASSERT_FALSE(tasks.empty()) << Screen();
    Keys(tasks);
    ASSERT_TRUE(WaitFor("─ Daily tasks ─")) << Screen();
    std::string open = Screen();
    EXPECT_FALSE(Has(open, "Balls:")) << "the panel covers the main screen\n" << open;
    EXPECT_TRUE(Has(open, "coins")) << "the wallet shows over it";
    EXPECT_TRUE(Has(open, "×10 cash balls")) << "a reward says what it pays\n" << open;
    EXPECT_TRUE(Has(open, "↓ more")) << "five tasks do not fit in 24 rows: the panel scrolls\n" << open;
    // The whole map is compared with the screen 600 ms later, so a key that moved to another
    // button is noticed too.
    auto keys = KeysShown(open);
    ASSERT_TRUE(keys.count("Close")) << open;
    EXPECT_FALSE(keys.count("Drop")) << "only the panel's buttons have keys";

    // Drop does nothing while the panel is open; the keys stay put over frames.
    Keys("Space");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(KeysShown(Screen()), keys);
    // NPage is tmux's name for Page Down.
    Keys("NPage");
    ASSERT_TRUE(WaitFor("↑ more")) << Screen();

    Keys("Escape");
    ASSERT_TRUE(WaitFor("Main screen")) << Screen();
    // A drop under the panel would have brought the count down to 98.
    EXPECT_TRUE(Has(Screen(), "Balls: 99")) << "no ball was dropped under the panel\n" << Screen();
    EXPECT_EQ(KeyOf(Screen(), "Tasks"), tasks);

    Quit();
    EXPECT_FALSE(Running()) << "q ends the program";
    Start(80, 24);
    // The game opens the task panel by itself when a task waits to be claimed.
    ASSERT_TRUE(WaitFor([](const std::string& s) { return Has(s, "Balls: ") || Has(s, "─ Daily tasks ─"); }));
    if (Has(Screen(), "─ Daily tasks ─")) Keys("Escape");
    EXPECT_TRUE(WaitFor("Balls: 99")) << "the ball count came back\n" << Screen();
}

TEST_F(TerminalTest, PortugueseTextsAndTimerReadRightAt120x40) {
    Start(120, 40, "LANG=pt_BR.UTF-8");
    ASSERT_TRUE(WaitFor("Bolas: 100")) << Screen();
    // The free-ball timer runs below 50 balls.
    std::string drops;
    // 52 drops take the 100 balls down to 48, below the 50 at which the timer starts. They are
    // collected into one string and sent in a single call.
    for (int i = 0; i < 52; ++i)
        drops += " Space";
    Keys(drops);
    ASSERT_TRUE(WaitFor("Próximo em")) << Screen();
    // The timer counts down from a minute, one second at a time, with no stale digits.
    static const std::regex timer("Próximo em ([0-9]+)s");
    // Gives the seconds left, or -1 when no timer is on the screen, which the check for a positive
    // value catches before the difference is judged.
    auto read = [&] {
        std::string s = Screen();
        std::smatch m;
        return std::regex_search(s, m, timer) ? std::stoi(m[1]) : -1;
    };
    int a = read();
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    int b = read();
    ASSERT_GT(a, 0) << Screen();
    EXPECT_LE(a, 60);
    // About two seconds have passed. One to three are accepted, because each capture may fall just
    // before or just after a tick.
    EXPECT_GE(a - b, 1) << a << " then " << b;
    EXPECT_LE(a - b, 3) << a << " then " << b;

    const std::string tasks = KeyOf(Screen(), "Tarefas");
    ASSERT_FALSE(tasks.empty()) << Screen();
    Keys(tasks);
    ASSERT_TRUE(WaitFor("Tarefas diárias")) << Screen();
    std::string s = Screen();
    EXPECT_TRUE(Has(s, "×10")) << s;
    // In UTF-8 the × ends in the byte 0x97, which is control-W with the top bit set and would
    // appear as ~W if the text were drawn byte by byte.
    EXPECT_FALSE(Has(s, "~W")) << "× is drawn as itself";
    EXPECT_TRUE(Has(s, "Fechar")) << "the close caption is in Portuguese";
}

// The first size is below the 60×18 minimum in both directions. After the resize no key is typed,
// so the running program has to notice the new size and redraw by itself.
TEST_F(TerminalTest, TooSmallATerminalSaysSoAndGrowingItShowsTheGame) {
    Start(50, 14);
    ASSERT_TRUE(WaitFor("terminal too small (needs 60×18")) << Screen();
    Run("tmux resize-window -t " + session + " -x 80 -y 24");
    EXPECT_TRUE(WaitFor("Balls: 100")) << Screen();
}

TEST_F(TerminalTest, HelpShowsTheKeyMap) {
    Start(80, 24);
    ASSERT_TRUE(WaitFor("Balls: 100")) << Screen();
    Keys("?");
    ASSERT_TRUE(WaitFor("─ Help ─")) << Screen();
    EXPECT_TRUE(Has(Screen(), "Esc")) << Screen();
    Keys("x");
    EXPECT_TRUE(WaitFor([](const std::string& s) { return !Has(s, "─ Help ─"); })) << "any key returns";
}
