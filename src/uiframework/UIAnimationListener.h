#pragma once
#include "engine/scene/Component.h"

namespace quokka::uiframework {

class UIAnimation;

// Put on a widget that wants to follow the animations that run on it.
class UIAnimationListener : public engine::Component {
public:
    virtual void OnAnimationStart(UIAnimation*) {}
    virtual void OnAnimation(UIAnimation*) {}
    virtual void OnAnimationEnd(UIAnimation*) {}
};

} // namespace quokka::uiframework
