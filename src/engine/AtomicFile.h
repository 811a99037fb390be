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

} // namespace quokka::engine
