/*
 * Checks how data files are opened, read, replaced and set aside, and how JSON text is bounded
 * before use. The file tests share a fixture that makes a fresh directory with one file
 * outside.txt, the target of the links; its unchanged text shows that nothing wrote through a
 * link. Refusals are checked by state and by the words of the reason. The JSON test runs each text
 * through both the sorted and the ordered value type and expects the same verdict.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/AtomicFile.h"
#include "engine/base/DataFile.h"
#include "engine/base/JsonReader.h"

namespace fs = std::filesystem;
using namespace quokka::engine;

namespace {

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // directory; what an earlier process with the same id left behind is cleared first.
        dir = fs::temp_directory_path() / ("quokka-datafile-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        outside = dir / "outside.txt";
        std::ofstream(outside) << "precious";
    }
    void TearDown() override { fs::remove_all(dir); }
    // Follows links, and gives an empty string for a file that cannot be opened.
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Puts one kind of thing at path: "link", "fifo", "dir", "dangling" or "file".
    void Make(const fs::path& path, const std::string& kind) {
        if (kind == "link") fs::create_symlink(outside, path);
        if (kind == "dangling") fs::create_symlink(dir / "nowhere", path);
        // A failed ASSERT leaves only this helper, not the test that called it.
        if (kind == "fifo") ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        // The entry inside keeps the directory from being empty.
        if (kind == "dir") fs::create_directories(path / "inside");
        if (kind == "file") std::ofstream(path) << "mine";
    }
    fs::path dir, outside;
};

TEST_F(DataFileTest, OnlyRegularFilesAreOpenedAndALinkIsNeverWrittenThrough) {
    struct Case {
        const char* kind;
        const char* says;
    } cases[] = {{"link", "is a symbolic link"},
                 {"dangling", "is a symbolic link"},
                 {"fifo", "is a FIFO"},
                 {"dir", "is a directory"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::path p = dir / (std::string("f-") + c.kind);
        Make(p, c.kind);
        std::string why;
        EXPECT_EQ(DataFile::Check(p.string(), &why), FileState::Refused);
        EXPECT_NE(why.find(p.string() + " " + c.says), std::string::npos) << why;
        // Opening for writing (with O_CREAT, as the log does) neither blocks on the FIFO nor
        // creates the link's target.
        for (int flags : {O_RDONLY, O_RDWR | O_CREAT, O_WRONLY | O_APPEND | O_CREAT}) {
            // Cleared so that the reason of the call before cannot satisfy the check below.
            why.clear();
            EXPECT_EQ(DataFile::Open(p.string(), flags, &why), -1);
            // Read straight after the call, before other library calls can change errno.
            EXPECT_EQ(errno, EINVAL);
            EXPECT_NE(why.find(c.says), std::string::npos) << why;
        }
        // The limit of 100 is well above the 8 bytes of the link's target, so the refusal must
        // come from the kind of file and not from its size.
        DataFile::Text t = DataFile::Read(p.string(), 100);
        EXPECT_EQ(t.state, FileState::Refused);
        EXPECT_NE(t.error.find(c.says), std::string::npos) << t.error;
        // The one-line writer replaces what is there, never the link's target.
        if (std::string(c.kind) != "dir") {
            EXPECT_TRUE(WriteLineInPlace(p.string(), "1 2 x\n", &why)) << why;
            // symlink_status does not follow links, so a link still in place would show up as one
            // even though its target is a regular file.
            EXPECT_EQ(fs::symlink_status(p).type(), fs::file_type::regular);
            EXPECT_EQ(Slurp(p), "1 2 x\n");
        }
        // Creating through the dangling link would have made this file.
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
        EXPECT_EQ(Slurp(outside), "precious");
    }
    // A link followed on request still ends at a regular file: the outside one, or a device refused.
    fs::path named = dir / "named";
    fs::create_symlink(outside, named);
    EXPECT_EQ(DataFile::Read(named.string(), 100, Links::Follow).text, "precious");
    // This device never runs out of bytes, so it has to be refused for its kind.
    DataFile::Text zero = DataFile::Read("/dev/zero", 100, Links::Follow);
    EXPECT_EQ(zero.state, FileState::Refused);
    EXPECT_NE(zero.error.find("/dev/zero is a device"), std::string::npos) << zero.error;
}

TEST_F(DataFileTest, ReadsAreBoundedAndMissingIsNotAnError) {
    fs::path p = dir / "f";
    std::ofstream(p) << std::string(1000, 'x');
    // The limit is inclusive: 1000 bytes pass at 1000 and are refused whole at 999, with no
    // shortened text handed back.
    EXPECT_EQ(DataFile::Read(p.string(), 1000).text.size(), 1000u);
    DataFile::Text big = DataFile::Read(p.string(), 999);
    EXPECT_EQ(big.state, FileState::Refused);
    EXPECT_NE(big.error.find("larger than 999 bytes"), std::string::npos) << big.error;
    EXPECT_TRUE(big.text.empty());
    DataFile::Text none = DataFile::Read((dir / "none").string(), 10);
    EXPECT_EQ(none.state, FileState::Missing);
    EXPECT_TRUE(none.error.empty());
    int fd = DataFile::Open((dir / "made").string(), O_RDWR | O_CREAT);
    ASSERT_GE(fd, 0);
    // F_GETFL reads the flags in force on the descriptor, so a non-blocking flag used during
    // opening must be gone by now.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "the descriptor handed out blocks as asked";
    ::close(fd);
}

TEST_F(DataFileTest, SetAsideMovesTheLinkItselfAndDirectoriesMustBeReal) {
    fs::path p = dir / "log.txt";
    fs::create_symlink(outside, p);
    std::string aside, why;
    ASSERT_TRUE(DataFile::SetAside(p.string(), &aside, &why)) << why;
    // Asked through symlink_status, since a plain exists would also report false for a link left
    // in place with its target gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(p)));
    EXPECT_EQ(fs::symlink_status(aside).type(), fs::file_type::symlink);
    EXPECT_EQ(Slurp(outside), "precious");

    fs::path sub = dir / "Log";
    EXPECT_TRUE(DataFile::EnsureDirectory(sub.string(), &why)) << why;
    EXPECT_TRUE(fs::is_directory(sub));
    fs::path linked = dir / "Records";
    fs::create_directory_symlink(sub, linked);
    // The link leads to a real directory that was just accepted, so being a link is the only
    // ground for refusal.
    EXPECT_FALSE(DataFile::EnsureDirectory(linked.string(), &why));
    EXPECT_NE(why.find("is a symbolic link, not a directory"), std::string::npos) << why;
}

TEST_F(DataFileTest, ADirectoryOpenToOthersOrOfAnotherUserIsRefused) {
    std::string why;
    fs::permissions(dir, fs::perms(0755));
    EXPECT_TRUE(DataFile::CheckOwnDirectory(dir.string(), &why)) << why;
    fs::permissions(dir, fs::perms(0777));
    EXPECT_FALSE(DataFile::CheckOwnDirectory(dir.string(), &why));
    EXPECT_NE(why.find("writable by other users"), std::string::npos) << why;
    // Back to a mode that passed above, which leaves the owner as the only thing wrong in the next
    // check.
    fs::permissions(dir, fs::perms(0755));
    // Giving a directory to another user takes root, so this part is skipped for ordinary users.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(DataFile::CheckOwnDirectory(dir.string(), &why));
        EXPECT_NE(why.find("owned by user 65534"), std::string::npos) << why;
        // Ownership returns to root, the user the test is running as here.
        ASSERT_EQ(::chown(dir.c_str(), 0, 0), 0);
    }
}

// Wraps a 1 in depth levels: Nested(2, false) is [[1]] and Nested(2, true) is {"a":{"a":1}}.
std::string Nested(int depth, bool objects) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += objects ? "{\"a\":" : "[";
        close += objects ? "}" : "]";
    }
    return open + "1" + close;
}

TEST(JsonReader, NestingSizeAndSyntaxAreRefusedWithTheReasonNeverAnException) {
    struct Case {
        std::string text;
        JsonKind kind;
        const char* says; // nullptr: accepted
    } cases[] = {
        {Nested(JsonReader::kMaxDepth, false), JsonKind::Answer, nullptr},
        {Nested(JsonReader::kMaxDepth, true), JsonKind::Answer, nullptr},
        {Nested(JsonReader::kMaxDepth + 1, false), JsonKind::Answer, "nests deeper than 256 levels"},
        {Nested(JsonReader::kMaxDepth + 1, true), JsonKind::Answer, "nests deeper than 256 levels"},
        // Far past where a recursive parser or copy overflows the stack.
        {std::string(100000, '[') + std::string(100000, ']'), JsonKind::Table, "nests deeper"},
        {"[" + std::string(JsonReader::Limit(JsonKind::Campaign), ' ') + "]", JsonKind::Campaign,
         "is larger than 65536 bytes"},
        {"{\"a\": 1e999}", JsonKind::Table, "does not parse at byte"},
        {"{\"a\": 1,}", JsonKind::Settings, "does not parse at byte 9"},
        {"[1] [2]", JsonKind::Player, "does not parse"},
        {"\"\\ud800\"", JsonKind::Answer, "does not parse"},
        {"", JsonKind::Answer, "does not parse"},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters, as one of the texts is 200000 long.
        SCOPED_TRACE(c.text.substr(0, 40));
        nlohmann::json plain;
        nlohmann::ordered_json ordered;
        std::string why1, why2;
        bool ok1 = JsonReader::Parse(c.text, c.kind, plain, why1);
        bool ok2 = JsonReader::Parse(c.text, c.kind, ordered, why2);
        EXPECT_EQ(ok1, c.says == nullptr) << why1;
        EXPECT_EQ(ok2, c.says == nullptr) << why2;
        if (c.says) {
            EXPECT_NE(why1.find(c.says), std::string::npos) << why1;
            EXPECT_EQ(why1, why2);
            EXPECT_TRUE(plain.is_null()) << "a refused text leaves nothing half-built";
            EXPECT_TRUE(JsonReader::Value<nlohmann::json>(c.text, c.kind).is_discarded());
        } else {
            // The plain type sorts its keys and the ordered one does not; the dumps agree because
            // no object in the accepted texts has more than one key.
            EXPECT_EQ(plain.dump(), ordered.dump());
        }
    }
    // The key b comes before a on purpose: a sorting type would swap them.
    nlohmann::ordered_json v =
        JsonReader::Value<nlohmann::ordered_json>(R"({"b":1,"a":[true,null]})", JsonKind::Config);
    EXPECT_EQ(v.dump(), R"({"b":1,"a":[true,null]})") << "order and values as written";
}

} // namespace
