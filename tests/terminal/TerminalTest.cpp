#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <thread>

namespace {
namespace fs = std::filesystem;

// The program in a real terminal: tmux runs it, we type and read the screen.
class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        session = "quokka-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = std::filesystem::temp_directory_path() / session;
        std::filesystem::remove_all(dir);
    }
    void TearDown() override {
        StopServer();
        std::filesystem::remove_all(dir);
    }
    // Ends the tmux server and waits until it is gone, so the next Start gets a new one
    // instead of a server on its way out.
    void StopServer() {
        Run(Tmux() + "kill-server 2>/dev/null");
        const char* tmp = std::getenv("TMUX_TMPDIR");
        const auto socket = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                            ("tmux-" + std::to_string(::getuid())) / session;
        for (int i = 0;
             i < 100 && Run(Tmux() + "list-sessions 2>/dev/null").find(session) != std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::filesystem::remove(socket, ignored);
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
    // A paying player (the task, cash-out and lucky-spin buttons show) in a terminal of the size;
    // no desktop, so an opened address goes to no browser; no statistics server, so whatever
    // listens on the machine's default port cannot change the game's timing.
    static constexpr const char* kNoServer = "http://127.0.0.1:9";
    void Start(int cols, int rows, const std::string& env = "LANG=C.UTF-8", const std::string& args = "") {
        Run(Tmux() + "new-session -d -s " + session + " -x " + std::to_string(cols) + " -y " +
            std::to_string(rows) + " 'env -u DISPLAY -u WAYLAND_DISPLAY QUOKKA_GAMESDK_SERVER=" + kNoServer +
            " " + env + " " QUOKKA_BINARY " play --data-dir " + dir.string() +
            " --install campaign:" QUOKKA_DATA_DIR "/campaigns/paid.json " + args + "'");
    }
    // A tmux server of the test's own: it runs the game with this process's environment,
    // not that of whichever program started the machine's shared server.
    std::string Tmux() const { return "tmux -L " + session + " "; }
    std::string Screen() { return Run(Tmux() + "capture-pane -p -t " + session + " 2>/dev/null"); }
    void Keys(const std::string& keys) { Run(Tmux() + "send-keys -t " + session + " " + keys); }
    // Waits up to ten seconds for the screen to satisfy the condition.
    bool WaitFor(const std::function<bool(const std::string&)>& ok) {
        for (int i = 0; i < 200; ++i) {
            if (ok(Screen())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool WaitFor(const std::string& text) {
        return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; });
    }
    // The key of a button, from a screen that shows it (empty if none does within the wait):
    // the paying player's buttons may show for a frame before the game has read its state.
    std::string KeyWhenShown(const std::string& caption);
    // A left click at the screen cell, as an xterm reports it (press, then release).
    void Click(int col, int row) {
        std::string bytes;
        for (int b : {0, 3})
            bytes += Octal({27, '[', 'M', 32 + b, 33 + col, 33 + row});
        Run(Tmux() + "send-keys -t " + session + " -l \"$(printf '" + bytes + "')\"");
    }
    static std::string Octal(std::initializer_list<int> codes) {
        std::string out;
        char buf[8];
        for (int c : codes) {
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
        return out;
    }
    // The cell of the text's first character: column counted in characters, as the terminal shows.
    std::pair<int, int> Where(const std::string& text) {
        std::string screen = Screen();
        int row = 0;
        size_t start = 0;
        for (size_t end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1, ++row) {
            std::string line = screen.substr(start, end - start);
            size_t at = line.find(text);
            if (at == std::string::npos) continue;
            int col = 0;
            for (size_t i = 0; i < at; ++i)
                if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;
            return {col, row};
        }
        return {-1, -1};
    }
    bool Running() { return Run(Tmux() + "has-session -t " + session + " 2>&1").empty(); }
    void Quit() {
        Keys("q");
        // Quitting waits for a statistics post in flight (bounded); a loaded machine is slower.
        for (int i = 0; i < 400 && Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string session;
    std::filesystem::path dir;
    std::error_code ignored;
};

bool Has(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

// Every "[k] Caption" on the screen, caption to key.
std::map<std::string, std::string> KeysShown(const std::string& screen) {
    std::map<std::string, std::string> keys;
    static const std::regex button(R"(\[([0-9a-z])\] ([^\[│]+?)(?=  |\s*│|\s*$))");
    for (auto it = std::sregex_iterator(screen.begin(), screen.end(), button); it != std::sregex_iterator();
         ++it)
        keys[(*it)[2]] = (*it)[1];
    return keys;
}

std::string KeyOf(const std::string& screen, const std::string& caption) {
    auto keys = KeysShown(screen);
    auto it = keys.find(caption);
    return it == keys.end() ? std::string() : it->second;
}

std::string TerminalTest::KeyWhenShown(const std::string& caption) {
    std::string key;
    WaitFor([&](const std::string& s) {
        key = KeyOf(s, caption);
        return !key.empty();
    });
    return key;
}

} // namespace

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
    const std::string tasks = KeyWhenShown("Tasks");
    ASSERT_FALSE(tasks.empty()) << Screen();
    Keys(tasks);
    ASSERT_TRUE(WaitFor("─ Daily tasks ─")) << Screen();
    std::string open = Screen();
    EXPECT_FALSE(Has(open, "Balls:")) << "the panel covers the main screen\n" << open;
    EXPECT_TRUE(Has(open, "coins")) << "the wallet shows over it";
    EXPECT_TRUE(Has(open, "×10 cash balls")) << "a reward says what it pays\n" << open;
    EXPECT_TRUE(Has(open, "↓ more")) << "five tasks do not fit in 24 rows: the panel scrolls\n" << open;
    auto keys = KeysShown(open);
    ASSERT_TRUE(keys.count("Close")) << open;
    EXPECT_FALSE(keys.count("Drop")) << "only the panel's buttons have keys";

    // Drop does nothing while the panel is open; the keys stay put over frames.
    Keys("Space");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(KeysShown(Screen()), keys);
    Keys("NPage");
    ASSERT_TRUE(WaitFor("↑ more")) << Screen();

    Keys("Escape");
    ASSERT_TRUE(WaitFor("Main screen")) << Screen();
    EXPECT_TRUE(Has(Screen(), "Balls: 99")) << "no ball was dropped under the panel\n" << Screen();
    EXPECT_EQ(KeyOf(Screen(), "Tasks"), tasks);

    Quit();
    EXPECT_FALSE(Running()) << "q ends the program";
    Start(80, 24);
    // The game opens the task panel by itself when a task waits to be claimed; a key at once
    // was meant for the screen under it, and only closes it once the panel has been seen.
    ASSERT_TRUE(WaitFor([](const std::string& s) { return Has(s, "Balls: ") || Has(s, "─ Daily tasks ─"); }));
    if (Has(Screen(), "─ Daily tasks ─")) {
        Keys("Escape");
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        EXPECT_TRUE(Has(Screen(), "─ Daily tasks ─")) << "the guard kept the key away";
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        Keys("Escape");
    }
    EXPECT_TRUE(WaitFor("Balls: 99")) << "the ball count came back\n" << Screen();
}

TEST_F(TerminalTest, PortugueseTextsAndTimerReadRightAt120x40) {
    Start(120, 40, "LANG=pt_BR.UTF-8");
    ASSERT_TRUE(WaitFor("Bolas: 100")) << Screen();
    // The free-ball timer runs below 50 balls.
    std::string drops;
    for (int i = 0; i < 52; ++i)
        drops += " Space";
    Keys(drops);
    ASSERT_TRUE(WaitFor("Próximo em")) << Screen();
    // The timer counts down from a minute, one second at a time, with no stale digits.
    static const std::regex timer("Próximo em ([0-9]+)s");
    auto read = [&] {
        std::string s = Screen();
        std::smatch m;
        return std::regex_search(s, m, timer) ? std::stoi(m[1]) : -1;
    };
    // A busy machine may take a while to capture the screen: the timer may move by the
    // whole seconds that really passed between the two readings, plus one.
    auto before = std::chrono::steady_clock::now();
    int a = read();
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    int b = read();
    double passed = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    ASSERT_GT(a, 0) << Screen();
    EXPECT_LE(a, 60);
    EXPECT_GE(a - b, 1) << a << " then " << b;
    EXPECT_LE(a - b, static_cast<int>(std::ceil(passed)) + 1)
        << a << " then " << b << " in " << passed << " s";

    const std::string tasks = KeyWhenShown("Tarefas");
    ASSERT_FALSE(tasks.empty()) << Screen();
    Keys(tasks);
    ASSERT_TRUE(WaitFor("Tarefas diárias")) << Screen();
    std::string s = Screen();
    EXPECT_TRUE(Has(s, "×10")) << s;
    EXPECT_FALSE(Has(s, "~W")) << "× is drawn as itself";
    EXPECT_TRUE(Has(s, "Fechar")) << "the close caption is in Portuguese";
}

TEST_F(TerminalTest, TooSmallATerminalSaysSoAndGrowingItShowsTheGame) {
    Start(50, 14);
    ASSERT_TRUE(WaitFor("terminal too small (needs 60×18")) << Screen();
    Run(Tmux() + "resize-window -t " + session + " -x 80 -y 24");
    EXPECT_TRUE(WaitFor("Balls: 100")) << Screen();
}

TEST_F(TerminalTest, HelpScrollsAtTheSmallestSizeAndOtherKeysReturn) {
    Start(60, 18);
    ASSERT_TRUE(WaitFor("Balls: 100")) << Screen();
    Keys("?");
    ASSERT_TRUE(WaitFor("─ Help ─")) << Screen();
    EXPECT_TRUE(Has(Screen(), "Esc")) << Screen();
    EXPECT_TRUE(Has(Screen(), "↓ more")) << "the help is longer than 18 rows\n" << Screen();
    EXPECT_FALSE(Has(Screen(), "Colours:")) << Screen();
    // Scrolling keeps the help open and reaches its last line.
    Keys("NPage NPage NPage NPage");
    ASSERT_TRUE(WaitFor("Colours:")) << Screen();
    EXPECT_TRUE(Has(Screen(), "─ Help ─")) << "PgDn scrolls, it does not close";
    EXPECT_TRUE(Has(Screen(), "↑ more")) << Screen();
    Keys("z");
    EXPECT_TRUE(WaitFor([](const std::string& s) { return !Has(s, "─ Help ─"); })) << "another key returns";
}

TEST_F(TerminalTest, OneKeyClosesEveryPanel) {
    Start(80, 24);
    ASSERT_TRUE(WaitFor([](const std::string& s) { return Has(s, "] Tasks") && Has(s, "Balls: 100"); }))
        << Screen();
    for (const char* caption : {"Settings", "Tasks", "Cash out"}) {
        if (Has(Screen(), "─ Daily tasks ─")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            Keys("x");
            ASSERT_TRUE(WaitFor("Main screen")) << Screen();
        }
        const std::string key = KeyWhenShown(caption);
        ASSERT_FALSE(key.empty()) << caption << "\n" << Screen();
        Keys(key);
        ASSERT_TRUE(WaitFor([](const std::string& s) { return !Has(s, "Main screen"); })) << caption;
        EXPECT_TRUE(WaitFor("[x] Close")) << caption << ": the close button's key is x\n" << Screen();
        Keys("x");
        EXPECT_TRUE(WaitFor("Main screen")) << caption << "\n" << Screen();
    }
}

// What the game cannot be drawn on is refused in one line before anything starts.
TEST_F(TerminalTest, ATerminalWithoutCursorAddressingOrAFileForStdoutIsRefused) {
    struct Case {
        const char* env;
        const char* redirect;
        const char* says;
    };
    for (const Case& c : std::vector<Case>{
             {"TERM=dumb", "", "TERM=dumb cannot move the cursor"},
             {"TERM=no-such-terminal", "", "TERM=no-such-terminal is not a terminal type this system knows"},
             {"TERM=xterm-256color", " >/dev/null", "its standard output is not one"},
         }) {
        Start(80, 24, std::string("LANG=C.UTF-8 ") + c.env,
              std::string(c.redirect) + "; echo exit=$?; sleep 30");
        EXPECT_TRUE(WaitFor("exit=1")) << c.env << c.redirect << "\n" << Screen();
        EXPECT_TRUE(Has(Screen(), c.says)) << Screen();
        EXPECT_FALSE(fs::exists(dir / "prefs.sqlite")) << "nothing was played";
        StopServer();
    }
}

TEST_F(TerminalTest, NoColorDrawsWithoutColours) {
    for (bool noColour : {false, true}) {
        Start(80, 24, noColour ? "LANG=C.UTF-8 NO_COLOR=1" : "LANG=C.UTF-8");
        ASSERT_TRUE(WaitFor("Slot machine:")) << Screen();
        // With escapes: a foreground colour is 3x (or 9x) in an SGR sequence.
        const std::string coloured = Run(Tmux() + "capture-pane -e -p -t " + session);
        const bool hasColour =
            std::regex_search(coloured, std::regex("\x1b\\[([0-9;]*;)?(3[0-7]|9[0-7])[;m]"));
        EXPECT_EQ(hasColour, !noColour) << (noColour ? "NO_COLOR set" : "colours by default");
        EXPECT_TRUE(std::regex_search(coloured, std::regex("\x1b\\[([0-9;]*;)?1[;m]")))
            << "bold still sets the buttons apart";
        StopServer();
    }
}

TEST_F(TerminalTest, ADamagedStoresNoticeShowsInTheGameAndStaysAfter) {
    fs::create_directories(dir);
    std::ofstream(dir / "prefs.sqlite") << std::string(8192, 'x');
    Start(100, 30, "LANG=C.UTF-8", "2>" + (dir / "stderr").string() + "; echo exit=$?; sleep 30");
    EXPECT_TRUE(WaitFor("cannot be read whole")) << "the notice is shown in the game\n" << Screen();
    ASSERT_TRUE(WaitFor("Balls: 100")) << Screen();
    Keys("q");
    ASSERT_TRUE(WaitFor("exit=0")) << Screen();
    std::ifstream in(dir / "stderr");
    const std::string err(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(err.find("cannot be read whole"), std::string::npos)
        << "and on stderr once the screen is gone: " << err;
}

TEST_F(TerminalTest, CtrlCStoresTheProgressAndEndsWith130) {
    Start(80, 24, "LANG=C.UTF-8", "; echo exit=$?; sleep 30");
    ASSERT_TRUE(WaitFor("Balls: 100")) << Screen();
    Keys("Space");
    ASSERT_TRUE(WaitFor("Balls: 99")) << Screen();
    Keys("C-c");
    ASSERT_TRUE(WaitFor("exit=130")) << Screen();
    StopServer();
    Start(80, 24);
    // The task panel may open by itself; its count of throws says the same.
    EXPECT_TRUE(WaitFor([](const std::string& s) { return Has(s, "Balls: 99") || Has(s, "1/100"); }))
        << "the dropped ball was stored\n"
        << Screen();
}

TEST_F(TerminalTest, TheLuckySpinNameIsTypedInto) {
    Start(80, 24, "LANG=C.UTF-8", "--veteran");
    ASSERT_TRUE(WaitFor("] Lucky spin")) << Screen();
    // The game may open the task panel by itself at start; it covers the button until closed.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        if (Has(Screen(), "─ Daily tasks ─")) Keys("Escape");
        const std::string lucky = KeyWhenShown("Lucky spin");
        ASSERT_FALSE(lucky.empty()) << Screen();
        Keys(lucky);
        opened = WaitFor("] Edit name");
    }
    ASSERT_TRUE(opened) << Screen();
    Keys(KeyOf(Screen(), "Edit name"));
    ASSERT_TRUE(WaitFor("─ Name ─")) << Screen();
    std::string box = Screen();
    // The input's key starts typing; the old name is cleared and a new one typed, in UTF-8.
    static const std::regex input(R"(\[([0-9a-z])\] Name: \[([^\]]*)\])");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(box, m, input)) << box;
    const std::string old = m[2];
    Keys(m[1]);
    std::string erase;
    for (size_t i = 0; i < old.size(); ++i)
        erase += " BSpace";
    Keys(erase);
    Keys("-l 'Zoë'");
    ASSERT_TRUE(WaitFor("Name: [Zoë▏]")) << Screen();
    Keys("Enter");
    Keys(KeyOf(Screen(), "OK"));
    EXPECT_TRUE(WaitFor("Player: Zoë")) << Screen();
}

TEST_F(TerminalTest, AVideoShowsItsCountdown) {
    Start(80, 24);
    ASSERT_TRUE(WaitFor("Balls: 100")) << Screen();
    // Out of balls, the free-ball panel opens; its video plays with a countdown.
    for (int i = 0; i < 5; ++i) {
        std::string drops;
        for (int j = 0; j < 21; ++j)
            drops += " Space";
        Keys(drops);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(WaitFor("─ Free balls ─")) << Screen();
    ASSERT_TRUE(WaitFor("] Watch a video for free balls")) << Screen();
    Keys(KeyOf(Screen(), "Watch a video for free balls"));
    ASSERT_TRUE(WaitFor("Video playing: ")) << Screen();
    static const std::regex left("Video playing: ([0-9]+) s left");
    auto read = [&] {
        std::string s = Screen();
        std::smatch m;
        return std::regex_search(s, m, left) ? std::stoi(m[1]) : -1;
    };
    int a = read();
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    int b = read();
    EXPECT_GT(a, b) << "the countdown runs";
    EXPECT_GE(b, 0);
}

TEST_F(TerminalTest, AClickTapsOnlyTheButtonUnderThePointer) {
    Start(80, 24);
    // The screen is complete once the paying player's buttons are there; a click at a
    // place read earlier could land beside the button, and would rightly tap nothing.
    ASSERT_TRUE(WaitFor([](const std::string& s) { return Has(s, "] Tasks") && Has(s, "Balls: 100"); }))
        << Screen();
    auto [col, row] = Where("] Settings");
    ASSERT_GE(col, 0);
    Click(col + 3, row);
    ASSERT_TRUE(WaitFor("─ Settings ─")) << Screen();
    // A click beside the buttons, on the panel's empty rows, taps nothing.
    auto [ccol, crow] = Where("Sound: on");
    ASSERT_GE(ccol, 0) << Screen();
    Click(ccol, crow + 6);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(Has(Screen(), "Sound: on")) << Screen();
    EXPECT_TRUE(Has(Screen(), "─ Settings ─"));
    // Close shares the row with the sound switch; only the switch is under the pointer.
    Click(ccol + 2, crow);
    EXPECT_TRUE(WaitFor("Sound: off")) << Screen();
    EXPECT_TRUE(Has(Screen(), "─ Settings ─")) << Screen();
    // An address handed to the browser says so.
    Keys(KeyOf(Screen(), "Privacy policy"));
    // No desktop here: nothing was opened, and the player is told to open it.
    EXPECT_TRUE(WaitFor("Open this address in a browser: http")) << Screen();
    EXPECT_FALSE(Has(Screen(), "Opened in the browser"));
    // The click and the switch made sounds, but the sound is off: none is shown as heard.
    EXPECT_FALSE(Has(Screen(), "♪")) << Screen();
}
