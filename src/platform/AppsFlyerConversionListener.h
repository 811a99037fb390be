#pragma once
#include <string>

namespace quokka::platform {

// What the attribution SDK calls on the components of its callback object.
class AppsFlyerConversionListener {
public:
    virtual ~AppsFlyerConversionListener() = default;
    virtual void didReceiveConversionData(const std::string& conversionData) = 0;
    virtual void didReceiveConversionDataWithError(const std::string& error) = 0;
};

} // namespace quokka::platform
