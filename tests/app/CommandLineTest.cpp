/*
 * Runs the built program through a shell, as a user would, and judges it by its exit code, its
 * printed text and the files it leaves behind. Quokka launches it and collects the outcome; the
 * fixture provides an empty data directory for each test and removes it afterwards.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    // Stays -1 when the command could not be started or did not exit normally.
    int exitCode = -1;
    std::string output; // stdout and stderr
};

Outcome Quokka(const std::string& args) {
    Outcome o;
    std::string cmd = std::string(QUOKKA_BINARY) + " " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return o;
    std::array<char, 4096> buf{};
    // Reads to the end of the output before closing, so the program is not cut off by a broken
    // pipe.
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
    // Plain text, valid JSON of the wrong kind and an empty file must all be refused with the same
    // message.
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
    // The same command with a proper object succeeds, which ties the errors above to the content
    // of the file.
    std::ofstream(dir / "campaign.json") << R"({"media_source":"Facebook Ads","campaign":"c1"})";
    Outcome ok = Quokka("run --time 1 --data-dir " + (dir / "data").string() +
                        " --install campaign:" + (dir / "campaign.json").string());
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
}
