#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

struct Result {
    int code = -1;
    std::string out; // standard output and error together
};

Result Shell(const std::string& cmd) {
    Result r;
    if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
        std::array<char, 4096> buf;
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
            r.out.append(buf.data(), n);
        int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return r;
}

bool Has(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

} // namespace

TEST(CommandLine, HelpShowsDefaultsEnvironmentAndExitCodes) {
    Result top = Shell(QUOKKA_BINARY " --help");
    EXPECT_EQ(top.code, 0);
    for (const char* part : {"QUOKKA_HOME", "QUOKKA_DATA", "QUOKKA_SETTINGS", "QUOKKA_GAMESDK_SERVER",
                             "QUOKKA_CAMPAIGN_FILE", "Exit codes", "2  the data directory"})
        EXPECT_TRUE(Has(top.out, part)) << part << "\n" << top.out;
    Result play = Shell(QUOKKA_BINARY " play --help");
    EXPECT_EQ(play.code, 0);
    for (const char* part : {"=60", "=organic", "=1\n", "--offline "})
        EXPECT_TRUE(Has(play.out, part)) << part << "\n" << play.out;
    EXPECT_FALSE(Has(play.out, "{false}")) << play.out;
    Result sim = Shell(QUOKKA_BINARY " sim --help");
    EXPECT_EQ(sim.code, 0);
    EXPECT_TRUE(Has(sim.out, "--no-progress ")) << sim.out;
    EXPECT_FALSE(Has(sim.out, "{false}")) << sim.out;
}

TEST(CommandLine, BadValuesAreRefusedInWordsWithExitOne) {
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"run --seed -1 --time 1",
         "\"-1\" is not a seed; give a whole number from 0 to 18446744073709551615"},
        {"run --seed 18446744073709551616 --time 1", "too large for a seed"},
        {"run --seed abc --time 1", "\"abc\" is not a seed"},
        {"frobnicate", "unknown command \"frobnicate\"; the commands are: run, play, reset"},
        {"", "no command given; the commands are: run, play"},
        {"play --bogus", "--bogus"},
        {"run --install paid --time 1", "must be \"organic\" or \"campaign:<file>\", not \"paid\""},
        {"run --install campaign:/nonexistent/c.json --time 1",
         "campaign file not found: /nonexistent/c.json"},
        // serve takes the session options of run and play, checked the same way
        {"serve --seed abc", "\"abc\" is not a seed"},
        {"serve --install paid", "must be \"organic\" or \"campaign:<file>\", not \"paid\""},
        {"serve --ad-fill 2", "--ad-fill: Value 2 not in range"},
        {"sim --fps 5", "5 is out of range: from 20 to 1000"},
        {"sim --data /nonexistent/data", "Directory does not exist: /nonexistent/data"},
        {"sim --compare " QUOKKA_DATA_DIR " /nonexistent/b", "Path does not exist: /nonexistent/b"},
    };
    for (const Case& c : cases) {
        Result r = Shell(std::string(QUOKKA_BINARY " ") + c.args);
        EXPECT_EQ(r.code, 1) << c.args << "\n" << r.out;
        EXPECT_TRUE(Has(r.out, c.says)) << c.args << "\n" << r.out;
    }
}

TEST(CommandLine, PlayWithoutATerminalEndsAtOnce) {
    auto dir = std::filesystem::temp_directory_path() / ("quokka-cli-" + std::to_string(::getpid()));
    auto start = std::chrono::steady_clock::now();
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
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(sock);
    const std::string port = std::to_string(ntohs(addr.sin_port));
    auto dir = std::filesystem::temp_directory_path() / ("quokka-collectors-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string pidFile = (dir / "pid").string();

    // The first collector listens; a second on the same port must fail, not share it.
    ASSERT_EQ(
        std::system(("timeout 60 " QUOKKA_STATS_COLLECTOR " --port " + port + " --keep " +
                     (dir / "first").string() + " >" + (dir / "log").string() + " 2>&1 & echo $! >" + pidFile)
                        .c_str()),
        0);
    bool listening = false;
    for (int i = 0; i < 100 && !listening; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        listening = Shell("cat " + (dir / "log").string()).out.find("listening") != std::string::npos;
    }
    Result busy =
        Shell("timeout 5 " QUOKKA_STATS_COLLECTOR " --port " + port + " --keep " + (dir / "second").string());
    Shell("kill $(cat " + pidFile + ")");
    ASSERT_TRUE(listening);
    EXPECT_EQ(busy.code, 1) << busy.out;
    EXPECT_TRUE(Has(busy.out, "cannot listen on 127.0.0.1:" + port + ": Address already in use")) << busy.out;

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

struct Outcome {
    int exitCode = -1;
    std::string output; // stdout and stderr
};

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

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quokka-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

} // namespace

// Played on, a campaign file that is not attribution data would pass for an organic install.
TEST_F(CommandLineTest, ACampaignFileThatIsNotAJsonObjectIsAUsageError) {
    for (const std::string& text : {std::string("utm_source=fb"), std::string("[1,2]"), std::string("")}) {
        std::ofstream(dir / "campaign.json") << text;
        Outcome o = Quokka("run --time 1 --data-dir " + (dir / "data").string() +
                           " --install campaign:" + (dir / "campaign.json").string());
        EXPECT_EQ(o.exitCode, 1) << text << "\n" << o.output;
        EXPECT_NE(o.output.find("quokka: --install: the campaign file " + (dir / "campaign.json").string() +
                                " is not a JSON object\n"),
                  std::string::npos)
            << o.output;
        EXPECT_FALSE(fs::exists(dir / "data" / "prefs.sqlite")) << "nothing is played";
    }
    std::ofstream(dir / "campaign.json") << R"({"media_source":"Facebook Ads","campaign":"c1"})";
    Outcome ok = Quokka("run --time 1 --data-dir " + (dir / "data").string() +
                        " --install campaign:" + (dir / "campaign.json").string());
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
}
