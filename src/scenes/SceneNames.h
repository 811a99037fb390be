#pragma once
// The names of the scene objects that others look up: the widget view, the scripted
// player and the web stream find them by these names, so the scenes make them from here.

namespace quokka::scenes::names {

// The text under a button that carries its caption.
inline constexpr const char* kCaption = "Caption";

} // namespace quokka::scenes::names
