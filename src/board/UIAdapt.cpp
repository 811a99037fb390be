/*
 * Runs once at start and sizes the object against its grandparent's rectangle, by a uniform local
 * scale or by growing its own size; without a grandparent or its rectangle nothing changes.
 */
#include "board/UIAdapt.h"

#include <algorithm>

#include "board/PanelAdapt.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "foundation/Log.h"

namespace quokka::board {

using namespace engine;

void UIAdapt::Start() {
    Transform* parent = transform().parent();
    Transform* grand = parent ? parent->parent() : nullptr;
    if (!grand) return;
    auto* box = grand->gameObject()->GetComponent<RectTransform>();
    if (!box) return;
    // Without anchors that stretch, the rectangle of a box is its size.
    float W = box->sizeDelta.x, H = box->sizeDelta.y;
    foundation::Log::printc("UIAdapt", W, H, grand->gameObject()->name);
    if (adaptType == 1 || adaptType == 3) {
        float scale;
        if (PanelAdapt::DesignScale(W, H, scale)) transform().SetLocalScale({scale, scale, scale});
        return;
    }
    auto* own = GetComponent<RectTransform>();
    if (!own) return;
    float x = own->sizeDelta.x, y = own->sizeDelta.y;
    float cw = (x > 0 && x < W) ? W / x : 1.0f;
    float ch = (y > 0 && H > y) ? H / y : 1.0f;
    // The larger ratio keeps the aspect: a 100x200 object in a 200x300 box has ratios 2 and 1.5,
    // so it becomes 200x400.
    float c = std::max(cw, ch);
    own->sizeDelta = {x * c, y * c};
}

} // namespace quokka::board
