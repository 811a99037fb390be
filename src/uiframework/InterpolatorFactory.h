#pragma once
#include <memory>
#include <string>

#include "uiframework/Interpolator.h"

namespace quokka::uiframework {

// Interpolators by name, cached; an empty or unknown name gives "ease-in-out 2".
class InterpolatorFactory {
public:
    static std::shared_ptr<const Interpolator> Get(const std::string& name);
    static std::shared_ptr<const Interpolator> Default();
};

} // namespace quokka::uiframework
