/*
 * Runs the built command-line programs as child processes and compares their exit codes, their
 * wording and the files they leave with what is expected. Two helpers start a command through
 * popen and hand back its exit code with both output streams merged. Tests that need the streams
 * apart, a background process or the child's own pid use std::system or fork instead. The paths of
 * the programs come in as macros that expand to string literals, so they join with neighbouring
 * literals at compile time. Tests that write files work in temporary directories named after the
 * process id, which they remove at the end.
 */
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <netinet/in.h>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The code stays -1 when the pipe could not be opened or the shell did not exit normally, so it
// matches none of the exit codes the tests expect.
struct Result {
    int code = -1;
    std::string out; // standard output and error together
};

// The command goes through the shell, so callers can use redirections, substitutions and
// environment prefixes, and must mind the shell's word splitting. The appended redirection applies
// to the last command of the string.
Result Shell(const std::string& cmd) {
    Result r;
    if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
        std::array<char, 4096> buf;
        size_t n;
        // The pipe is read to its end before pclose waits for the child; a child with more output
        // than the pipe holds would otherwise block.
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
            r.out.append(buf.data(), n);
        // pclose returns a wait status, not the exit code: a command that exits with 1 gives 256
        // on Linux, from which WEXITSTATUS takes the 1.
        int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return r;
}

// A plain, case-sensitive substring search: the expected texts are matched literally, brackets and
// dots included.
bool Has(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

} // namespace

TEST(CommandLine, HelpShowsDefaultsExamplesAndEachCommandsExitCodes) {
    Result top = Shell(QUOKKA_BINARY " --help");
    EXPECT_EQ(top.code, 0);
    for (const char* part :
         {"Usage: quokka [OPTIONS] SUBCOMMAND", "--version", "--help-all", "QUOKKA_HOME", "QUOKKA_DATA",
          "QUOKKA_SETTINGS", "QUOKKA_GAMESDK_SERVER", "QUOKKA_CAMPAIGN_FILE", "NO_COLOR", "Exit codes",
          "2    the data directory", "130  stopped by Ctrl-C"})
        EXPECT_TRUE(Has(top.out, part)) << part << "\n" << top.out;
    // The top-level help lists the commands; this form also prints the options of the subcommands,
    // with their defaults after the equals sign.
    Result all = Shell(QUOKKA_BINARY " --help-all");
    EXPECT_EQ(all.code, 0);
    for (const char* part : {"--time TEXT=120", "--players INT:1..10000000=10", "--port"})
        EXPECT_TRUE(Has(all.out, part)) << "every command's options\n" << all.out;
    Result version = Shell(QUOKKA_BINARY " --version");
    EXPECT_EQ(version.code, 0);
    // regex_match must cover the whole output, so a stray warning on standard error or a missing
    // newline fails too. "quokka 1.2.3" with its newline passes, "quokka 1.2" does not.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("quokka [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;

    // Per command: what must show, and what belongs to another command and must not.
    struct Case {
        const char* command;
        // The two lists work across rows: "2    the data directory" is required of run and barred
        // from sim, so a block of exit codes shared by the commands would fail.
        std::vector<std::string> has, hasNot;
    } cases[] = {
        {"run",
         {"Usage: quokka run [OPTIONS]", "--fps INT:20..1000=60", "--ad-fill FLOAT:0..1=1",
          "Examples:", "quokka run --time 10m", "0    done; the summary", "2    the data directory",
          "130  stopped by Ctrl-C"},
         {"[1 - 1000]", "{false}", "QUOKKA_HOME ", "--help-all"}},
        {"play",
         {"Usage: quokka play [OPTIONS]", "--fps INT:1..1000=60", "=organic", "--offline ", "Examples:",
          "quokka play --data-dir", "1    a bad option or value, or no terminal", "4    progress"},
         {"{false}", "the summary"}},
        {"sim",
         {"Usage: quokka sim [OPTIONS]", "--no-progress ", "--paid-share FLOAT:0..1=0", "Examples:",
          "quokka sim merge", "3    the packaged data", "130  stopped by Ctrl-C; the players stored"},
         {"{false}", "2    the data directory", "play without a terminal", "the summary"}},
        {"reset",
         {"Usage: quokka reset [OPTIONS]", "--yes", "Examples:", "quokka reset --data-dir",
          "1    a bad option, or the question was not answered yes"},
         {"4    progress", "the summary"}},
        {"serve",
         {"Usage: quokka serve [OPTIONS]", "--port", "Examples:", "quokka serve --open"},
         {"the summary"}},
    };
    for (const Case& c : cases) {
        Result r = Shell(std::string(QUOKKA_BINARY " ") + c.command + " --help");
        EXPECT_EQ(r.code, 0) << c.command;
        for (auto& part : c.has)
            EXPECT_TRUE(Has(r.out, part)) << c.command << ": " << part << "\n" << r.out;
        for (auto& part : c.hasNot)
            EXPECT_FALSE(Has(r.out, part)) << c.command << ": " << part << "\n" << r.out;
        // The macro is the path the program was started with, so this catches a usage line built
        // from argv[0].
        EXPECT_FALSE(Has(r.out, QUOKKA_BINARY)) << "usage lines name the program, not the build's path";
    }
}

// Each row is one command line that must be refused before anything is played. The seeds probe the
// edge of 64 bits: 18446744073709551615 is the largest that fits, and the row ending in 616 is one
// more.
TEST(CommandLine, BadValuesAreRefusedInWordsWithExitOne) {
    struct Case {
        // Pasted unquoted behind the program's path, so the shell splits it into words; the empty
        // string runs the program with no arguments.
        const char* args;
        // Part of the expected output. Where it ends in a newline, as for --bogus, it also shows
        // that no "did you mean" follows.
        const char* says;
    } cases[] = {
        {"run --seed -1 --time 1",
         "quokka run: --seed: \"-1\" is not a seed; give a whole number from 0 to 18446744073709551615"},
        {"run --seed 18446744073709551616 --time 1", "too large for a seed"},
        {"run --seed abc --time 1", "\"abc\" is not a seed"},
        {"frobnicate", "quokka: unknown command \"frobnicate\" The commands are: run, play, reset"},
        {"pley", "quokka: unknown command \"pley\"; did you mean play?"},
        {"", "no command given; the commands are: run, play"},
        {"--verison", "quokka: unknown option --verison; did you mean --version?"},
        {"play --bogus", "quokka play: unknown option --bogus\n"},
        {"run --tme 3", "quokka run: unknown option --tme; did you mean --time?"},
        {"run --data-dri=/tmp/x", "quokka run: unknown option --data-dri; did you mean --data-dir?"},
        {"run 3 4", "quokka run: unexpected arguments \"3 4\""},
        {"run --time", "quokka run: --time needs a value"},
        {"run --sessions abc", "quokka run: --sessions: \"abc\" is not a whole number"},
        {"run --install paid --time 1", "must be \"organic\" or \"campaign:<file>\", not \"paid\""},
        {"run --install campaign:/nonexistent/c.json --time 1",
         "campaign file not found: /nonexistent/c.json"},
        {"run --fps 19", "quokka run: --fps: 19 is out of range: from 20 to 1000"},
        {"run --fps 2.5", "--fps: \"2.5\" is not a whole number; give one from 20 to 1000"},
        {"play --fps 0", "quokka play: --fps: 0 is out of range: from 1 to 1000"},
        // NaN compares false with both ends of a range and so passed every range check.
        {"run --ad-fill nan --time 1", "--ad-fill: \"nan\" is not a number; give one from 0 to 1"},
        {"run --ad-fill inf --time 1", "--ad-fill: \"inf\" is not a number"},
        {"run --ad-fill -0.5 --time 1", "--ad-fill: -0.5 is out of range: from 0 to 1"},
        {"sim --paid-share nan", "quokka sim: --paid-share: \"nan\" is not a number; give one from 0 to 1"},
        {"sim --paid-share 1.5", "--paid-share: 1.5 is out of range: from 0 to 1"},
        {"sim --players 0", "--players: 0 is out of range: from 1 to 10000000"},
        // serve takes the session options of run and play, checked the same way
        {"serve --seed -1", "quokka serve: --seed: \"-1\" is not a seed"},
        {"serve --seed abc", "\"abc\" is not a seed"},
        {"serve --install paid", "must be \"organic\" or \"campaign:<file>\", not \"paid\""},
        {"serve --ad-fill 2", "--ad-fill: 2 is out of range: from 0 to 1"},
        {"serve --ad-fill NaN", "--ad-fill: \"NaN\" is not a number"},
        {"sim --fps 5", "5 is out of range: from 20 to 1000"},
        {"sim --data /nonexistent/data", "Directory does not exist: /nonexistent/data"},
        {"sim --compare " QUOKKA_DATA_DIR " /nonexistent/b", "Directory does not exist: /nonexistent/b"},
    };
    for (const Case& c : cases) {
        Result r = Shell(std::string(QUOKKA_BINARY " ") + c.args);
        EXPECT_EQ(r.code, 1) << c.args << "\n" << r.out;
        EXPECT_TRUE(Has(r.out, c.says)) << c.args << "\n" << r.out;
        // A message from the parsing library that slipped through untranslated would contain this
        // phrase.
        EXPECT_FALSE(Has(r.out, "following argument")) << "CLI11's own wording: " << r.out;
    }
    // The collector's rates and counts, the same way.
    for (const char* args :
         {"--fail-rate nan", "--fail-rate 2", "--delay-ms -5", "--fail -1", "--error-status 42"}) {
        // A collector that accepted the bad value would go on serving; timeout then ends it after
        // 5 seconds with code 124, and the check for 1 fails instead of the test hanging.
        Result r = Shell(std::string("timeout 5 " QUOKKA_STATS_COLLECTOR " --port 1 ") + args);
        EXPECT_EQ(r.code, 1) << args << "\n" << r.out;
        // The list mixes values that are not numbers (nan) with numbers outside their range (2,
        // -5, 42), so either wording is accepted.
        EXPECT_TRUE(Has(r.out, "is not a number") || Has(r.out, "is out of range")) << args << "\n" << r.out;
    }
}

TEST(CommandLine, PlayWithoutATerminalEndsAtOnce) {
    auto dir = std::filesystem::temp_directory_path() / ("quokka-cli-" + std::to_string(::getpid()));
    auto start = std::chrono::steady_clock::now();
    // The redirection takes the terminal away even when the tests themselves are started from one.
    Result r = Shell(QUOKKA_BINARY " play --data-dir " + dir.string() + " </dev/null");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Has(r.out, "play needs a terminal on its standard input")) << r.out;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    std::filesystem::remove_all(dir);
}

TEST(Tools, StatsCollectorRefusesABusyOrImpossiblePort) {
    // A free port: bound by the system's choice, then let go.
    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    // Zeroing leaves sin_port at 0, which asks the system to pick a free port; getsockname then
    // writes the chosen one into the same structure.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(sock);
    // The port is stored in network byte order and must be converted before it is printed.
    const std::string port = std::to_string(ntohs(addr.sin_port));
    auto dir = std::filesystem::temp_directory_path() / ("quokka-collectors-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Receives the pid of the background job, which is timeout and not the collector; timeout
    // passes the termination signal on to its child.
    const std::string pidFile = (dir / "pid").string();

    // The first collector listens; a second on the same port must fail, not share it.
    ASSERT_EQ(
        std::system(("timeout 60 " QUOKKA_STATS_COLLECTOR " --port " + port + " --keep " +
                     (dir / "first").string() + " >" + (dir / "log").string() + " 2>&1 & echo $! >" + pidFile)
                        .c_str()),
        0);
    // The job starts in the background, so its port may not be open yet. The log is polled up to
    // 100 times at 50 ms, about 5 seconds, for the line that says it listens.
    bool listening = false;
    for (int i = 0; i < 100 && !listening; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        listening = Shell("cat " + (dir / "log").string()).out.find("listening") != std::string::npos;
    }
    // If this one managed to share the port it would run until timeout ended it with 124, not the
    // expected 1.
    Result busy =
        Shell("timeout 5 " QUOKKA_STATS_COLLECTOR " --port " + port + " --keep " + (dir / "second").string());
    // Stopped before the assertion below, which leaves the test at once when it fails and would
    // leave the first collector running until its 60 seconds are up.
    Shell("kill $(cat " + pidFile + ")");
    ASSERT_TRUE(listening);
    EXPECT_EQ(busy.code, 1) << busy.out;
    EXPECT_TRUE(Has(busy.out, "cannot listen on 127.0.0.1:" + port + ": Address already in use")) << busy.out;

    // A port has 16 bits, so 65535 is the highest; 99999 has to be refused before a socket is
    // tried.
    Result range = Shell("timeout 5 " QUOKKA_STATS_COLLECTOR " --port 99999");
    EXPECT_EQ(range.code, 1) << range.out;
    EXPECT_TRUE(Has(range.out, "99999 not in range 1 to 65535")) << range.out;
    std::filesystem::remove_all(dir);
}

TEST(Tools, MakeSoundsNeedsAnExistingDirectory) {
    Result r = Shell(QUOKKA_MAKE_SOUNDS " /nonexistent/quokka-sounds");
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(Has(r.out, "/nonexistent/quokka-sounds is not a directory")) << r.out;
}

namespace fs = std::filesystem;

namespace {

// As with the other result type, -1 means that no exit code was obtained.
struct Outcome {
    int exitCode = -1;
    std::string output; // stdout and stderr
};

// Takes the arguments alone and puts the program's path in front. Without a pipe it returns the
// default outcome, so the caller's check of the exit code reports the failure.
Outcome Quokka(const std::string& args) {
    Outcome o;
    std::string cmd = std::string(QUOKKA_BINARY) + " " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return o;
    std::array<char, 4096> buf{};
    while (size_t n = std::fread(buf.data(), 1, buf.size(), p))
        o.output.append(buf.data(), n);
    int status = ::pclose(p);
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

// Gives each test a fresh directory with an empty "data" folder inside. Campaign files, profiles
// and logs go beside that folder, so they do not mix with what the program stores there.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests of this fixture do not meet in one
        // directory; the process id separates test programs running side by side.
        dir = fs::temp_directory_path() / ("quokka-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left by an earlier process with the same id is cleared first, since a stored
        // player in it would change the result.
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

} // namespace

// Played on, a campaign file that is not attribution data would pass for an organic install.
TEST_F(CommandLineTest, ACampaignFileThatIsNotAJsonObjectIsAUsageError) {
    // Three ways to fail: text that is not JSON, valid JSON of the wrong kind, and an empty file.
    for (const std::string& text : {std::string("utm_source=fb"), std::string("[1,2]"), std::string("")}) {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the program reads it.
        std::ofstream(dir / "campaign.json") << text;
        Outcome o = Quokka("run --time 1 --data-dir " + (dir / "data").string() +
                           " --install campaign:" + (dir / "campaign.json").string());
        EXPECT_EQ(o.exitCode, 1) << text << "\n" << o.output;
        EXPECT_NE(o.output.find("quokka: --install: the campaign file " + (dir / "campaign.json").string() +
                                " is not a JSON object"),
                  std::string::npos)
            << o.output;
        // The store's absence shows that the refusal came before a player was created.
        EXPECT_FALSE(fs::exists(dir / "data" / "prefs.sqlite")) << "nothing is played";
    }
    // The counter-check: the same path and arguments with a proper object succeed, so the refusals
    // above were due to the content.
    std::ofstream(dir / "campaign.json") << R"({"media_source":"Facebook Ads","campaign":"c1"})";
    Outcome ok = Quokka("run --time 1 --data-dir " + (dir / "data").string() +
                        " --install campaign:" + (dir / "campaign.json").string());
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
}

TEST_F(CommandLineTest, ResetNamesTheDirectoryAndAsksOnStderr) {
    const fs::path data = dir / "data";
    // One byte stands in for a store; the test looks at whether the file exists afterwards, not at
    // what it holds.
    std::ofstream(data / "prefs.sqlite") << "x";
    const std::string reset = std::string(QUOKKA_BINARY) + " reset --data-dir " + data.string();
    const std::string err = (dir / "err").string(), out = (dir / "out").string();
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    // The answer arrives through the pipe. A pipeline reports the status of its last command, so
    // the code read below is that of reset, not of echo.
    int status = std::system(("echo n | " + reset + " >" + out + " 2>" + err).c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(Has(read(err), "Clear all progress in " + data.string())) << read(err);
    EXPECT_TRUE(Has(read(err), "Nothing cleared.")) << read(err);
    EXPECT_EQ(read(out), "") << "the question is not written into a file stdout went to";
    EXPECT_TRUE(fs::exists(data / "prefs.sqlite"));

    // The shell truncates both files when it redirects again, so nothing from the refused attempt
    // remains in them.
    status = std::system(("echo y | " + reset + " >" + out + " 2>" + err).c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0) << read(err);
    // Compared whole: standard output carries this line and nothing of the question.
    EXPECT_EQ(read(out), "Progress cleared in " + data.string() + ".\n");
    EXPECT_FALSE(fs::exists(data / "prefs.sqlite"));
}

// Stopped by a signal, a command stores what was played and ends with 128 + the signal's
// number, as the shell would report the signal itself.
TEST_F(CommandLineTest, AStopSignalStoresTheProgressAndEndsWithTheSignalsCode) {
    struct Case {
        // The last argument must be the directory the command stores into, because the code below
        // takes the store's path from it.
        std::vector<std::string> args;
        // SIGINT is 2 and SIGTERM is 15, which gives 130 and 143.
        int signal, code;
        std::string said;
    };
    // The two run cases use different directories, the second with "2" appended, so the second
    // finds no player or store left by the first.
    const std::string kept = (dir / "kept").string(), study = (dir / "study").string();
    const std::vector<Case> cases = {
        {{"run", "--time", "7d", "--keep", kept}, SIGINT, 130, "what was played is stored"},
        {{"run", "--time", "7d", "--keep", kept + "2"}, SIGTERM, 143, "what was played is stored"},
        {{"sim", "--players", "400", "--days", "2", "--jobs", "2", "--no-progress", "--out", study},
         SIGINT,
         130,
         "players are stored, the same command continues"},
    };
    for (const Case& c : cases) {
        const std::string log = (dir / "log").string();
        // Forked directly, without a shell between, so the signal reaches the program itself and
        // waitpid reports how the program ended.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen(log.c_str(), "w", stderr);
            // execv wants pointers to non-const characters but does not change them. They point
            // into the case's strings, which outlive the call.
            std::vector<char*> argv{const_cast<char*>("quokka")};
            for (auto& a : c.args)
                argv.push_back(const_cast<char*>(a.c_str()));
            // The array must end in a null pointer. If execv returns, it has failed, and the child
            // leaves with 127 by _exit, so it does not run on into the parent's test code.
            argv.push_back(nullptr);
            ::execv(QUOKKA_BINARY, argv.data());
            ::_exit(127);
        }
        // Until it plays: the store (or the study's database) is on disk.
        const fs::path stored = c.args[0] == "run" ? fs::path(c.args.back()) / "prefs.sqlite"
                                                   : fs::path(study) / "results.sqlite";
        // Waits up to 200 times 50 ms, 10 seconds, for the file to appear.
        for (int i = 0; i < 200 && !fs::exists(stored); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The file exists as soon as the store is created; the extra 1.5 seconds let some play
        // happen, so the signal arrives in the middle of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::kill(pid, c.signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A program without a handler would be killed by the signal and have no exit code. A shell
        // would show 130 in both cases; the wait status tells them apart.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself: " << c.args[0];
        EXPECT_EQ(WEXITSTATUS(status), c.code) << c.args[0];
        std::ifstream in(log);
        const std::string err(std::istreambuf_iterator<char>(in), {});
        EXPECT_TRUE(Has(err, c.said)) << err;
        // The study has no single player to continue, so the follow-up is limited to the run
        // cases.
        if (c.args[0] == "run") {
            // The next run continues the stored player: the stop lost nothing.
            Result next = Shell(std::string(QUOKKA_BINARY " run --time 1 --data-dir ") + c.args.back());
            EXPECT_EQ(next.code, 0) << next.out;
            EXPECT_TRUE(Has(next.out, "continuing the player in " + c.args.back() + ": login day 1"))
                << next.out;
        }
    }
}

// The scripted player visits the settings either way; it changes the player's language (and
// rates the game) only when its profile asks, and the run says which before it plays.
TEST_F(CommandLineTest, TheScriptedPlayerLeavesTheLanguageAloneUnlessItsProfileAsks) {
    // An empty profile means that no --player file is passed, which tests the default behaviour.
    struct Case {
        const char* profile;
        int languageTaps;
        const char* said;
    };
    for (const Case& c : std::vector<Case>{
             {"", 0,
              "leaves the language alone and does not rate the game (a --player file can change this)"},
             {R"({"changeLanguage": true, "rate": true})", 1,
              "switches the language once and rates the game 5 stars"},
         }) {
        // Both cases share the seed and the length, so the profile is what differs between them.
        std::string args = " run --time 10m --seed 1 --json";
        if (*c.profile) {
            std::ofstream(dir / "player.json") << c.profile;
            args += " --player " + (dir / "player.json").string();
        }
        // Standard output and error together: the summary and the run's notices.
        Result r = Shell("QUOKKA_GAMESDK_SERVER=http://127.0.0.1:9 " QUOKKA_BINARY + args);
        ASSERT_EQ(r.code, 0) << r.out;
        // Cut to start at the tap counts, so that words in the notices or fields before them
        // cannot match. If the key is absent, substr throws and the test fails.
        const std::string taps = r.out.substr(r.out.find("\"taps\":"));
        EXPECT_TRUE(std::regex_search(taps, std::regex("\"open SettingBtn\":[1-9]")))
            << "settings visited: " << taps;
        std::smatch m;
        // A control that was not tapped may have no entry, which counts as 0; an entry of
        // "language":1 gives the captured text "1" and so the number 1.
        const int language =
            std::regex_search(taps, m, std::regex("\"language\":([0-9]+)")) ? std::stoi(m[1]) : 0;
        EXPECT_EQ(language, c.languageTaps) << c.profile << "\n" << taps;
        // The closing quote is left out on purpose of the search, so a key that merely begins with
        // "rate" is caught as well.
        if (!*c.profile) EXPECT_FALSE(Has(taps, "\"rate")) << taps;
        EXPECT_TRUE(Has(r.out, "the scripted player drops balls every 0.4-0.6 s")) << r.out;
        EXPECT_TRUE(Has(r.out, c.said)) << r.out;
    }
}
