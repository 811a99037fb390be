/*
 * Looks up list entries by position; the keyed form delegates to the plain one, so both share one
 * bounds check.
 */
#include "core/GameObjContainer.h"

namespace quokka::core {

engine::SceneObject* GameObjContainer::GetGameObj(int idx) const {
    if (idx < 0 || idx >= static_cast<int>(GameObjList.size())) return nullptr;
    return GameObjList[idx].get();
}

engine::SceneObject* GameObjContainer::GetGameObj(int idx, const std::string&) const {
    return GetGameObj(idx);
}

} // namespace quokka::core
