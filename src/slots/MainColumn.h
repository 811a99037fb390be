#pragma once
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Task.h"
#include "engine/scene/UI.h"

namespace quokka::slots {

// One column of the main slot machine: scrolls rows of random icons at a constant
// speed and stops on its result icon.
class MainColumn : public engine::Component {
public:
    // A column's pool of icon copies never holds more than this.
    static constexpr int kPoolLimit = 8;

    int id = 0;
    float delayBetweenTwoSpawn = 0.1f;
    float offsetY = 170;
    int itemNum = 15;
    engine::Ref<engine::Image> cloneImage;
    std::vector<engine::Ref<engine::Image>> imagePoolList;
    engine::Ref<engine::SceneObject> currentItem;
    int resultIconIndex = 0;
    int iStartState = 0;

    void StartGame();
    void ResetGame();
    void Spin();
    void SetResult(int index) { resultIconIndex = index; }
    void ResetItem();
    void UpdateSprite(engine::Image* item, int index);

    // Copies of the icon template made since the column was created (the pool bound's witness).
    int CopiesMade() const { return mCopiesMade; }

protected:
    void Start() override;

private:
    engine::Task ItemGenerator();
    engine::Task Scroller();
    engine::Image* NewCopy();
    void ClearPool();
    void MakeResultItem();
    void OnTaskEnd();
    void Rest(int icon);
    int IconCount() const;
    float SpinLength() const { return delayBetweenTwoSpawn * static_cast<float>(itemNum + 1); }
    void MoveTo(float t);

    bool mResultMade = false;
    int mCopiesMade = 0;
};

} // namespace quokka::slots
