/*
 * Widens the main camera's field of view once, in Awake, on screens taller than 1.92 times their
 * width, and fixes it at 63 on wide ones; the notch and tablet checks are static and need no
 * instance.
 */
#include "board/CameraAdapt.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Application.h"
#include "engine/scene/Media.h"
#include "engine/scene/SceneObject.h"

namespace quokka::board {

using namespace engine;

float CameraAdapt::AdaptedFieldOfView(int screenWidth, int screenHeight, float sceneFieldOfView) {
    if (screenWidth <= 0 || screenHeight <= 0) return sceneFieldOfView;
    float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
    if (h / w > 1.92f) {
        // For 1080 x 2400 and a scene value of 60, k is 2222 and the result is 2222 / 1920 * 60,
        // about 69.4.
        float k = std::round(h * 1000.0f / w);
        return k / 1920.0f * sceneFieldOfView;
    }
    if (w / h > 0.73f) return 63.0f;
    return sceneFieldOfView;
}

void CameraAdapt::Awake() {
    if (auto* cam = GetComponent<Camera>())
        cam->fieldOfView = AdaptedFieldOfView(Screen::Width(), Screen::Height(), cam->fieldOfView);
}

bool CameraAdapt::IsLiuHai() {
    if (Screen::SafeArea().y > 0) return true;
    const std::string& model = SystemInfo::DeviceModel();
    return std::find(modelName.begin(), modelName.end(), model) != modelName.end();
}

bool CameraAdapt::IsPad() {
    if (Screen::Height() <= 0) return false;
    return static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height()) > 0.73f;
}

} // namespace quokka::board
