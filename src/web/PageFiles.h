#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quokka::web {

// The files `quokka serve` hands out: the page's folder, and the game's sounds under /sfx/.
// A path is decoded once and must stay inside its folder as written: no `..`, no NUL or
// backslash, no hidden names, no symbolic link on the way, and only a regular file at the end.
class PageFiles {
public:
    PageFiles(std::string pageRoot, std::string soundRoot);
    ~PageFiles();
    PageFiles(const PageFiles&) = delete;
    PageFiles& operator=(const PageFiles&) = delete;

    // Opens the folders; false with a reason when the page's folder is missing.
    bool Open(std::string& error);

    enum class Outcome { Found, NotFound, BadPath, TooLarge };
    struct File {
        Outcome outcome = Outcome::NotFound;
        std::string body;
        std::string_view type; // the media type, from the served path's name
        bool page = false;     // the page itself (index.html at the root)
    };
    // The file a request target names (its query is ignored).
    File Read(std::string_view target) const;

    // The target's path decoded and checked, without its leading '/'; nothing when unsafe.
    static std::optional<std::string> DecodePath(std::string_view target);
    // The media type of a file by its name.
    static std::string_view TypeOf(std::string_view path);

    static constexpr size_t kMaxFileBytes = 32u << 20;

private:
    std::string mPageRoot, mSoundRoot;
    int mPageDir = -1, mSoundDir = -1;
};

} // namespace quokka::web
