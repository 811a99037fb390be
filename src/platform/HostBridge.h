#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace quokka::platform {

struct HostObject;
// A boxed argument or result of a host call.
using HostValue = std::variant<std::monostate, bool, int, int64_t, float, double, std::string,
                               std::vector<int64_t>, std::shared_ptr<HostObject>>;
using HostArgs = std::vector<HostValue>;
using HostMethod = std::function<HostValue(HostObject* self, const HostArgs& args)>;

// An instance living in the host (an activity, a vibrator service, a toast).
struct HostObject {
    std::string className;
    std::map<std::string, HostMethod> methods;
};

// Raised for a class, field or method that no host supplies, or arguments it refuses.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A component that the host may call by name (with one text argument) on its scene object.
class HostMessageReceiver {
public:
    virtual ~HostMessageReceiver() = default;
    // Runs the named method; false when this component has none of that name.
    virtual bool OnHostMessage(const std::string& method, const std::string& text) = 0;
};

// The engine's bridge to the host application's classes, by full class name and
// method name. A host (Android, or the desktop stand-in) registers what it supplies;
// every call blocks until the host method returns.
class HostBridge {
public:
    static void RegisterStaticMethod(const std::string& className, const std::string& method, HostMethod fn);
    static void RegisterStaticField(const std::string& className, const std::string& field, HostValue value);
    static bool HasClass(const std::string& className);

    // Calls a static method; throws HostError when the class or method is missing.
    static HostValue CallStatic(const std::string& className, const std::string& method,
                                const HostArgs& args = {});
    static HostValue GetStatic(const std::string& className, const std::string& field);
    // Calls a method of a host instance; throws HostError for a null instance or a missing method.
    static HostValue Call(const HostValue& instance, const std::string& method, const HostArgs& args = {});

    // The player class's "currentActivity": empty on a desktop.
    static HostValue CurrentActivity();
    // Whether a host application is there: its current activity answers "isHost".
    static bool HostAnswers();
    // The host calling `method` on the scene object `objectName`, from any thread; delivered
    // on the main thread to the object's host-message receivers.
    static void SendMessage(const std::string& objectName, const std::string& method,
                            const std::string& text);
    // Forgets every registration (tests).
    static void Clear();
    // Supplies what this desktop can do: the utility class "com.kw7.util.Util".
    static void InstallDesktopHost();

    // Reads a boxed value as a type, or throws HostError.
    template <class T> static T As(const HostValue& v, const char* what) {
        if (auto* p = std::get_if<T>(&v)) return *p;
        throw HostError(std::string("host value of the wrong type: ") + what);
    }
};

} // namespace quokka::platform
