/*
 * Hands out message objects and takes them back, using a free list linked through the next field
 * of idle messages. Obtain with numbers pops that list or allocates; Recycle clears a message,
 * then pushes it back or deletes it according to mPooled. Messages built from JSON text never
 * enter the list.
 */
#include "uiframework/Message.h"

#include <nlohmann/json.hpp>

#include "engine/base/JsonReader.h"
#include "foundation/Log.h"

namespace quokka::uiframework {
namespace {

struct Pool {
    Message* free = nullptr;
    int count = 0;
};
Pool& ThePool() {
    static Pool pool;
    return pool;
}

} // namespace

Message* Message::Obtain(int what, int arg1, int arg2, std::any obj) {
    Pool& pool = ThePool();
    Message* m;
    if (pool.free) {
        m = pool.free;
        pool.free = m->next;
        --pool.count;
        m->next = nullptr;
    } else {
        m = new Message();
        // Up to the pool size a message is kept for reuse; beyond it, freed on recycle.
        static int made = 0;
        // Decided once per object: made never falls, so the first 50 allocations keep returning to
        // the list and the 51st is deleted when recycled.
        m->mPooled = made < kPoolSize;
        if (m->mPooled) ++made;
    }
    m->mInUse = true;
    m->what = what;
    m->arg1 = arg1;
    m->arg2 = arg2;
    m->obj = std::move(obj);
    return m;
}

Message* Message::Obtain(int what, std::any obj) {
    return Obtain(what, 0, 0, std::move(obj));
}

Message* Message::Obtain(const std::string& text) {
    std::string why;
    auto j = engine::JsonReader::Value<nlohmann::json>(text, engine::JsonKind::Answer, &why);
    if (j.is_discarded() || !j.is_object()) {
        foundation::Log::W("Message: not a JSON object" + (why.empty() ? "" : " (" + why + ")") + ": " +
                           text.substr(0, 200));
        return nullptr;
    }
    auto* m = new Message();
    m->mInUse = true;
    // contains is tested first because operator[] on a mutable json inserts a missing key. A
    // missing or non-numeric field gives 0; 2.7 becomes 2.
    auto num = [&](const char* k) { return j.contains(k) && j[k].is_number() ? j[k].get<int>() : 0; };
    m->what = num("what");
    m->arg1 = num("arg1");
    m->arg2 = num("arg2");
    if (j.contains("extra"))
        m->extra = j["extra"].is_string() ? j["extra"].get<std::string>() : j["extra"].dump();
    return m;
}

void Message::Clear() {
    what = arg1 = arg2 = 0;
    obj.reset();
    extra.clear();
    next = nullptr;
}

void Message::Recycle() {
    if (!mInUse) return; // recycled twice
    mInUse = false;
    // Must run before the push below, since it nulls next. It also releases obj now, not at the
    // next reuse.
    Clear();
    if (!mPooled) {
        delete this;
        return;
    }
    Pool& pool = ThePool();
    next = pool.free;
    pool.free = this;
    ++pool.count;
}

int Message::PoolFree() {
    return ThePool().count;
}

} // namespace quokka::uiframework
