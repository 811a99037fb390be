/*
 * Turns an easing name from an animation text into a shared, immutable Interpolator. Get splits
 * the name into a kind and a parameter and builds the object on first request; later calls with
 * the same name return it from the cache.
 */
#include "uiframework/InterpolatorFactory.h"

#include <map>
#include <sstream>

#include "engine/base/ParseNumber.h"

namespace quokka::uiframework {

std::shared_ptr<const Interpolator> InterpolatorFactory::Default() {
    static auto def = std::make_shared<const Interpolator>(Interpolator::Kind::EaseInOut, 2.0f);
    return def;
}

std::shared_ptr<const Interpolator> InterpolatorFactory::Get(const std::string& name) {
    if (name.empty()) return Default();
    static std::map<std::string, std::shared_ptr<const Interpolator>> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::istringstream words(name);
    std::string kind, param;
    words >> kind >> param;
    // A missing or unreadable parameter becomes 0: "ease-in 3" gives 3, plain "sin" gives 0.
    float p = engine::ParseNumber<float>(param).value_or(0.0f);
    std::shared_ptr<const Interpolator> result;
    using K = Interpolator::Kind;
    if (kind == "linear")
        result = std::make_shared<const Interpolator>(K::Linear, p);
    else if (kind == "sin")
        result = std::make_shared<const Interpolator>(K::Sin, p);
    else if (kind == "ease-in")
        result = std::make_shared<const Interpolator>(K::EaseIn, p);
    else if (kind == "ease-out")
        result = std::make_shared<const Interpolator>(K::EaseOut, p);
    else if (kind == "ease-in-out")
        result = std::make_shared<const Interpolator>(K::EaseInOut, p);
    else
        result = Default();
    // Unknown names are stored too, so they are split only once.
    cache[name] = result;
    return result;
}

} // namespace quokka::uiframework
