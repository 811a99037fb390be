/*
 * Builds the hidden daily-task panel: a title, a close button and a column of kTaskCount rows.
 * Each row collects its parts in a GameObjContainer, and the TaskPanel on the root gets these
 * containers in task order.
 */
#include "scenes/TaskPanelScene.h"

#include "core/GameObjContainer.h"
#include "engine/scene/Media.h"
#include "scenes/WidgetKit.h"
#include "ui/TaskPanel.h"

namespace quokka::scenes {

using namespace engine;
using namespace kit;

SceneObject* BuildTaskPanel(SceneObject* canvas) {
    SceneObject* root = Box(names::kTaskPanel, canvas, {1080, 1920});
    root->SetActive(false);
    root->AddComponent<Animator>();
    auto* panel = root->AddComponent<ui::TaskPanel>();
    Label("TitleText", root, "Daily tasks", {0, 700});
    panel->closeBtn = CaptionButton(names::kCloseButton, root, "Close", {440, 700});

    SceneObject* list = Node("TaskList", root);
    for (int n = 0; n < ui::TaskPanel::kTaskCount; ++n) {
        // Names count from 1 and positions from 0: n = 0 is "TaskItem1" at y = 450, n = 1 is
        // "TaskItem2" at y = 250.
        SceneObject* item = Node("TaskItem" + std::to_string(n + 1), list, {0, 450.0f - 200.0f * n});
        auto* parts = item->AddComponent<core::GameObjContainer>();
        // The order of the add calls is the row's layout for its readers: 0 description, 1
        // progress text, 2 bar, 3 claim button, 4 in-progress text, 5 claimed mark, 6 reward.
        auto add = [parts](SceneObject* o) { parts->GameObjList.emplace_back(o); };
        add(Label("DescText", item, "", {-200, 40})->gameObject());
        add(Label("ProgressText", item, "", {-200, -40})->gameObject());
        auto* bar = Widget<Image>("ProgressBar", item, {-200, -80});
        // Width 0 makes the bar start empty; only its height is fixed here.
        bar->gameObject()->GetComponent<RectTransform>()->sizeDelta = {0, ui::TaskPanel::kBarHeight};
        add(bar->gameObject());
        // The claim button, the in-progress text and the claimed mark share one position, so a row
        // can show just one of them at a time without overlap.
        add(CaptionButton(names::kClaimButton, item, "Claim", {350, 0})->gameObject());
        add(Label("InProgressText", item, "In progress", {350, 0})->gameObject());
        SceneObject* claimed = Node("ClaimedMark", item, {350, 0});
        claimed->AddComponent<Animator>()->SetEnabled(false);
        Label("ClaimedText", claimed, "Claimed");
        add(claimed);
        SceneObject* reward = Label("RewardText", item, "", {150, 0})->gameObject();
        // Tasks pay cash balls; the icon beside the amount says so.
        Widget<Image>("RewardIcon", reward, {-60, 0})->sprite = "reward_cash_balls";
        add(reward);
        panel->taskItemObjList.emplace_back(parts);
    }
    // The menu asks for the badge before the panel is ever shown.
    return root;
}

} // namespace quokka::scenes
