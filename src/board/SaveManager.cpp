/*
 * Keeps the records of the balls on the board and stores them in PlayerPrefs as the Base64 text of
 * a binary dictionary. AddBox, UpdateBox and Remove change the set in memory; SaveBoxData writes
 * the whole set on a timer, on loss of focus, on destruction and before a commit that follows a
 * removal. Loading replaces the set and hands its records to GameCtrl. mStored remembers which
 * records the stored text holds, which lets Remove tell whether a write is needed.
 */
#include "board/SaveManager.h"

#include "board/GameCtrl.h"
#include "engine/base/Debug.h"
#include "engine/scene/Engine.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "platform/Base64.h"
#include "platform/Nrbf.h"

namespace quokka::board {

using namespace engine;
using platform::Nrbf;
using platform::NrbfClass;
using platform::NrbfType;

// The order of the members is the stored format: WriteValue emits them in this order and Decode
// reads them by index, 0 to 9, so all three must change together.
const NrbfClass& SaveManager::BallDataClass() {
    static const NrbfClass cls{"BallData",
                               "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
                               {{"posX", NrbfType::Single},
                                {"posY", NrbfType::Single},
                                {"posZ", NrbfType::Single},
                                {"rotX", NrbfType::Single},
                                {"rotY", NrbfType::Single},
                                {"rotZ", NrbfType::Single},
                                {"rotW", NrbfType::Single},
                                {"id", NrbfType::String},
                                {"ballType", NrbfType::Int32},
                                {"size", NrbfType::Int32}}};
    return cls;
}

namespace {

// The stored set read in place: a write copies no record.
class BallPairs final : public platform::NrbfPairSource {
public:
    // Keeps pointers to the keys and records, so the dictionary must outlive this object and stay
    // unchanged meanwhile.
    explicit BallPairs(const SaveManager::BoxDictionary& dict) {
        mPairs.reserve(static_cast<size_t>(dict.Count()));
        dict.ForEach([&](const std::string& key, const std::shared_ptr<BallData>& d) {
            mPairs.push_back({&key, d.get()});
        });
    }
    size_t Count() const override { return mPairs.size(); }
    std::string_view Key(size_t i) const override { return *mPairs[i].key; }
    bool HasValue(size_t i) const override { return mPairs[i].data != nullptr; }
    // Dereferences the record, so HasValue must be true for i.
    void WriteValue(size_t i, platform::NrbfMemberSink& out) const override {
        const BallData& d = *mPairs[i].data;
        for (float f : {d.posX, d.posY, d.posZ, d.rotX, d.rotY, d.rotZ, d.rotW})
            out.Single(f);
        out.String(d.id);
        out.Int32(d.ballType);
        out.Int32(d.size);
    }
    size_t BytesPerPair() const override { return 128; }

private:
    struct Pair {
        const std::string* key;
        const BallData* data;
    };
    std::vector<Pair> mPairs;
};

} // namespace

std::string SaveManager::Encode(const BoxDictionary& dict) {
    return platform::Base64::Encode(
        Nrbf::WriteDictionary(BallDataClass(), dict.Version(), dict.HashSize(), BallPairs(dict)));
}

bool SaveManager::Decode(const std::string& text, BoxDictionary& dict, std::string& error) {
    auto bytes = platform::Base64::Decode(text);
    if (!bytes) {
        error = "not Base64";
        return false;
    }
    auto result = Nrbf::ReadDictionary(*bytes, BallDataClass());
    if (!result.Ok()) {
        error = result.error;
        return false;
    }
    std::vector<std::pair<std::string, std::shared_ptr<BallData>>> records;
    for (auto& pair : result.dictionary->pairs) {
        if (!pair.value) {
            // No ball can be rebuilt from an empty record.
            foundation::Log::W("SaveManager", "stored ball without a record left out:", pair.key);
            continue;
        }
        auto d = std::make_shared<BallData>();
        {
            const auto& v = *pair.value;
            // std::get throws on another type, so these reads rely on the reader to deliver the
            // types that BallDataClass declares; only id may hold something else, and then keeps
            // its default.
            auto f = [&](size_t i) { return std::get<float>(v[i]); };
            d->posX = f(0);
            d->posY = f(1);
            d->posZ = f(2);
            d->rotX = f(3);
            d->rotY = f(4);
            d->rotZ = f(5);
            d->rotW = f(6);
            if (auto* s = std::get_if<std::string>(&v[7])) d->id = *s;
            d->ballType = std::get<int32_t>(v[8]);
            d->size = std::get<int32_t>(v[9]);
        }
        records.emplace_back(pair.key, std::move(d));
    }
    if (!BoxDictionary::Restore(result.dictionary->version, result.dictionary->hashSize, records, dict)) {
        error = "a key is stored twice";
        return false;
    }
    return true;
}

void SaveManager::Awake() {
    InvokeRepeating("SaveBoxData", 1, 5, &SaveManager::SaveBoxData);
}

void SaveManager::OnApplicationFocus(bool focused) {
    if (!focused) SaveBoxData();
}

// After ClearAll both tests fail and no key comes back. A set emptied by collecting balls still
// has its key, so its emptiness is written.
void SaveManager::OnDestroy() {
    // A cleared board stays without its key.
    if (savedBoxDict.Count() > 0 || PlayerPrefs::HasKey(SAVE_NAME)) SaveBoxData();
}

void SaveManager::LoadSavedBoxData() {
    // Until a pending write is done, the stored text still holds removed balls, and reading it
    // would bring them back.
    if (mWritePending) SaveBoxData();
    if (!PlayerPrefs::HasKey(SAVE_NAME)) return;
    std::string error;
    BoxDictionary read;
    if (!Decode(PlayerPrefs::GetString(SAVE_NAME), read, error)) {
        Debug::LogWarning(std::string("Unable to deserialize data for key, deleting: ") + SAVE_NAME);
        foundation::Log::W("SaveManager", "stored ball set unreadable (", error, "); the board starts empty");
        PlayerPrefs::DeleteKey(SAVE_NAME);
        savedBoxDict = BoxDictionary();
        mStored.clear();
        return;
    }
    savedBoxDict = std::move(read);
    RememberStored();
    GameCtrl* game = GameCtrl::sInstance;
    if (!game) return;
    // Gathered first, so that balls made by LoadSaveBox can change savedBoxDict without disturbing
    // the enumeration.
    std::vector<std::shared_ptr<BallData>> records;
    savedBoxDict.ForEach(
        [&](const std::string&, const std::shared_ptr<BallData>& d) { records.push_back(d); });
    for (auto& d : records)
        game->LoadSaveBox(d);
}

void SaveManager::SaveBoxData() {
    // Cleared even when isStop is set; a flag left true would keep WriteBeforeCommit from queuing
    // again.
    mWritePending = false;
    if (isStop) return;
    PlayerPrefs::SetString(SAVE_NAME, Encode(savedBoxDict));
    RememberStored();
}

void SaveManager::RememberStored() {
    // The raw pointers serve as identities only and are not dereferenced.
    mStored.clear();
    savedBoxDict.ForEach(
        [&](const std::string&, const std::shared_ptr<BallData>& d) { mStored.insert(d.get()); });
}

// Several removals before one commit lead to one write. The callback holds a Ref because the
// manager may be gone by then, and tests the flag because another save may already have written
// the set.
void SaveManager::WriteBeforeCommit() {
    if (mWritePending) return;
    mWritePending = true;
    Engine::BeforeCommit([self = Ref<SaveManager>(this)] {
        if (self && self->mWritePending) self->SaveBoxData();
    });
}

void SaveManager::AddBox(const std::shared_ptr<BallData>& data) {
    if (data) savedBoxDict.TryAdd(data->id, data);
}

void SaveManager::UpdateBox(const std::shared_ptr<BallData>& data, int& slot) {
    if (data) savedBoxDict.Replace(slot, data->id, data);
}

// A ball registered and collected between two saves is in savedBoxDict but not in mStored, so
// taking it out queues no write.
void SaveManager::Remove(const std::shared_ptr<BallData>& data) {
    // Collectors report a ball on every step it stays; only a real removal is worth a write.
    if (data && savedBoxDict.Remove(data->id) && mStored.erase(data.get())) WriteBeforeCommit();
}

void SaveManager::ClearAll() {
    savedBoxDict.Clear();
    // Saving clears mWritePending, so a write queued by an earlier Remove does nothing later
    // instead of recreating the key deleted next.
    SaveBoxData();
    PlayerPrefs::DeleteKey(SAVE_NAME);
}

} // namespace quokka::board
