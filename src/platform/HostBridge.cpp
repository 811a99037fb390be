/*
 * Keeps a process-wide registry of host classes, each a set of named functions and constant
 * values, and routes engine calls to them by name. Lookups that miss throw HostError, except in
 * the queries that ask whether something is there. Traffic the other way, from host to game, goes
 * through SendMessage, which posts to the main thread and offers the text to the receivers on a
 * scene object. InstallDesktopHost fills the registry with the few utilities a desktop can supply,
 * and must run before they are called.
 */
#include "platform/HostBridge.h"

#include <mutex>

#include "engine/base/Application.h"
#include "engine/base/Debug.h"
#include "engine/base/ProcessState.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"

namespace quokka::platform {
using namespace quokka::engine;

namespace {
struct HostClass {
    std::map<std::string, HostMethod> methods;
    std::map<std::string, HostValue> fields;
};
std::map<std::string, HostClass>& Classes() {
    static std::map<std::string, HostClass> c;
    return c;
}

// Percent-encodes text for a mailto: address so subject and body cannot add fields.
std::string UrlEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned so that isalnum gets a value it accepts and c >> 4 stays within
    // 0 to 15. For '&' (0x26) the digits are hex[2] and hex[6], giving %26; a UTF-8 letter outside
    // ASCII becomes one escape per byte.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '@') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string Str(const HostArgs& a, size_t i) {
    if (i >= a.size()) throw HostError("missing host argument");
    return HostBridge::As<std::string>(a[i], "string argument");
}

HostValue SendMail(const HostArgs& a, bool custom) {
    std::string address = Str(a, 0), subject = Str(a, 1), body = Str(a, 2);
    // The custom form needs five arguments and puts the last two ahead of the message: with "Hi",
    // "x" and "y" as the third to fifth, the body becomes "x\n\ny\nHi".
    if (custom) body = Str(a, 3) + "\n\n" + Str(a, 4) + "\n" + body;
    std::string url =
        "mailto:" + UrlEncode(address) + "?subject=" + UrlEncode(subject) + "&body=" + UrlEncode(body);
    // As any address the game opens: the desktop's mail program when there is one, and the
    // faces show it (a terminal or a page cannot start a mail otherwise).
    Application::OpenURL(url);
    return {};
}
} // namespace

void HostBridge::RegisterStaticMethod(const std::string& cls, const std::string& method, HostMethod fn) {
    // operator[] creates the class on first use, so HasClass is also true for a class that has
    // only a field. Registering the same name again replaces the earlier entry.
    Classes()[cls].methods[method] = std::move(fn);
}

void HostBridge::RegisterStaticField(const std::string& cls, const std::string& field, HostValue value) {
    Classes()[cls].fields[field] = std::move(value);
}

bool HostBridge::HasClass(const std::string& cls) {
    return Classes().count(cls) > 0;
}

HostValue HostBridge::CallStatic(const std::string& cls, const std::string& method, const HostArgs& args) {
    auto it = Classes().find(cls);
    if (it == Classes().end()) throw HostError("host class not found: " + cls);
    auto m = it->second.methods.find(method);
    if (m == it->second.methods.end()) throw HostError("host method not found: " + cls + "." + method);
    // A static call has no instance, so the function gets a null self and must not dereference it.
    return m->second(nullptr, args);
}

HostValue HostBridge::GetStatic(const std::string& cls, const std::string& field) {
    auto it = Classes().find(cls);
    if (it == Classes().end()) throw HostError("host class not found: " + cls);
    auto f = it->second.fields.find(field);
    if (f == it->second.fields.end()) throw HostError("host field not found: " + cls + "." + field);
    return f->second;
}

HostValue HostBridge::Call(const HostValue& instance, const std::string& method, const HostArgs& args) {
    // Two kinds of missing instance are caught: obj is null when the value holds another
    // alternative, and *obj is null when it holds an empty pointer.
    auto* obj = std::get_if<std::shared_ptr<HostObject>>(&instance);
    if (!obj || !*obj) throw HostError("host call on no instance: " + method);
    auto m = (*obj)->methods.find(method);
    if (m == (*obj)->methods.end())
        throw HostError("host method not found: " + (*obj)->className + "." + method);
    return m->second(obj->get(), args);
}

HostValue HostBridge::CurrentActivity() {
    // Looked up with find, since operator[] would create an empty class that HasClass then
    // reports.
    auto it = Classes().find("com.player.HostPlayer");
    if (it == Classes().end()) return {};
    auto f = it->second.fields.find("currentActivity");
    return f == it->second.fields.end() ? HostValue{} : f->second;
}

bool HostBridge::HostAnswers() {
    HostValue activity = CurrentActivity();
    if (std::holds_alternative<std::monostate>(activity)) return false;
    try {
        // The returned value is ignored: an "isHost" that returns false still counts as an answer.
        // A HostError means no host, whether the method is missing or throws it itself.
        Call(activity, "isHost");
        return true;
    } catch (const HostError&) {
        return false;
    }
}

void HostBridge::SendMessage(const std::string& objectName, const std::string& method,
                             const std::string& text) {
    Engine::PostToMainThread([objectName, method, text] {
        // OnHostMessage stands left of || so that each receiver is called; reversed, the first to
        // take the message would keep it from the rest. A missing object leaves taken false and
        // ends in the same warning.
        bool taken = false;
        if (SceneObject* target = SceneObject::Find(objectName))
            for (auto* receiver : target->GetComponents<HostMessageReceiver>())
                taken = receiver->OnHostMessage(method, text) || taken;
        if (!taken) Debug::LogWarning("host message not delivered: " + objectName + "." + method);
    });
}

void HostBridge::Clear() {
    // This drops the desktop utilities too, so InstallDesktopHost has to run again before they can
    // be called.
    Classes().clear();
}

void HostBridge::InstallDesktopHost() {
    const std::string util = "com.kw7.util.Util";
    RegisterStaticMethod(util, "sendEmailWithCustomCommonInfo",
                         [](HostObject*, const HostArgs& a) { return SendMail(a, true); });
    RegisterStaticMethod(util, "sendEmailWithCommonInfo",
                         [](HostObject*, const HostArgs& a) { return SendMail(a, false); });
    RegisterStaticMethod(util, "vibrator", [](HostObject*, const HostArgs& a) {
        // As<int> matches the int alternative exactly: an int64_t holding 50 throws HostError and
        // is not converted. With no arguments 0 is logged.
        Debug::Log("vibrate " + std::to_string(a.empty() ? 0 : As<int>(a[0], "milliseconds")) + " ms");
        return HostValue{};
    });
    RegisterStaticMethod(util, "getScreenWidth",
                         [](HostObject*, const HostArgs&) { return HostValue{Screen::Width()}; });
    RegisterStaticMethod(util, "getScreenHeight",
                         [](HostObject*, const HostArgs&) { return HostValue{Screen::Height()}; });
}

namespace {
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game, &HostBridge::Clear};
} // namespace

} // namespace quokka::platform
