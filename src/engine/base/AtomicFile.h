#pragma once
#include <string>
#include <string_view>

namespace quokka::engine {

// Replaces a whole file so that at every instant the path holds either the old or
// the new content: written beside it, flushed to disk, renamed over it, and the
// directory flushed. Without durable the flushes are left out: still whole after a
// crash of the program, not after one of the machine. False with the reason in error
// when any step fails (the old file is then left as it was).
bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error = nullptr,
                     bool durable = true);

// For one short line of state written often, read up to its first newline: the line (ending in
// '\n') is written over the start of the file in one call, so a kill of the program leaves the
// old line or the new one, and a shorter line leaves only bytes after its newline. Cheaper than
// a rename, which makes the file system write the new file out at once. A missing file is made
// with WriteFileAtomic, not flushed. False with the reason in error when the line is not written.
bool WriteLineInPlace(const std::string& path, std::string_view line, std::string* error = nullptr);

} // namespace quokka::engine
