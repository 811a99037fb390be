// A game-time run against the project's statistics collector, which answers later than a
// game second lasts on the wall clock: every record reaches it once, and the game plays as it
// does with no server at all.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/ProgramRun.h"
#include "support/StatsClient.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

using quokka::test::Spawn;
using quokka::test::Wait;

int FreePort() {
    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(sock);
    return ntohs(addr.sin_port);
}

class CollectorRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("quokka-collector-run-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        if (collector > 0) {
            ::kill(collector, SIGTERM);
            Wait(collector);
        }
        fs::remove_all(root);
    }
    // The summary of a run on a new install whose statistics go to `url`.
    json Run(const std::string& name, const std::string& url) {
        fs::path dir = root / name;
        fs::create_directories(dir);
        quokka::test::UseStatisticsServer(dir, url);
        int code = Wait(Spawn({QUOKKA_BINARY, "run", "--data-dir", dir.string(), "--time", "300", "--seed",
                               "5", "--start", "2027-01-04 09:00", "--json"},
                              root / (name + ".json"), root / (name + ".err")));
        EXPECT_EQ(code, 0) << Slurp(root / (name + ".err"));
        json summary = json::parse(Slurp(root / (name + ".json")), nullptr, false);
        EXPECT_TRUE(summary.is_object()) << Slurp(root / (name + ".json"));
        return summary;
    }
    fs::path root;
    pid_t collector = -1;
};

} // namespace

TEST_F(CollectorRunTest, LateAnswersAreAnswersAndThePlayIsTheSameAsWithNoServer) {
    const std::string port = std::to_string(FreePort());
    // 30 ms an answer: thirty game seconds of a run played flat out, three times its 10-second time-out.
    collector = Spawn({QUOKKA_STATS_COLLECTOR, "--port", port, "--keep", (root / "kept.jsonl").string(),
                       "--quiet", "--delay-ms", "30"},
                      root / "collector.out", root / "collector.err");
    bool listening = false;
    for (int i = 0; i < 200 && !listening; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        listening = Slurp(root / "collector.out").find("listening") != std::string::npos;
    }
    ASSERT_TRUE(listening) << Slurp(root / "collector.err");

    json served = Run("served", "http://127.0.0.1:" + port);
    json alone = Run("alone", quokka::test::kNoStatisticsServer);
    ASSERT_TRUE(served.is_object() && alone.is_object());

    std::vector<std::string> kept;
    std::istringstream in(Slurp(root / "kept.jsonl"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) kept.push_back(line);
    std::set<std::string> distinct(kept.begin(), kept.end());
    EXPECT_EQ(distinct.size(), kept.size()) << "a record was posted twice";
    const json& stats = served["statistics"];
    EXPECT_GT(stats["queued"].get<int>(), 20);
    EXPECT_EQ(stats["delivered"].get<size_t>(), distinct.size());
    EXPECT_EQ(stats["delivered"], stats["queued"]);
    EXPECT_EQ(alone["statistics"]["delivered"], 0);

    // Only what the server changes may differ: the time it took and the statistics.
    for (auto& [key, value] : served.items()) {
        if (key == "wall_seconds" || key == "statistics" || key == "options") continue;
        EXPECT_EQ(value, alone[key]) << key;
    }
}
