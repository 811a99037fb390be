#pragma once

namespace quokka::engine {

// Where a collider stands against a trigger volume in one fixed step: the components hear it
// as OnTriggerEnter, OnTriggerStay or OnTriggerExit.
enum class TriggerPhase { Enter, Stay, Exit };

} // namespace quokka::engine
