#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/ProgramRun.h"

namespace fs = std::filesystem;
using namespace quokka;

namespace {

// The real program on a played data directory with one of its files swapped for something else,
// and on outside JSON files made too deep or too large.
class DataDirFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("quokka-datadir-files-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        dir = root / "home";
        settings = root / "settings.json";
        // Nothing listens on port 1: records stay queued.
        std::ofstream(settings)
            << R"({"server": "http://127.0.0.1:1", "abtestServer": "http://127.0.0.1:1"})";
        outside = root / "outside.txt";
    }
    void TearDown() override { fs::remove_all(root); }

    // A time-out guards every run: a file that made the program hang fails the case, not the suite.
    test::ProgramResult Quokka(const std::string& args, const std::string& env = "") {
        return test::RunQuokka(args,
                               "QUOKKA_GAMESDK_SETTINGS='" + settings.string() + "' " + env + " timeout 120");
    }
    test::ProgramResult Run(const std::string& extra = "", const std::string& env = "") {
        return Quokka("run --time 5 --data-dir " + dir.string() + " " + extra, env);
    }
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string Log() const { return Slurp(dir / "Log" / "log.txt"); }
    // Entries of path's folder whose names start with path's name and the word.
    static int Aside(const fs::path& path, const std::string& word) {
        int n = 0;
        for (auto& e : fs::directory_iterator(path.parent_path()))
            if (e.path().filename().string().rfind(path.filename().string() + word, 0) == 0) ++n;
        return n;
    }
    static std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

    fs::path root, dir, settings, outside;
};

const char* const kDataFiles[] = {"Log/log.txt",  "post_datas.txt", "device_id",   "session_clock",
                                  "secure_clock", "quokka.lock",    "prefs.sqlite"};

TEST_F(DataDirFilesTest, ALinkInPlaceOfADataFileIsNeverWrittenThrough) {
    for (const char* name : kDataFiles) {
        SCOPED_TRACE(name);
        fs::remove_all(dir);
        ASSERT_EQ(Run().code, 0);
        ASSERT_TRUE(fs::is_regular_file(dir / name)) << "a played directory has it";
        std::ofstream(outside, std::ios::trunc) << "precious";
        fs::remove(dir / name);
        fs::create_symlink(outside, dir / name);

        test::ProgramResult r = Run();
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_EQ(Slurp(outside), "precious") << "the file outside is unchanged";
        EXPECT_NE(r.output.find((dir / name).string() + " is a symbolic link, not a regular file: refused"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(fs::symlink_status(dir / name).type(), fs::file_type::regular) << "a file of its own now";
    }
    // A folder of the data directory that is a link elsewhere is not written into either.
    fs::remove_all(dir);
    ASSERT_EQ(Run().code, 0);
    fs::create_directories(root / "elsewhere");
    fs::remove_all(dir / "Log");
    fs::create_directory_symlink(root / "elsewhere", dir / "Log");
    EXPECT_EQ(Run().code, 0);
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
}

TEST_F(DataDirFilesTest, AFifoOrDirectoryInPlaceOfADataFileIsSetAsideAndTheRunEnds) {
    for (const char* name : kDataFiles) {
        for (bool fifo : {true, false}) {
            SCOPED_TRACE(std::string(name) + (fifo ? " as a FIFO" : " as a directory"));
            fs::remove_all(dir);
            ASSERT_EQ(Run().code, 0);
            const fs::path path = dir / name;
            fs::remove(path);
            if (fifo)
                ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            else
                fs::create_directories(path / "inside");

            test::ProgramResult r = Run();
            // A directory cannot be renamed over: the one-line clock files then go unstored,
            // which the run survives; every other file is set aside.
            EXPECT_EQ(r.code, 0) << r.output;
            EXPECT_NE(r.output.find(path.string() + (fifo ? " is a FIFO" : " is a directory")),
                      std::string::npos)
                << r.output;
            if (fifo) EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::regular);
            EXPECT_NE(r.output.find("Session of 5 game seconds"), std::string::npos) << r.output;
        }
    }
    // The queue set aside is kept whole, the new one has this run's records.
    fs::remove_all(dir);
    ASSERT_EQ(Run().code, 0);
    fs::rename(dir / "post_datas.txt", root / "old-queue");
    ::mkfifo((dir / "post_datas.txt").c_str(), 0644);
    ASSERT_EQ(Run().code, 0);
    EXPECT_EQ(Aside(dir / "post_datas.txt", ".refused-"), 1);
    EXPECT_FALSE(Slurp(dir / "post_datas.txt").empty());
}

// As version control refuses a repository of someone else: its files could be swapped at will.
TEST_F(DataDirFilesTest, ADataDirectoryOpenToOthersOrOfAnotherUserIsRefused) {
    ASSERT_EQ(Run().code, 0);
    struct Case {
        const char* what;
        mode_t mode;
        uid_t owner;
        const char* says;
    } cases[] = {{"writable by all", 0777, ::geteuid(), "is writable by other users: refused"},
                 {"of another user", 0755, 65534, "is owned by user 65534"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.owner != ::geteuid() && ::geteuid() != 0) continue; // only root can give it away
        const auto before = fs::last_write_time(dir / "prefs.sqlite");
        ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(dir.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        for (const char* command : {"run --time 5", "reset --yes"}) {
            test::ProgramResult r = Quokka(std::string(command) + " --data-dir " + dir.string());
            EXPECT_EQ(r.code, 2) << command << ": " << r.output;
            EXPECT_NE(r.output.find("data directory " + dir.string() + " " + c.says), std::string::npos)
                << r.output;
        }
        EXPECT_TRUE(fs::exists(dir / "prefs.sqlite")) << "nothing is removed";
        EXPECT_EQ(fs::last_write_time(dir / "prefs.sqlite"), before) << "nothing is written";
        ASSERT_EQ(::chown(dir.c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    }
    EXPECT_EQ(Run().code, 0);
}

// Outside JSON of every kind, nested far past what a recursive reader survives, or endless: a
// clear line naming the file, never a signal, never a read without end.
TEST_F(DataDirFilesTest, DeepOrEndlessOutsideJsonIsRefusedWithALineNamingIt) {
    const fs::path deep = root / "deep.json", shallowDeep = root / "deep-small.json";
    std::ofstream(deep) << Nested(100000);
    std::ofstream(shallowDeep) << "{\"a\":" << Nested(300) << "}";
    const std::string gamesdk = (dir / "gamesdk_settings.json").string();
    struct Case {
        const char* what;
        std::string args, env;
        fs::path inData; // written into the data directory before the run
        int code;
        std::string says;
        bool inLog; // the line is in the game's log rather than on the output
    } cases[] = {
        {"player file", "--player " + deep.string(), "", {}, 1, "nests deeper than 256 levels", false},
        {"player /dev/zero", "--player /dev/zero", "", {}, 1, "/dev/zero is a device", false},
        {"campaign",
         "--install campaign:" + shallowDeep.string(),
         "",
         {},
         1,
         "nests deeper than 256 levels",
         false},
        {"campaign /dev/zero", "--install campaign:/dev/zero", "", {}, 1, "/dev/zero is a device", false},
        {"huge campaign",
         "--install campaign:" + deep.string(),
         "",
         {},
         1,
         "is larger than 65536 bytes",
         false},
        {"campaign from the environment",
         "",
         "QUOKKA_CAMPAIGN_FILE=" + shallowDeep.string(),
         {},
         0,
         shallowDeep.string() + " is not a JSON object (nests deeper than 256 levels)",
         true},
        {"campaign /dev/zero from the environment",
         "",
         "QUOKKA_CAMPAIGN_FILE=/dev/zero",
         {},
         0,
         "/dev/zero is a device",
         true},
        {"statistics settings",
         "",
         "QUOKKA_GAMESDK_SETTINGS=" + shallowDeep.string(),
         {},
         0,
         shallowDeep.string() + " nests deeper than 256 levels",
         true},
        {"statistics settings /dev/zero",
         "",
         "QUOKKA_GAMESDK_SETTINGS=/dev/zero",
         {},
         0,
         "/dev/zero is a device",
         true},
        {"statistics settings in the data directory", "--offline", "QUOKKA_GAMESDK_SETTINGS=", gamesdk, 0,
         gamesdk + " nests deeper than 256 levels", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        if (!c.inData.empty()) {
            fs::create_directories(dir);
            fs::copy_file(deep, c.inData);
        }
        test::ProgramResult r = Run(c.args, c.env);
        EXPECT_EQ(r.code, c.code) << r.output;
        std::string where = c.inLog ? Log() : r.output;
        EXPECT_NE(where.find(c.says), std::string::npos) << where.substr(0, 4000);
        // Every settings file of that player is read again at its next start: it starts again.
        if (c.code == 0) EXPECT_EQ(Run(c.args, c.env).code, 0);
    }
}

} // namespace
