#pragma once
#include <any>
#include <string>

namespace quokka::uiframework {

// A message for a layer. Pooled messages come from "MessagePool" (50 kept) and go
// back with Recycle(); one made from a JSON text is freed by Recycle().
class Message {
public:
    int what = 0;
    int arg1 = 0;
    int arg2 = 0;
    std::any obj;
    std::string extra;
    Message* next = nullptr;

    static Message* Obtain(int what, int arg1, int arg2, std::any obj = {});
    static Message* Obtain(int what, std::any obj);
    // {"what":1,"arg1":2,"arg2":3,"extra":"..."}; nullptr when the text is not an object.
    static Message* Obtain(const std::string& json);
    void Recycle();

    bool IsPooled() const { return mPooled; }
    static int PoolFree();
    static constexpr int kPoolSize = 50;
    static constexpr const char* kPoolName = "MessagePool";

private:
    Message() = default;
    void Clear();
    bool mPooled = false;
    bool mInUse = false;
};

} // namespace quokka::uiframework
