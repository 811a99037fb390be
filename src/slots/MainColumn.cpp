/*
 * Runs a spin as two tasks over one transform: ItemGenerator stacks icon copies in ever higher
 * rows with the result item on top, while Scroller lowers the column with time. Both finish in
 * OnTaskEnd, whose second call brings the column and its result back to the origin. ResetGame has
 * to come before SetResult and Spin, as it removes the previous result item.
 */
#include "slots/MainColumn.h"

#include "engine/base/Random.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Time.h"
#include "slots/MainSlotMachine.h"

namespace quokka::slots {

using namespace engine;

int MainColumn::IconCount() const {
    MainSlotMachine* m = MainSlotMachine::instance;
    int n = m ? static_cast<int>(m->itemSprs.size()) : 0;
    // Never 0, because callers use the count as a modulus and as a random bound.
    return n > 0 ? n : 1;
}

void MainColumn::Start() {
    if (cloneImage) cloneImage->gameObject()->SetActive(false);
}

Image* MainColumn::NewCopy() {
    if (!cloneImage) return nullptr;
    ++mCopiesMade;
    return Engine::Instantiate(cloneImage.get(), gameObject());
}

void MainColumn::ClearPool() {
    for (auto& img : imagePoolList)
        if (img) Engine::Destroy(img->gameObject());
    imagePoolList.clear();
}

void MainColumn::ResetItem() {
    ClearPool();
    transform().SetLocalPosition(Vec3::Zero());
}

void MainColumn::UpdateSprite(Image* item, int index) {
    MainSlotMachine* m = MainSlotMachine::instance;
    if (!item || !m || index < 0 || index >= static_cast<int>(m->itemSprs.size())) return;
    item->sprite = m->itemSprs[index];
    item->SetNativeSize();
    float s = (index >= 1 && index <= 6) ? 1.2f : 1.0f;
    item->transform().SetLocalScale({s, s, s});
}

void MainColumn::Rest(int icon) {
    ResetItem();
    if (Image* img = NewCopy()) {
        UpdateSprite(img, icon);
        img->gameObject()->SetActive(true);
        img->transform().SetLocalPosition(Vec3::Zero());
        imagePoolList.emplace_back(img);
    }
    // The result item is kept outside the pool, so ClearPool does not reach it and it is destroyed
    // here.
    if (SceneObject* old = currentItem) Engine::Destroy(old);
    currentItem = nullptr;
}

void MainColumn::StartGame() {
    Rest(currentItem ? resultIconIndex : 0);
}

void MainColumn::ResetGame() {
    // Showing the last result again keeps the picture unchanged as a new spin begins, provided
    // SetResult is called only afterwards.
    Rest(currentItem ? resultIconIndex : Random::Range(0, IconCount()));
}

void MainColumn::Spin() {
    iStartState = 0;
    mResultMade = false;
    // ItemGenerator goes first because it sets itemNum, from which SpinLength gives Scroller its
    // duration.
    StartTask(ItemGenerator());
    StartTask(Scroller());
}

void MainColumn::MoveTo(float t) {
    float T = SpinLength();
    float R = static_cast<float>(itemNum + 1);
    float f = T > 0 ? t / T : 1.0f;
    // One row passes per delayBetweenTwoSpawn. With the default spacing and itemNum 15, that is 16
    // rows of 170, or 2720 units, in 1.6 seconds.
    transform().SetLocalPosition(Vec3::Lerp(Vec3::Zero(), {0, -offsetY * R, 0}, f));
}

void MainColumn::MakeResultItem() {
    // Set before the copy is tried, so a missing template is not tried again every frame.
    mResultMade = true;
    Image* img = NewCopy();
    if (!img) return;
    img->gameObject()->SetActive(true);
    UpdateSprite(img, resultIconIndex);
    img->transform().SetLocalPosition({0, offsetY * static_cast<float>(itemNum + 1), 0});
    img->gameObject()->name = "resultItem";
    currentItem = img->gameObject();
}

Task MainColumn::ItemGenerator() {
    // Columns 0, 1 and 2 get 15, 18 and 21, so they stop one after another.
    itemNum = 3 * id + 15;
    const int N = IconCount();
    const float T = SpinLength();
    int k = itemNum;
    int j = 0;
    float t = 0;
    while (t < T) {
        if (k >= 2 && t > delayBetweenTwoSpawn * static_cast<float>(j)) {
            --k;
            Image* img = nullptr;
            if (static_cast<int>(imagePoolList.size()) < kPoolLimit) {
                img = NewCopy();
            } else {
                // The front of the pool is the oldest row, the one that has scrolled down
                // furthest.
                img = imagePoolList.front();
                imagePoolList.erase(imagePoolList.begin());
            }
            if (img) {
                imagePoolList.emplace_back(img);
                img->gameObject()->SetActive(true);
                // Brings the index into 0 to N - 1. With N = 10 and result 9, a draw of 3 for the
                // last row gives icon 2.
                int result = ((resultIconIndex % N) + N) % N;
                // The last random row never shows the result icon, so the stop reads clearly.
                int icon = k == 1 ? (result + Random::Range(1, N)) % N : Random::Range(0, N);
                UpdateSprite(img, icon);
                img->transform().SetLocalPosition({0, offsetY * static_cast<float>(j + 1), 0});
                img->gameObject()->name = "item" + std::to_string(j);
            }
            ++j;
        }
        if (!mResultMade && t > delayBetweenTwoSpawn * static_cast<float>(itemNum)) MakeResultItem();
        MoveTo(t);
        co_await NextFrame();
        t += Time::DeltaTime();
    }
    // A frame longer than a row can end the spin before the result row was due:
    // the column must still stop on its result.
    if (!mResultMade) MakeResultItem();
    OnTaskEnd();
}

Task MainColumn::Scroller() {
    const float T = SpinLength();
    float t = 0;
    while (t < T) {
        MoveTo(t);
        co_await NextFrame();
        t += Time::DeltaTime();
    }
    if (id == 2 && MainSlotMachine::instance) MainSlotMachine::instance->CheckResult();
    OnTaskEnd();
}

void MainColumn::OnTaskEnd() {
    if (++iStartState != 2) return;
    // The column rises by the distance its result item comes down, so the icon stays where it
    // stopped.
    transform().SetLocalPosition(Vec3::Zero());
    if (SceneObject* item = currentItem) item->transform().SetLocalPosition(Vec3::Zero());
    ClearPool();
}

} // namespace quokka::slots
