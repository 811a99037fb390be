#pragma once
// Internal to the engine: the SQLite file layer the store opens its file with.

namespace quokka::engine {

// The name of a file layer over SQLite's default one that writes the frames a commit appends
// to the write-ahead log in one call, when the commit's last frame is complete. SQLite writes
// each frame's header and page apart, and the store commits nearly every frame, so a commit of
// a few small pages made a dozen writes. Nothing else changes: the same bytes at the same
// places, the log complete before the commit is visible to any reader, a failed write failing
// the commit. Registered on first use; nullptr when it cannot be (the default layer is used).
const char* WalVfsName();

} // namespace quokka::engine
