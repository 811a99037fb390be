/*
 * Checks how request targets become file paths and which files may be read for them. The first
 * test needs no disk: it passes targets to the static decoder and compares the relative path or
 * the refusal. The second builds a small folder tree under the temporary directory, opens a
 * PageFiles on it, and reads through it. Its tree includes links and a pipe that a path check on
 * the text alone could not catch.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "web/PageFiles.h"

using namespace quokka::web;
namespace fs = std::filesystem;

TEST(PageFiles, APathIsDecodedOnceAndRefusedWhenItCouldLeaveItsFolder) {
    struct Case {
        const char* target;
        const char* path; // nullptr: refused
    };
    // The rules apply to the decoded text. In "/img/a%20b.png?x=1#f" the leading slash, query and
    // fragment go and %20 becomes a space, while "/%2e%2e/..." turns into ".." and is refused like
    // the plain form.
    for (const Case& c : {
             Case{"/", "index.html"},
             Case{"/?k=abc", "index.html"},
             Case{"/img/a%20b.png?x=1#f", "img/a b.png"},
             Case{"/%252e%252e/x", "%2e%2e/x"}, // decoded once: a name, not a step up
             Case{"/../etc/passwd", nullptr},
             Case{"/%2e%2e/%2e%2e/etc/passwd", nullptr},
             Case{"/img/..%2f..%2fCMakeLists.txt", nullptr},
             Case{"/img/./a.png", nullptr},
             Case{"/index.html%00.js", nullptr},
             Case{"/img%5c..%5cx", nullptr},
             Case{"/a//b", nullptr},
             Case{"/.git/config", nullptr},
             Case{"/bad%2", nullptr},
             Case{"/bad%zz", nullptr},
             Case{"relative", nullptr},
             Case{"/tab%09", nullptr},
         }) {
        auto got = PageFiles::DecodePath(c.target);
        if (c.path) {
            // The placeholder makes a wrongly refused target fail as an ordinary mismatch, without
            // dereferencing an empty result.
            EXPECT_EQ(got.value_or("<refused>"), c.path) << c.target;
        } else {
            EXPECT_FALSE(got) << c.target << " -> " << *got;
        }
    }
}

TEST(PageFiles, OnlyRegularFilesInsideTheFolderAreRead) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("quokka-page-files-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "page/img");
    fs::create_directories(root / "sfx");
    // The unnamed streams close at the end of their statements, so the contents are on disk before
    // anything reads them.
    std::ofstream(root / "page/index.html") << "<html>";
    std::ofstream(root / "page/img/a.svg") << "<svg/>";
    std::ofstream(root / "page/main.js") << "x";
    std::ofstream(root / "sfx/click.wav") << "RIFF";
    std::ofstream(root / "secret.txt") << "secret";
    fs::create_symlink(root / "secret.txt", root / "page/link.js");
    // Points back to the parent of the page folder, so "/up/secret.txt" has no ".." in it and yet
    // leads to the secret.
    fs::create_directory_symlink(root, root / "page/up");
    // Opening a pipe for reading normally blocks until a writer appears, so a reader that opened
    // it plainly would hang here.
    ASSERT_EQ(::mkfifo((root / "page/fifo.js").c_str(), 0600), 0);

    PageFiles files((root / "page").string(), (root / "sfx").string());
    std::string error;
    ASSERT_TRUE(files.Open(error)) << error;
    using O = PageFiles::Outcome;
    struct Case {
        const char* target;
        O outcome;
        const char* type;
    };
    for (const Case& c : {
             Case{"/", O::Found, "text/html; charset=utf-8"},
             Case{"/img/a.svg", O::Found, "image/svg+xml"},
             Case{"/main.js", O::Found, "text/javascript; charset=utf-8"},
             Case{"/sfx/click.wav", O::Found, "audio/wav"},
             Case{"/link.js", O::NotFound, ""},       // a link to a file outside
             Case{"/up/secret.txt", O::NotFound, ""}, // a link to a folder outside
             Case{"/fifo.js", O::NotFound, ""},       // not a regular file, and not waited on
             Case{"/img", O::NotFound, ""},           // a folder
             Case{"/none.js", O::NotFound, ""},
             Case{"/sfx/", O::BadPath, ""},
             Case{"/index.html%00.js", O::BadPath, ""},
         }) {
        PageFiles::File f = files.Read(c.target);
        EXPECT_EQ(f.outcome, c.outcome) << c.target;
        if (c.outcome == O::Found) {
            EXPECT_EQ(f.type, c.type) << c.target;
        }
        // Checked for refused targets too: a right outcome with the secret left in the body would
        // still fail.
        EXPECT_EQ(f.body.find("secret"), std::string::npos) << c.target;
    }
    EXPECT_TRUE(files.Read("/").page);
    EXPECT_FALSE(files.Read("/main.js").page);
    // The "/sfx/" prefix selects the second folder, which lies beside the page folder and not in
    // it.
    EXPECT_EQ(files.Read("/sfx/click.wav").body, "RIFF");
    fs::remove_all(root);

    // The tree has just been deleted, so this folder cannot exist.
    PageFiles missing((root / "nothing").string(), "");
    EXPECT_FALSE(missing.Open(error));
    EXPECT_NE(error.find("missing"), std::string::npos);
}
