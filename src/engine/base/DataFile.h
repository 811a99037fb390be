#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace quokka::engine {

// What stands at a path, looked at without following a symbolic link.
enum class FileState { Regular, Missing, Refused, Error };

// Whether a path may be a symbolic link to a regular file: files of the data directory may not
// (a shared or tampered directory could then make the game write over any file the player owns),
// files the user names on the command line or in the environment may.
enum class Links { Refuse, Follow };

// Files the program opens, held to be what they claim: a regular file or nothing. A symbolic
// link, FIFO, device, socket or directory in a file's place is refused with a line naming it,
// before anything is opened that could block or write elsewhere.
class DataFile {
public:
    struct Text {
        FileState state = FileState::Missing;
        std::string text;
        std::string error; // names the file; empty when Regular or Missing
    };

    // What is at path; error says what, when it is not a regular file.
    static FileState Check(const std::string& path, std::string* error = nullptr,
                           Links links = Links::Refuse);

    // ::open with O_CLOEXEC, never following a symbolic link (O_NOFOLLOW) unless links says so,
    // and without blocking on a FIFO; -1 with error when the file is not a regular one or cannot
    // be opened (errno kept: ENOENT for a missing file without O_CREAT).
    static int Open(const std::string& path, int flags, std::string* error = nullptr, mode_t mode = 0644,
                    Links links = Links::Refuse);

    // The whole file when it is a regular one of at most limit bytes: a larger one is refused
    // from its size before a byte is read, and a file growing while read stops at the limit.
    static Text Read(const std::string& path, size_t limit, Links links = Links::Refuse);

    // A directory of the data directory: made when missing, refused when something else stands
    // there (a symbolic link to a directory elsewhere included).
    static bool EnsureDirectory(const std::string& path, std::string* error = nullptr);

    // Renames whatever stands at path (the link itself, not what it points to) out of the way
    // as path.refused-<time>, so a new file can be made; false with the reason.
    static bool SetAside(const std::string& path, std::string* aside = nullptr, std::string* error = nullptr);

    // Tells the player of a file refused or set aside: one line on the error output (each line
    // once a run) and in the engine's log.
    static void Tell(const std::string& line);

    // The data directory itself: refused when another user owns it or others may write into it,
    // since its files would then be theirs to swap.
    static bool CheckOwnDirectory(const std::string& dir, std::string* error = nullptr);
};

} // namespace quokka::engine
