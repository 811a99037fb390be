/*
 * Starts the real program on a throwaway data directory seeded with bytes that are not UTF-8, then
 * judges it by its exit code, its output and the files it leaves. Seeds go in either as raw files
 * or through PlayerPrefs, which writes the store from the test's own process and closes it before
 * the program starts. The server address in the settings leaves records in post_datas.txt, where
 * the tests look for the repaired text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/store/PlayerPrefs.h"
#include "support/ProgramRun.h"

namespace fs = std::filesystem;
using namespace quokka;
using engine::PlayerPrefs;

namespace {

// The real program's start-up on a prepared data directory: bytes that are not UTF-8 in
// stored or outside text never stop the game.
class OutsideTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quokka-outside-text-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Nothing listens on port 1: records stay queued and can be read back.
        settings = (dir.parent_path() / (dir.filename().string() + "-settings.json")).string();
        std::ofstream(settings)
            << R"({"server": "http://127.0.0.1:1", "abtestServer": "http://127.0.0.1:1"})";
    }
    void TearDown() override {
        fs::remove_all(dir);
        // The settings file lies beside the data directory, not in it, so removing the directory
        // does not take it along.
        fs::remove(settings);
    }

    using Result = test::ProgramResult;
    Result Quokka(const std::string& args, const std::string& env = "") {
        return test::RunQuokka(args, "QUOKKA_GAMESDK_SETTINGS='" + settings + "' " + env);
    }
    Result Run(const std::string& env = "") { return Quokka("run --time 5 --data-dir " + dir.string(), env); }

    void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string ReadFile(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        // A file that is missing reads as an empty string, which IsHexId then refuses.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static bool IsHexId(const std::string& text) {
        // Without a newline, find gives npos and the whole text is checked; capital hex digits are
        // refused.
        std::string id = text.substr(0, text.find('\n'));
        return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
    }
    // Stored values as an earlier run (or a damaged disk) left them.
    void Store(const std::function<void()>& write) {
        // A failed ASSERT leaves only this helper, so the test body would still go on to its run.
        ASSERT_TRUE(PlayerPrefs::Open((dir / "prefs.sqlite").string()));
        write();
        PlayerPrefs::Save();
        PlayerPrefs::Close();
    }

    fs::path dir;
    std::string settings;
};

const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD

TEST_F(OutsideTextTest, ADeviceIdThatIsNotHexIsMadeAgain) {
    // The length is right, 32 bytes, so only the content can give the id away as bad.
    WriteFile("device_id", std::string(32, '\xFF'));
    Result r = Run();
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(IsHexId(ReadFile("device_id")));
    std::string queue = ReadFile("post_datas.txt");
    // The queued record must carry the very id that was written to disk; substr drops whatever
    // follows its 32 digits.
    EXPECT_NE(queue.find("\"ui\":\"" + ReadFile("device_id").substr(0, 32) + "\""), std::string::npos)
        << queue;
    // A good id is kept from run to run.
    std::string made = ReadFile("device_id");
    EXPECT_EQ(Run().code, 0);
    EXPECT_EQ(ReadFile("device_id"), made);

    // A reset keeps the id; kept or not, the next start plays.
    WriteFile("device_id", std::string(32, '\xFF'));
    Result reset = Quokka("reset --yes --data-dir " + dir.string());
    EXPECT_EQ(reset.code, 0) << reset.output;
    r = Run();
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(IsHexId(ReadFile("device_id")));
}

TEST_F(OutsideTextTest, StoredTextThatIsNotUtf8IsSentWithTheBadBytesReplaced) {
    Store([] {
        // 0xCF opens a two-byte sequence, but the brace cannot continue it, so one byte is
        // replaced and the brace stays.
        PlayerPrefs::SetString("appsflyer_data", "{\xCF}");
        PlayerPrefs::SetInt("need_upload_45", 1);
        PlayerPrefs::SetString("protocol104_abtestId", "ab\xFF");
    });
    // The shell's printf turns the octal escapes into bytes 0xFF 0xFE; LC_ALL is emptied because a
    // set value would override LANG.
    Result r = Run("LANG=$(printf 'xx_\\377\\376.UTF-8') LC_ALL=");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("packaged data"), std::string::npos);
    std::string queue = ReadFile("post_datas.txt");
    EXPECT_NE(queue.find("\"af\":\"{" + kReplacement + "}\""), std::string::npos) << queue;
    EXPECT_NE(queue.find("\"at\":\"ab" + kReplacement + "\""), std::string::npos) << queue;
    EXPECT_EQ(queue.find('\xFF'), std::string::npos);
}

} // namespace
