#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/HostBridge.h"

namespace quokka::test {

// An Android host on the bridge, as the phone answers: a current activity that answers
// "isHost", and the statistics library's device-information class. The advertising id
// comes later, from the host's own thread, by name on the scene object it was given.
class AndroidHost {
public:
    explicit AndroidHost(std::string baseInfos, std::string libraryRoot = "com.quokka.gamesdk")
        : mBaseInfos(std::move(baseInfos)) {
        using platform::HostArgs;
        using platform::HostBridge;
        using platform::HostObject;
        using platform::HostValue;
        mActivity = std::make_shared<HostObject>();
        mActivity->className = "com.player.HostActivity";
        mActivity->methods["isHost"] = [](HostObject*, const HostArgs&) { return HostValue{}; };
        HostBridge::RegisterStaticField("com.player.HostPlayer", "currentActivity", mActivity);
        const std::string cls = libraryRoot + ".phoneinfo.PhoneInfo";
        HostBridge::RegisterStaticMethod(cls, "getBaseInfos", [this](HostObject*, const HostArgs& a) {
            Record("getBaseInfos", a);
            return HostValue{mBaseInfos};
        });
        HostBridge::RegisterStaticMethod(cls, "requestGoogleAdId", [this](HostObject*, const HostArgs& a) {
            Record("requestGoogleAdId", a);
            return HostValue{};
        });
    }
    ~AndroidHost() { platform::HostBridge::Clear(); }

    // The host's answer to the last advertising-id request, from its own thread.
    void AnswerAdId(const std::string& id) {
        std::string object, method;
        {
            std::lock_guard lock(mMutex);
            if (mAdIdRequest.size() < 3) return;
            object = Text(mAdIdRequest[1]);
            method = Text(mAdIdRequest[2]);
        }
        std::thread([=] { platform::HostBridge::SendMessage(object, method, id); }).join();
    }

    // Calls in order: "getBaseInfos", "requestGoogleAdId".
    std::vector<std::string> Calls() {
        std::lock_guard lock(mMutex);
        return mCalls;
    }
    // The arguments of the advertising-id request after the activity: object and method name.
    std::vector<std::string> AdIdRequest() {
        std::lock_guard lock(mMutex);
        std::vector<std::string> out;
        for (size_t i = 1; i < mAdIdRequest.size(); ++i)
            out.push_back(Text(mAdIdRequest[i]));
        return out;
    }
    // Whether every call was given the current activity first.
    bool ActivityFirst() {
        std::lock_guard lock(mMutex);
        return mActivityFirst;
    }

private:
    static std::string Text(const platform::HostValue& v) {
        auto* s = std::get_if<std::string>(&v);
        return s ? *s : "<not a text>";
    }
    void Record(const std::string& call, const platform::HostArgs& args) {
        std::lock_guard lock(mMutex);
        mCalls.push_back(call);
        auto* obj = args.empty() ? nullptr : std::get_if<std::shared_ptr<platform::HostObject>>(&args[0]);
        if (!obj || *obj != mActivity) mActivityFirst = false;
        if (call == "requestGoogleAdId") mAdIdRequest = args;
    }

    std::string mBaseInfos;
    std::shared_ptr<platform::HostObject> mActivity;
    std::mutex mMutex;
    std::vector<std::string> mCalls;
    platform::HostArgs mAdIdRequest;
    bool mActivityFirst = true;
};

} // namespace quokka::test
