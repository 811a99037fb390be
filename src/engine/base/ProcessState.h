#pragma once
#include <cstddef>

namespace quokka::engine {

// What a process keeps from one launch of the game to the next: singletons, their caches and
// the open stores. A launch in a running process (`run --sessions`, each test) starts with
// Reset(), which gives every piece of it back the state a new process has. Each singleton
// registers its own reset where it is defined, so a new one cannot be forgotten in a list.
//
// Register with a Registration at namespace scope in the singleton's own .cpp. The registry's
// list is made on first use, so libraries may initialise in any order; an object file the
// linker leaves out holds no state to forget. State in a template (one per argument) registers
// with a function-local Registration in its accessor, on first use: a registry never used needs
// no reset.
//
// Resets run stage by stage in the order of the enum. Within a stage they run in the order they
// were registered, which follows link order and first use: resets of one stage must not rely on
// each other.
class ProcessState {
public:
    enum class Stage {
        // The scene: every object destroyed, web requests aborted, the physics world deleted.
        // First, because components still call the controllers and write the stores as they
        // are destroyed (the board saves itself into the preferences, the ads manager leaves
        // the ad network).
        Scene,
        // Controllers, SDK clients, schedulers, event registries and the tamper-resistant
        // clock's memory: nothing in the scene can reach them any more.
        Game,
        // The preference store and the files kept open: closed last, after everything that
        // writes them.
        Stores,
    };
    using ResetFunction = void (*)();

    // Registers the reset for the stage; the same function registered again runs once.
    class Registration {
    public:
        Registration(Stage stage, ResetFunction reset);
    };

    // Runs every registered reset once, stage by stage (main thread, outside a frame). A reset
    // registered while this runs waits for the next call.
    static void Reset();
    // How many resets the stage holds.
    static size_t Registered(Stage stage);
};

} // namespace quokka::engine
