#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ProgramRun.h"
#include "support/StatsClient.h"

namespace fs = std::filesystem;

// Each launch of `run --sessions N` is a start of the game: the ring log gets a run start item
// for every one, as it would for N starts of the program.
TEST(Launches, EveryLaunchOfARunBeginsWithARunStartItemInTheRingLog) {
    const fs::path dir = fs::temp_directory_path() / ("quokka-launches-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    quokka::test::UseStatisticsServer(dir);
    auto r = quokka::test::RunQuokka("run --data-dir " + dir.string() +
                                     " --time 30 --sessions 3 --gap 2h --seed 4");
    ASSERT_EQ(r.code, 0) << r.output;
    std::ifstream in(dir / "Log" / "log.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string log = text.str();
    size_t starts = 0;
    for (size_t at = log.find("] Log Open.\n"); at != std::string::npos;
         at = log.find("] Log Open.\n", at + 1))
        ++starts;
    EXPECT_EQ(starts, 3u) << log.substr(0, 2000);
    fs::remove_all(dir);
}
