#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace quokka::engine {

class Object;
class RefBase;

namespace detail {
struct Token {
    Object* obj = nullptr;
};
// While a tree is instantiated, every Ref copied into the copy is listed here so
// that references inside the original tree can be pointed at the copy.
struct CloneContext {
    std::vector<RefBase*> refs;
    std::vector<std::pair<const Object*, Object*>> map;
};
extern thread_local CloneContext* tCloneContext;
} // namespace detail

// Base of scene objects and components: an identity that weak references can watch.
class Object {
public:
    Object();
    Object(const Object&);
    Object& operator=(const Object&) = delete;
    virtual ~Object();
    int GetInstanceID() const { return mId; }
    const std::shared_ptr<detail::Token>& Token() const { return mToken; }

private:
    std::shared_ptr<detail::Token> mToken;
    int mId;
};

// A weak reference to an object: empty once the object is gone. Copied as part of
// an instantiated tree, it follows the copy of its target when the target is in the tree.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const Object* o) : mToken(o ? o->Token() : nullptr) {}
    RefBase(const RefBase& o) : mToken(o.mToken) {
        if (detail::tCloneContext) detail::tCloneContext->refs.push_back(this);
    }
    // A Ref moved while a tree is copied (a list growing in a copy constructor) is part of the copy.
    RefBase(RefBase&& o) noexcept : mToken(std::move(o.mToken)) {
        if (detail::tCloneContext) detail::tCloneContext->refs.push_back(this);
    }
    RefBase& operator=(const RefBase& o) {
        mToken = o.mToken;
        return *this;
    }
    RefBase& operator=(RefBase&& o) noexcept {
        mToken = std::move(o.mToken);
        return *this;
    }
    ~RefBase();
    Object* GetObject() const { return mToken ? mToken->obj : nullptr; }
    void Reset(const Object* o) { mToken = o ? o->Token() : nullptr; }

private:
    std::shared_ptr<detail::Token> mToken;
};

template <class T> class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : RefBase(p) {}
    T* get() const { return static_cast<T*>(GetObject()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
};

} // namespace quokka::engine
