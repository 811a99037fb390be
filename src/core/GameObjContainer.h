#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

namespace quokka::core {

// The parts of a list item, set in the scene, reached by position.
class GameObjContainer : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> GameObjList;

    // Entry idx, or nullptr outside the list.
    engine::SceneObject* GetGameObj(int idx) const;
    // The key is not used; kept for callers that name the entry they want.
    engine::SceneObject* GetGameObj(int idx, const std::string& key) const;
};

} // namespace quokka::core
