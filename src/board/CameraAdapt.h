#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace quokka::board {

// Fits the main camera's field of view to tall and wide screens, and answers the
// notch and tablet questions the screens lay out by.
class CameraAdapt : public engine::Component {
public:
    float height = 1920;
    float width = 1080;
    float rate1 = 1.7777778f;
    // Device models that have a notch the safe area does not report.
    static inline std::vector<std::string> modelName = {"samsung SM-A5070", "samsung SM-A105M"};

    // The field of view for a screen size, starting from the scene's.
    static float AdaptedFieldOfView(int screenWidth, int screenHeight, float sceneFieldOfView);
    static bool IsLiuHai();
    static bool IsPad();

protected:
    void Awake() override;
};

} // namespace quokka::board
