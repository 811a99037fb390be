#pragma once
#include "engine/scene/Component.h"

namespace quokka::board {

// Fits a screen object to its grandparent's box once: by scale (types 1 and 3)
// or by enlarging its own size to cover the box (any other type).
class UIAdapt : public engine::Component {
public:
    int adaptType = 1;

protected:
    void Start() override;
};

} // namespace quokka::board
