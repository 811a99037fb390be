#pragma once
#include <memory>
#include <string>
#include <unordered_set>

#include "board/BallData.h"
#include "engine/scene/Component.h"
#include "platform/StringDictionary.h"

namespace quokka::platform {
struct NrbfClass;
}

namespace quokka::board {

// Keeps the records of every ball on the board and writes them to the preference
// store every 5 s, as Base64 of the binary-formatter form of the dictionary.
class SaveManager : public engine::Component {
public:
    using BoxDictionary = platform::StringDictionary<std::shared_ptr<BallData>>;
    static constexpr const char* SAVE_NAME = "save_all_box_data";
    BoxDictionary savedBoxDict;
    bool isStop = false;

    // Restores the stored set and puts its balls back on the board.
    void LoadSavedBoxData();
    void SaveBoxData();
    // Adds only a new key; replaces only a present key.
    void AddBox(const std::shared_ptr<BallData>& data);
    // Replaces only a present key; slot keeps where the entry was found (-1 at first).
    void UpdateBox(const std::shared_ptr<BallData>& data, int& slot);
    // Deletes the entry. When the stored set holds it, the set is written at the end of
    // the frame, before its commit (several removals in a frame encode it once); a ball
    // that was never stored cannot come back, so its removal waits for the next write.
    void Remove(const std::shared_ptr<BallData>& data);
    void ClearAll();

    // The stored record's class as the platform serializer describes it.
    static const platform::NrbfClass& BallDataClass();
    // The stored text of a dictionary, and back; false (with the reason) when it does not decode.
    static std::string Encode(const BoxDictionary& dict);
    static bool Decode(const std::string& text, BoxDictionary& dict, std::string& error);

protected:
    void Awake() override;
    // Leaving the board (a scene change, the app sent away) writes the set once more,
    // so balls registered since the last periodic write are not lost.
    void OnApplicationFocus(bool focused) override;
    void OnDestroy() override;

private:
    void WriteBeforeCommit();
    void RememberStored();
    bool mWritePending = false;
    // The records of the set last written (a reused address only costs an early write).
    std::unordered_set<const BallData*> mStored;
};

} // namespace quokka::board
