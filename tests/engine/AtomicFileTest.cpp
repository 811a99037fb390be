/*
 * Checks the two ways the engine writes small files: WriteFileAtomic, which replaces a file as a
 * whole, and WriteLineInPlace, which overwrites its first line. Both tests work in a fresh
 * temporary directory and count its entries afterwards, so a leftover helper file fails them. Each
 * also provokes a failed write and expects a reason and the old content untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "engine/base/AtomicFile.h"

namespace fs = std::filesystem;
using quokka::engine::WriteFileAtomic;

TEST(AtomicFile, ReplacesWholeOrLeavesTheOldFileAndNothingBeside) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("quokka-atomic-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    // The same promises must hold with and without the durable option. The second round also
    // counts the entries, which is why the blocking directory is removed at the end of each.
    for (bool durable : {true, false}) {
        SCOPED_TRACE(durable);
        fs::path file = dir / "queue.txt";
        std::ofstream(file) << "old";
        ASSERT_TRUE(WriteFileAtomic(file.string(), "new text", nullptr, durable));
        EXPECT_EQ(read(file), "new text");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

        // A directory in the way: refused with the reason, nothing left beside it.
        fs::path blocked = dir / "blocked";
        // The inner directory shows that a refused write leaves the contents of the obstacle alone
        // too.
        fs::create_directories(blocked / "inside");
        std::string why;
        EXPECT_FALSE(WriteFileAtomic(blocked.string(), "x", &why, durable));
        EXPECT_NE(why.find(blocked.string()), std::string::npos) << why;
        EXPECT_TRUE(fs::is_directory(blocked / "inside"));
        EXPECT_FALSE(fs::exists(blocked.string() + ".new"));
        fs::remove_all(blocked);
    }
    fs::remove_all(dir);
}

TEST(AtomicFile, LineWrittenInPlaceIsTheFirstLineWhateverItFollows) {
    fs::path dir = fs::temp_directory_path() / ("quokka-inplace-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path file = dir / "state";
    auto first = [&] {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        return line;
    };
    // Missing: made whole. Longer, then shorter than what is there: the first line is the new one.
    ASSERT_TRUE(quokka::engine::WriteLineInPlace(file.string(), "12345 67 abc\n"));
    EXPECT_EQ(first(), "12345 67 abc");
    ASSERT_TRUE(quokka::engine::WriteLineInPlace(file.string(), "123456789 1234 abcdef\n"));
    EXPECT_EQ(first(), "123456789 1234 abcdef");
    ASSERT_TRUE(quokka::engine::WriteLineInPlace(file.string(), "9 1 x\n"));
    EXPECT_EQ(first(), "9 1 x");
    // The previous line took 22 bytes. A size of 6, the new line with its break, shows that the
    // old tail was cut off and not merely hidden behind the first line.
    EXPECT_EQ(fs::file_size(file), 6u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // Not writable: false with the reason, the old line kept.
    fs::permissions(file, fs::perms::owner_read);
    std::string why;
    // Root may write despite the read-only mode, so the refusal can only be tested as another
    // user.
    if (::geteuid() != 0) {
        EXPECT_FALSE(quokka::engine::WriteLineInPlace(file.string(), "7 7 y\n", &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(first(), "9 1 x");
    }
    fs::remove_all(dir);
}
