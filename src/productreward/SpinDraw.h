#pragma once
#include <vector>

#include "engine/scene/AnimationCurve.h"
#include "engine/scene/Component.h"
#include "engine/scene/Media.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Task.h"

namespace quokka::productreward {

class ProductRewardPanel;

// The wheel of eight prizes: a highlight runs round to the drawn position; the
// luck slot sends two more highlights to two prizes.
class SpinDraw : public engine::Component {
public:
    static constexpr int kPositions = 8;

    engine::Ref<engine::SceneObject> itemRoot;
    std::vector<engine::Ref<engine::SceneObject>> rewardTransList;
    engine::Ref<engine::SceneObject> selRewardObj;
    engine::Ref<engine::Animator> mainSelAni, mainSelAni1, mainSelAni2;
    std::vector<engine::AnimationCurve> animationCurves;
    float spinTotalTime = 4;
    int spinCircleCount = 2;
    engine::Ref<ProductRewardPanel> parentPanel;
    int curPosIndex = 0;
    bool isSpining = false;
    float spinTime = 0;

    void StartSpin();
    // Steps the main highlight covers from start to target.
    int StepsTo(int start, int target) const;
    // The first wheel position showing the product, or -1.
    static int PositionOf(int productID);
    // Which luck highlight goes where: the two targets, exchanged when the first is nearer.
    static std::pair<int, int> LuckTargets(int current, int t1, int t2);

protected:
    void Start() override;

private:
    engine::Task Spin();
    engine::Task LuckSpin();
    void MoveTo(engine::SceneObject* highlight, int position);
    static engine::SceneObject* LuckHighlight(engine::Animator* ani);
};

} // namespace quokka::productreward
