/*
 * Labels the wheel's slots and animates a draw whose outcome the controller supplies. StartSpin
 * launches Spin, which drives the main highlight to the drawn position and hands that position to
 * the panel. Position 0 instead leads into LuckSpin, which sends two highlights to two prizes and
 * shows them one after the other. The flag isSpining stays true until that whole sequence ends,
 * and curPosIndex is kept so that the next spin starts where the last one stopped.
 */
#include "productreward/SpinDraw.h"

#include <cmath>

#include "engine/scene/Time.h"
#include "engine/scene/UI.h"
#include "foundation/Log.h"
#include "productreward/ProductRewardCtrl.h"
#include "productreward/ProductRewardPanel.h"
#include "ui/AudioMgr.h"

namespace quokka::productreward {

using engine::SceneObject;
using foundation::Log;

namespace {
constexpr int kNamelessProduct = 9;

// The remainder of a negative number is negative in C++, hence the second addition: -3 gives -3,
// then 5, and stays 5.
int Wrap(int i) {
    return ((i % SpinDraw::kPositions) + SpinDraw::kPositions) % SpinDraw::kPositions;
}

void PlayState(engine::Animator* ani, const char* state) {
    if (!ani) return;
    ani->Rebind();
    ani->Play(state);
}
} // namespace

void SpinDraw::Start() {
    ProductRewardCtrl* ctrl = ProductRewardCtrl::Instance();
    if (!ctrl || !itemRoot) return;
    const ProductRewardPanel* pictures = parentPanel.get();
    // The smaller count wins, so surplus scene children or surplus table entries are left alone.
    int count = std::min(itemRoot->transform().childCount(), static_cast<int>(ctrl->spinWeightList.size()));
    for (int i = 0; i < count; ++i) {
        SceneObject* item = itemRoot->transform().GetChild(i)->gameObject();
        int productID = ctrl->spinWeightList[i].productID;
        const CProduct* product = ctrl->GetProduct(productID);
        engine::Text* text = item->GetComponentInChildren<engine::Text>(true);
        if (text) text->text = product ? product->GetName() : std::string();
        // This product gets a blank label and keeps whatever picture its slot already has.
        if (productID == kNamelessProduct) {
            if (text) text->text.clear();
            continue;
        }
        engine::Image* image = item->GetComponentInChildren<engine::Image>(true);
        if (image && pictures && productID >= 1 &&
            productID <= static_cast<int>(pictures->productSprList.size()))
            image->sprite = pictures->productSprList[productID - 1];
    }
}

// The animator sits on a child, while its parent is the object that is moved and shown. The result
// may be null, so callers test it.
SceneObject* SpinDraw::LuckHighlight(engine::Animator* ani) {
    if (!ani) return nullptr;
    engine::Transform* parent = ani->transform().parent();
    return parent ? parent->gameObject() : nullptr;
}

void SpinDraw::MoveTo(SceneObject* highlight, int position) {
    if (!highlight || position < 0 || position >= static_cast<int>(rewardTransList.size())) return;
    if (SceneObject* target = rewardTransList[position])
        highlight->transform().SetPosition(target->transform().position());
}

// From 6 to 1 with two circles: Wrap(-5) is 3, plus 16 makes 19 steps. Equal start and target
// still give the full 16.
int SpinDraw::StepsTo(int start, int target) const {
    return Wrap(target - start) + spinCircleCount * kPositions;
}

// Only the first eight table entries are searched, so any result other than -1 is a valid index
// for the wheel arithmetic.
int SpinDraw::PositionOf(int productID) {
    ProductRewardCtrl* ctrl = ProductRewardCtrl::Instance();
    if (!ctrl) return -1;
    for (size_t i = 0; i < ctrl->spinWeightList.size() && i < kPositions; ++i)
        if (ctrl->spinWeightList[i].productID == productID) return static_cast<int>(i);
    return -1;
}

// From 0 with targets 2 and 5, d1 is 2 and d2 is 13, so the pair comes back as 5 and 2.
std::pair<int, int> SpinDraw::LuckTargets(int current, int t1, int t2) {
    int d1 = t1 < current ? t1 + kPositions - current : t1 - current;
    int d2 = t2 + kPositions - current;
    if (d1 < d2) std::swap(t1, t2);
    return {t1, t2};
}

// Does not test isSpining, so the caller must not start a second spin while one runs: both tasks
// would drive the same spinTime and curPosIndex.
void SpinDraw::StartSpin() {
    isSpining = true;
    if (SceneObject* h = LuckHighlight(mainSelAni1)) h->SetActive(false);
    if (SceneObject* h = LuckHighlight(mainSelAni2)) h->SetActive(false);
    StartTask(Spin());
}

engine::Task SpinDraw::Spin() {
    ui::AudioMgr::PlaySoundStatic("fruitslot");
    spinTime = 0;
    ProductRewardCtrl* ctrl = ProductRewardCtrl::Instance();
    // This is already a wheel position. Without a controller it is 0, which takes the luck branch
    // and ends in its error path.
    int t = ctrl ? ctrl->GetSpinResultID() : 0;
    int s = curPosIndex;
    int m = StepsTo(s, t);
    while (spinTime <= spinTotalTime) {
        // A total time of zero counts as finished at once, which avoids dividing by zero.
        float fraction = spinTotalTime > 0 ? spinTime / spinTotalTime : 1.0f;
        float c = animationCurves.empty() ? fraction : animationCurves.front().Evaluate(fraction);
        // With s = 6, m = 19 and c = 0.5, the 9.5 steps truncate to 9, and 15 wraps to position 7.
        curPosIndex = Wrap(s + static_cast<int>(c * static_cast<float>(m)));
        MoveTo(selRewardObj, curPosIndex);
        co_await engine::NextFrame();
        spinTime += engine::Time::DeltaTime();
    }
    // The last frame may fall short of the curve's end, so the highlight is set on the exact
    // target.
    curPosIndex = t;
    MoveTo(selRewardObj, curPosIndex);
    if (t != 0) {
        PlayState(mainSelAni, "RealRewardSelected2");
        co_await engine::NextFrame();
        isSpining = false;
        if (parentPanel) parentPanel->ShowSpinResult(t);
    } else {
        PlayState(mainSelAni, "RealRewardSelected3");
        co_await LuckSpin();
        isSpining = false;
    }
}

engine::Task SpinDraw::LuckSpin() {
    ui::AudioMgr::PlaySoundStatic("luck");
    co_await engine::WaitSeconds(1);
    SceneObject* h1 = LuckHighlight(mainSelAni1);
    SceneObject* h2 = LuckHighlight(mainSelAni2);
    if (h1) h1->SetActive(true);
    if (h2) h2->SetActive(true);
    PlayState(mainSelAni1, "RealRewardSelected2");
    PlayState(mainSelAni2, "RealRewardSelected2");

    ProductRewardCtrl* ctrl = ProductRewardCtrl::Instance();
    // These are product ids, unlike the position Spin receives, and must be looked up on the
    // wheel.
    auto [a, b] = ctrl ? ctrl->GetLuckResultID() : std::pair<int, int>{0, 0};
    int t1 = PositionOf(a);
    int t2 = PositionOf(b);
    if (t1 < 0 || t2 < 0) {
        // The tables must put every luck prize on the wheel; without that no prize can be shown.
        Log::E("SpinDraw: luck prizes not on the wheel:", a, b);
        if (h1) h1->SetActive(false);
        if (h2) h2->SetActive(false);
        if (parentPanel && parentPanel->maskPanel) parentPanel->maskPanel->SetActive(false);
        if (parentPanel) parentPanel->UpdateSpin();
        co_return;
    }
    int c = curPosIndex;
    std::tie(t1, t2) = LuckTargets(c, t1, t2);
    MoveTo(h1, c);
    MoveTo(h2, c);
    int p1 = c, p2 = c;
    // The second highlight sets off five ticks after the first. From 0 to targets 5 and 2, the
    // first is drawn on 0 to 4 during k = 0 to 4, and the second starts at k = 5.
    for (int k = 0;; ++k) {
        if (p1 == t1 && p2 == t2) break;
        if (p1 == t1) {
            MoveTo(h1, t1);
        } else {
            MoveTo(h1, p1);
            p1 = Wrap(p1 + 1);
        }
        if (k > 4 && p2 != t2) {
            MoveTo(h2, p2);
            p2 = Wrap(p2 + 1);
        }
        co_await engine::WaitSeconds(0.1);
    }
    co_await engine::WaitSeconds(0.5);
    MoveTo(h1, t1);
    // The loop draws a position before advancing, so it can end with a highlight one slot short of
    // its target; these moves close that gap.
    MoveTo(h2, t2);
    co_await engine::WaitSeconds(0.5);
    if (ctrl) ctrl->OnConsumeProductCount(6);
    if (!parentPanel) co_return;
    parentPanel->ShowSpinResult(t1);
    co_await engine::WaitSeconds(0.1);
    // A panel that has disappeared also ends the wait, so the task cannot hang on it.
    co_await engine::WaitUntil([this] {
        return !parentPanel || !parentPanel->rewardPanel || !parentPanel->rewardPanel->activeSelf();
    });
    if (parentPanel) parentPanel->ShowSpinResult(t2);
}

} // namespace quokka::productreward
