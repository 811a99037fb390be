#pragma once

namespace CLI {
class App;
}

namespace quokka::sim {

// Adds `quokka sim` (and `quokka sim merge`) to the command line; when parsed it runs
// and ends the process with the command's exit code.
void RegisterSimCommand(CLI::App& cli);

} // namespace quokka::sim
