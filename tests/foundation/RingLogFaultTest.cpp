#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "foundation/LogFixture.h"
#include "foundation/RecyclerFile.h"

using quokka::foundation::RecyclerFile;

namespace {
const std::string kEnd = " \t\n";
}

using RingLogFaultTest = LogFixture;

// A foreign file without item ends: writing goes on at bounded cost, and a file far
// larger than the ring is cut back instead of being carried along.
TEST_F(RingLogFaultTest, FileWithoutItemEndsCostsNoMoreThanAnyOther) {
    struct Case {
        size_t size;
        bool cutBack;
    };
    for (Case c : {Case{100 * 1024, false}, Case{10 * 1024 * 1024, true}}) {
        SCOPED_TRACE(c.size);
        RecyclerFile::CloseAll();
        WriteBytes("foreign.txt", std::string(c.size, 'x'));
        auto file = RecyclerFile::GetFile("foreign.txt", 64 * 1024);
        for (int i = 0; i < 50; ++i)
            file->Write(std::string_view("a line of the game"));
        std::string bytes = ReadBytes("foreign.txt");
        if (c.cutBack) {
            EXPECT_LE(bytes.size(), 2u * 64 * 1024 + 200);
        } else {
            EXPECT_GE(bytes.size(), c.size);
            // Each write blanks at most one window of the old data, not the rest of the file.
            auto kept = std::count(bytes.begin(), bytes.end(), 'x');
            EXPECT_GT(kept, static_cast<long>(c.size - 2 * RecyclerFile::BLANK_WINDOW));
        }
        auto items = file->ReadAllItems();
        ASSERT_GE(items.size(), 50u);
        EXPECT_EQ(items.back(), "a line of the game");
    }
}

TEST_F(RingLogFaultTest, ItemHoldingTheMarkersWordsIsAnItemNotTheBoundary) {
    // As an older version wrote it: the words inside an item, no real marker.
    WriteBytes("old.txt", "first" + kEnd + "see #### LOG END #### here" + kEnd + "last" + kEnd);
    auto file = RecyclerFile::GetFile("old.txt", 4096);
    EXPECT_EQ(file->ReadAllItems(),
              (std::vector<std::string>{"first", "see #### LOG END #### here", "last"}));

    // Written now, the words cannot pass for the marker, before or after a wrap.
    auto ring = RecyclerFile::GetFile("ring.txt", 200);
    std::vector<std::string> written;
    for (int i = 0; i < 12; ++i) {
        written.push_back(i == 7 ? "x #### LOG END #### y"
                                 : "item " + std::to_string(i) + std::string(20, '.'));
        ring->Write(std::string_view(written.back()));
    }
    auto items = ring->ReadAllItems();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back(), written.back());
    auto it = std::find(items.begin(), items.end(), "x #### LOG_END #### y");
    ASSERT_NE(it, items.end());
    EXPECT_EQ(*(it + 1), written[8]);
}

// Writer and reader take the same marker: the first one that is an item of its own. The
// marker's words anywhere else (inside an item, or with more text in their item) are
// data, and the ring of a file with no such marker goes on after its end.
TEST_F(RingLogFaultTest, WriterAndReaderTakeTheFirstMarkerThatIsAnItemOfItsOwn) {
    const std::string words =
        RecyclerFile::LOG_END_PATTERN.substr(0, RecyclerFile::LOG_END_PATTERN.size() - 1);
    const std::string c1(30, 'c');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> read;
    };
    const Case cases[] = {
        // The new line and its marker take the first marker and the rest of c1; the
        // second marker is an old one, skipped.
        {"two markers alone",
         "b1" + kEnd + words + "\n" + kEnd + c1 + kEnd + "c2" + kEnd + words + "\n" + kEnd + "a1" + kEnd,
         {"c2", "a1", "b1", "new"}},
        {"words inside an item",
         "a1" + kEnd + "see " + words + "\n and more" + kEnd + "b1" + kEnd,
         {"a1", "see " + words + "\n and more", "b1", "new"}},
        {"words with more text in their item",
         "a1" + kEnd + words + "\ntail" + kEnd + "b1" + kEnd,
         {"a1", words + "\ntail", "b1", "new"}},
        {"words without their line break",
         "a1" + kEnd + words + kEnd + "b1" + kEnd,
         {"a1", words, "b1", "new"}},
        {"marker alone in white space",
         "b1" + kEnd + "\r\n" + words + "\n\r\n" + kEnd + c1 + kEnd + "a1" + kEnd,
         {"a1", "b1", "new"}},
        {"marker alone at the end", "a1" + kEnd + "b1" + kEnd + words + "\n", {"a1", "b1", "new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecyclerFile::CloseAll();
        WriteBytes("damaged.txt", c.bytes);
        auto file = RecyclerFile::GetFile("damaged.txt", 4096);
        file->Write(std::string_view("new"));
        EXPECT_EQ(file->ReadAllItems(), c.read);
    }
}

// Random item lengths, the file closed and reopened often: what is read back is always
// a run of the items written, in order, ending with the newest (also when an item ends
// just before the file's end, where the marker has no room).
TEST_F(RingLogFaultTest, ReaderReturnsAnInOrderRunEndingWithTheNewest) {
    std::mt19937 rng(20261225);
    std::uniform_int_distribution<int> length(1, 150);
    std::vector<std::string> written;
    auto file = RecyclerFile::GetFile("ring.txt", 1500);
    for (int i = 0; i < 1500; ++i) {
        written.push_back(std::to_string(i) + ":" +
                          std::string(static_cast<size_t>(length(rng)), 'a' + i % 26));
        file->Write(std::string_view(written.back()));
        ASSERT_LE(file->FileSize(), 2 * 1500 + 73 + 160);
        if (i % 7 == 3) {
            RecyclerFile::CloseAll();
            file = RecyclerFile::GetFile("ring.txt", 1500);
            auto items = file->ReadAllItems();
            ASSERT_FALSE(items.empty());
            ASSERT_LE(items.size(), written.size());
            auto first = written.end() - static_cast<std::ptrdiff_t>(items.size());
            ASSERT_TRUE(std::equal(items.begin(), items.end(), first)) << "after item " << i;
        }
    }
}
