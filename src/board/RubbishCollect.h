#pragma once
#include "engine/scene/Component.h"

namespace quokka::board {

// A catch-all volume below the board: takes away any ball without reward.
class RubbishCollect : public engine::Component {
protected:
    void OnTriggerEnter(engine::Collider* other) override { Handle(other); }
    void OnTriggerStay(engine::Collider* other) override { Handle(other); }

private:
    void Handle(engine::Collider* other);
};

} // namespace quokka::board
