/*
 * Sends the star's Grade up the hierarchy as a "ChangeStar" message.
 */
#include "ui/StarClickHandler.h"

#include "engine/scene/SceneObject.h"

namespace quokka::ui {

void StarClickHandler::OnPointerEnter() {
    engine::EventSystem::SendMessageUpwards(gameObject(), "ChangeStar", Grade);
}

} // namespace quokka::ui
