#include <gtest/gtest.h>

#include "foundation/Log.h"
#include "foundation/LogFixture.h"
#include "foundation/RecyclerFile.h"

using quokka::foundation::Log;
using quokka::foundation::RecyclerFile;

namespace {
const std::string kEnd = " \t\n";
std::string Item(char c, size_t length) {
    return std::string(length, c);
}
} // namespace

using RecyclerFileTest = LogFixture;

TEST_F(RecyclerFileTest, AppendsUntilCapacityThenWrapsWithEndMarkerAndBlanking) {
    auto file = RecyclerFile::GetFile("ring.txt", 200);
    // Five items of 40 bytes each (37 text + item end) reach the capacity exactly.
    for (char c : std::string("ABCDE"))
        file->Write(Item(c, 37));
    EXPECT_EQ(file->FileSize(), 200);
    EXPECT_EQ(file->Position(), 0);
    EXPECT_EQ(ReadBytes("ring.txt").find("LOG END"), std::string::npos) << "no marker while only appending";

    file->Write(std::string_view("short"));
    std::string bytes = ReadBytes("ring.txt");
    ASSERT_EQ(bytes.size(), 200u);
    EXPECT_EQ(bytes.substr(0, 8), "short" + kEnd);
    EXPECT_EQ(bytes.substr(8, 73), RecyclerFile::LOG_END);
    // The rest of C (80..117) is blanked up to, not including, C's item end.
    EXPECT_EQ(bytes.substr(81, 36), std::string(36, ' '));
    EXPECT_EQ(bytes.substr(117, 3), kEnd);
    EXPECT_EQ(bytes.substr(120), Item('D', 37) + kEnd + Item('E', 37) + kEnd);

    EXPECT_EQ(file->ReadAllItems(), (std::vector<std::string>{Item('D', 37), Item('E', 37), "short"}));
}

TEST_F(RecyclerFileTest, RestartContinuesAtTheEndMarker) {
    {
        auto file = RecyclerFile::GetFile("ring.txt", 200);
        for (char c : std::string("ABCDE"))
            file->Write(Item(c, 37));
        file->Write(std::string_view("short"));
    }
    RecyclerFile::CloseAll();
    auto file = RecyclerFile::GetFile("ring.txt", 200);
    file->Write(std::string_view("next"));
    // The old marker's leading newlines stay in front of the new item; the marker moves on.
    std::string bytes = ReadBytes("ring.txt");
    EXPECT_EQ(bytes.substr(16, 7), "next" + kEnd);
    EXPECT_EQ(bytes.substr(23, 73), RecyclerFile::LOG_END);
    EXPECT_EQ(file->ReadAllItems(),
              (std::vector<std::string>{Item('D', 37), Item('E', 37), "short", "next"}));
}

TEST_F(RecyclerFileTest, HandMadeFileWithMarkerReadsOldestFirstAndWritesAtMarker) {
    std::string newest = "B1" + kEnd + "B2" + kEnd;
    std::string a3 = Item('a', 100), a4 = Item('b', 100);
    WriteBytes("hand.txt", newest + RecyclerFile::LOG_END + "   " + kEnd + a3 + kEnd + a4 + kEnd);
    auto file = RecyclerFile::GetFile("hand.txt");
    EXPECT_EQ(file->ReadAllItems(), (std::vector<std::string>{a3, a4, "B1", "B2"}));

    // The new item goes where the marker's pattern starts; the moved marker and the
    // blanking take the oldest item, a3.
    file->Write(std::string_view("B5"));
    EXPECT_EQ(file->Position(), static_cast<int64_t>(newest.size() + 8 + 5));
    EXPECT_EQ(file->ReadAllItems(), (std::vector<std::string>{a4, "B1", "B2", "B5"}));
}

TEST_F(RecyclerFileTest, FileBeyondCapacityWithoutMarkerIsAppendedToThenWraps) {
    std::string big;
    while (big.size() < 300000)
        big += "old line of the previous run" + kEnd;
    big.resize(300000 - kEnd.size());
    big += kEnd;
    WriteBytes("log.txt", big);
    auto file = RecyclerFile::GetFile("log.txt");
    file->Write(std::string_view("fresh"));
    EXPECT_EQ(file->FileSize(), 300000 + 8);
    EXPECT_EQ(file->Position(), 0);
    EXPECT_EQ(ReadBytes("log.txt").substr(300000), "fresh" + kEnd);
}

// A file cut short inside an item (a crash mid-line, a foreign file): the next line is an
// item of its own, read back last, not the tail of the cut one.
TEST_F(RecyclerFileTest, ALineAfterAFileCutInsideAnItemIsAnItemOfItsOwn) {
    WriteBytes("log.txt", "complete" + kEnd + "cut sho");
    auto file = RecyclerFile::GetFile("log.txt");
    file->Write(std::string_view("fresh"));
    file->Write(std::string_view("next"));
    EXPECT_EQ(file->ReadAllItems(), (std::vector<std::string>{"complete", "cut sho", "fresh", "next"}));
}

TEST_F(RecyclerFileTest, TextLongerThanTheBufferInUtf8IsWrittenWhole) {
    std::string text;
    for (int i = 0; i < 700; ++i)
        text += (i % 2 ? "日" : "本"); // 2100 bytes, more than two buffers
    text += "😀end";                    // a four-byte character at a chunk edge
    auto file = RecyclerFile::GetFile("wide.txt");
    file->Write(text);
    file->Write("second", 2, true);
    EXPECT_EQ(ReadBytes("wide.txt"), text + kEnd + "second 2 True" + kEnd);
    EXPECT_EQ(file->ReadAllItems(), (std::vector<std::string>{text, "second 2 True"}));
}

TEST_F(RecyclerFileTest, RegistryDeleteAndMissingFile) {
    auto a = RecyclerFile::GetFile("a.txt");
    EXPECT_EQ(RecyclerFile::GetFile("a.txt"), a);
    EXPECT_TRUE(a->ReadAllItems().empty()) << "not created before the first write";
    a->Write(std::string_view("x"));
    ASSERT_TRUE(std::filesystem::exists(LogPath("a.txt")));

    RecyclerFile::DeleteFile("a.txt");
    EXPECT_TRUE(a->IsClosed());
    EXPECT_FALSE(std::filesystem::exists(LogPath("a.txt")));
    EXPECT_NE(RecyclerFile::GetFile("a.txt"), a);
    RecyclerFile::DeleteFile("never-made.txt"); // nothing to delete, no failure
}

TEST_F(RecyclerFileTest, UnopenableFileDropsTheItemAndWarns) {
    // A directory where the file should be: the open fails.
    std::filesystem::create_directories(LogPath("blocked.txt"));
    auto file = RecyclerFile::GetFile("blocked.txt");
    file->Write(std::string_view("lost"));
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.back().first, quokka::engine::Debug::Level::Warning);
    EXPECT_NE(console.back().second.find("blocked.txt"), std::string::npos);
}

TEST_F(RecyclerFileTest, GetLogRefusesANameUsedByAPlainFile) {
    RecyclerFile::GetFile("plain.txt");
    try {
        Log::GetLog("plain.txt");
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "plain.txt is used as RecyclerFile");
    }
    auto log = Log::GetLog("mine.txt");
    EXPECT_EQ(Log::GetLog("mine.txt"), log);
}
