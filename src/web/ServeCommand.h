#pragma once

namespace CLI {
class App;
}

namespace quokka::web {

// Adds `quokka serve`: the game in real time, drawn by a page in the browser.
void RegisterServe(CLI::App& cli);

} // namespace quokka::web
