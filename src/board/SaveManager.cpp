#include "board/SaveManager.h"

#include <nettle/base64.h>

#include "board/GameCtrl.h"
#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"
#include "platform/Nrbf.h"

namespace quokka::board {

using namespace engine;
using platform::Nrbf;
using platform::NrbfClass;
using platform::NrbfType;

namespace {
std::string ToBase64(const std::vector<uint8_t>& bytes) {
    std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(reinterpret_cast<char*>(out.data()), bytes.size(), bytes.data());
    return out;
}

bool FromBase64(const std::string& text, std::vector<uint8_t>& bytes) {
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    bytes.resize(BASE64_DECODE_LENGTH(text.size()));
    size_t len = bytes.size();
    if (!base64_decode_update(&ctx, &len, bytes.data(), text.size(), text.data())) return false;
    if (!base64_decode_final(&ctx)) return false;
    bytes.resize(len);
    return true;
}
} // namespace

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

std::string SaveManager::Encode(const BoxDictionary& dict) {
    platform::NrbfDictionary out;
    out.version = dict.Version();
    out.hashSize = dict.BucketCount();
    for (auto& [key, d] : dict.Entries()) {
        platform::NrbfPair pair;
        pair.key = key;
        if (d)
            pair.value = platform::NrbfObject{d->posX, d->posY, d->posZ, d->rotX,     d->rotY,
                                              d->rotZ, d->rotW, d->id,   d->ballType, d->size};
        out.pairs.push_back(std::move(pair));
    }
    return ToBase64(Nrbf::WriteDictionary(BallDataClass(), out));
}

bool SaveManager::Decode(const std::string& text, BoxDictionary& dict, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!FromBase64(text, bytes)) {
        error = "not Base64";
        return false;
    }
    auto result = Nrbf::ReadDictionary(bytes, BallDataClass());
    if (!result.Ok()) {
        error = result.error;
        return false;
    }
    BoxDictionary read;
    for (auto& pair : result.dictionary->pairs) {
        auto d = std::make_shared<BallData>();
        if (pair.value) {
            const auto& v = *pair.value;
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
        } else {
            // A null record still keeps its key; the ball comes back as a coin at the origin.
            d->id = pair.key;
        }
        read.TryAdd(pair.key, d);
    }
    read.SetStoredCounters(result.dictionary->version, result.dictionary->hashSize);
    dict = std::move(read);
    return true;
}

void SaveManager::Awake() { InvokeRepeating("SaveBoxData", 1, 5, &SaveManager::SaveBoxData); }

void SaveManager::LoadSavedBoxData() {
    if (!PlayerPrefs::HasKey(SAVE_NAME)) return;
    std::string error;
    BoxDictionary read;
    if (!Decode(PlayerPrefs::GetString(SAVE_NAME), read, error)) {
        Debug::LogWarning(std::string("Unable to deserialize data for key, deleting: ") + SAVE_NAME);
        PlayerPrefs::DeleteKey(SAVE_NAME);
        savedBoxDict = BoxDictionary();
        return;
    }
    savedBoxDict = std::move(read);
    GameCtrl* game = GameCtrl::sInstance;
    if (!game) return;
    for (auto& [key, data] : savedBoxDict.Entries()) game->LoadSaveBox(data);
}

void SaveManager::SaveBoxData() {
    if (isStop) return;
    PlayerPrefs::SetString(SAVE_NAME, Encode(savedBoxDict));
}

void SaveManager::AddBox(const std::shared_ptr<BallData>& data) {
    if (data) savedBoxDict.TryAdd(data->id, data);
}

void SaveManager::UpdateBox(const std::shared_ptr<BallData>& data) {
    if (data) savedBoxDict.Replace(data->id, data);
}

void SaveManager::Remove(const std::shared_ptr<BallData>& data) {
    // Collectors report a ball on every step it stays; only a real removal is worth a write.
    if (data && savedBoxDict.Remove(data->id)) SaveBoxData();
}

void SaveManager::ClearAll() {
    savedBoxDict.Clear();
    SaveBoxData();
    PlayerPrefs::DeleteKey(SAVE_NAME);
}

} // namespace quokka::board
