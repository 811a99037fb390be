/*
 * Compares what one log call leaves in the file with what it sends to the console. The file line
 * carries time, level letter and tag, while the console gets the message alone, in colour where
 * one applies. The options on Log are static, so the fixture sets them before each test.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "foundation/Log.h"
#include "foundation/LogFixture.h"

using quokka::engine::Debug;
using quokka::foundation::Log;

namespace {
// Closes each item in the file; ReadAllItems returns the items without it.
const std::string kEnd = " \t\n";
}

class LogTest : public LogFixture {
protected:
    void SetUp() override {
        // The base must run first, since it sets up the directory, clock and console that logging
        // uses.
        LogFixture::SetUp();
        Log::OUTPUT_OPTION = Log::FileAndConsole;
        Log::LOG_LEVEL_LIMIT = Log::Verbose;
        Log::LOG_ENABLED = true;
        Log::LOG_COLOR_ENABLED = true;
    }
};

TEST_F(LogTest, FirstLeveledCallWritesRunStartAndLine) {
    Log::I("a", 5);
    EXPECT_EQ(ReadBytes("log.txt"),
              "\n\n[2026-03-14 09:26:53] Log Open.\n\n" + kEnd + "[09:26:53] I a 5" + kEnd);
    // The run start item goes to the file only, so the console holds one entry.
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], std::make_pair(Debug::Level::Log, std::string("<color=#0C7325>a 5</color>")));
    EXPECT_EQ(Log::sDefaultFile().ReadAllItems(),
              (std::vector<std::string>{"[2026-03-14 09:26:53] Log Open.", "[09:26:53] I a 5"}));
}

TEST_F(LogTest, LevelsPrefixesAndConsoleKinds) {
    auto log = Log::GetLog("levels.txt");
    log->hideTime = true;
    log->v("v");
    log->d("d");
    log->w("w");
    // Arguments are joined by single spaces, and a bool is written as False.
    log->e("e", 1.5, false);
    auto items = log->ReadAllItems();
    // The first item is the run start, which keeps its time even with hideTime set, so the
    // comparison begins at the second.
    EXPECT_EQ(std::vector<std::string>(items.begin() + 1, items.end()),
              (std::vector<std::string>{"V v", "D d", "W w", "E e 1.5 False"}));
    ASSERT_EQ(console.size(), 4u);
    EXPECT_EQ(console[0], std::make_pair(Debug::Level::Log, std::string("v")));
    EXPECT_EQ(console[1], std::make_pair(Debug::Level::Log, std::string("<color=#1B6DF3>d</color>")));
    EXPECT_EQ(console[2], std::make_pair(Debug::Level::Warning, std::string("<color=#F2CC0C>w</color>")));
    EXPECT_EQ(console[3],
              std::make_pair(Debug::Level::Error, std::string("<color=#B72214>e 1.5 False</color>")));
}

TEST_F(LogTest, TagColourLevelLimitAndOutputOption) {
    auto log = Log::GetLog("net.txt");
    log->hideTime = true;
    log->tag("net");
    log->color("#123456");
    log->i("up", 3);
    // The limit drops the next two calls from file and console alike.
    log->logLevelMin = Log::Warning;
    log->i("dropped");
    log->d("dropped");
    log->w("kept");
    log->outputOption = Log::Console;
    log->e("console only");
    log->outputOption = Log::None;
    log->e("nowhere");
    log->tag("");
    log->color("");
    // With File alone, this line appears among the items but not in the console texts.
    log->outputOption = Log::File;
    log->w("untagged");

    auto items = log->ReadAllItems();
    EXPECT_EQ(std::vector<std::string>(items.begin() + 1, items.end()),
              (std::vector<std::string>{"I |net| up 3", "W |net| kept", "W untagged"}));
    std::vector<std::string> texts;
    for (auto& [level, text] : console)
        texts.push_back(text);
    // Tag, time and prefix never reach the console.
    EXPECT_EQ(texts, (std::vector<std::string>{"<color=#123456>up 3</color>", "<color=#123456>kept</color>",
                                               "<color=#123456>console only</color>"}));
}

TEST_F(LogTest, ConsoleOnlyOptionWritesNoFile) {
    auto log = Log::GetLog("quiet.txt");
    log->outputOption = Log::Console;
    // The file is created by its first write, so a console-only log leaves none behind.
    log->i("hello");
    EXPECT_FALSE(std::filesystem::exists(LogPath("quiet.txt")));
}

TEST_F(LogTest, QuickConsoleCalls) {
    // A space follows each argument, the last one too, giving "a b "; printlist does the same with
    // commas.
    Log::print("a", "b");
    Log::printc("label", 7, true);
    Log::printlist(std::vector<int>{1, 2});
    Log::printlist(std::array<std::string, 2>{"x", "y"});
    // From here on the quick calls print nothing, so texts keeps its four entries.
    Log::LOG_ENABLED = false;
    Log::print("hidden");
    Log::LOG_COLOR_ENABLED = false;
    Log::printc("hidden");
    Log::printlist(std::vector<int>{3});
    std::vector<std::string> texts;
    for (auto& [level, text] : console)
        texts.push_back(text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"a b ", "<color=#0C7325>label 7 True </color>",
                                        "<color=#0C7325>1,2,</color>", "<color=#0C7325>x,y,</color>"}));
    EXPECT_FALSE(std::filesystem::exists(LogPath("log.txt")));
}

TEST_F(LogTest, DefaultLogIsRemadeAfterDeletion) {
    Log::I("one");
    Log::DeleteLog("log.txt");
    EXPECT_FALSE(std::filesystem::exists(LogPath("log.txt")));
    // The default log starts over in a new file: its run start item and this line make two items,
    // and "one" is gone.
    Log::I("two");
    auto items = Log::sDefaultFile().ReadAllItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1], "[09:26:53] I two");
}

TEST_F(LogTest, EachRunStartsWithARunStartItem) {
    Log::I("first run");
    // Closing all files stands in for a program restart. The next call appends to the existing
    // file after a second run start item.
    quokka::foundation::RecyclerFile::CloseAll();
    Log::I("second run");
    auto items = Log::sDefaultFile().ReadAllItems();
    EXPECT_EQ(items,
              (std::vector<std::string>{"[2026-03-14 09:26:53] Log Open.", "[09:26:53] I first run",
                                        "[2026-03-14 09:26:53] Log Open.", "[09:26:53] I second run"}));
}
