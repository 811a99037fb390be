/*
 * Fills one task row from the finish flag stored under the task's id, naming product 3 whichever
 * task is shown.
 */
#include "productreward/TaskItem.h"

#include "engine/store/PlayerPrefs.h"
#include "productreward/ProductRewardCtrl.h"

namespace quokka::productreward {

void TaskItem::UpdateTask(int tid) {
    taskID = tid;
    if (taskNameText) taskNameText->text.clear();
    if (productNameText) {
        const ProductRewardCtrl* ctrl = ProductRewardCtrl::Instance();
        const CProduct* product = ctrl ? ctrl->GetProduct(3) : nullptr;
        productNameText->text = product ? product->GetName() : std::string();
    }
    // Only a stored 1 counts as finished; a task with no entry defaults to 0 and keeps its button
    // visible.
    bool finished = engine::PlayerPrefs::GetInt("product_task_finish_" + std::to_string(tid), 0) == 1;
    if (finishObj) finishObj->SetActive(finished);
    if (highlightObj) highlightObj->SetActive(false);
    if (okBtn) {
        okBtn->gameObject()->SetActive(!finished);
        okBtn->interactable = false;
    }
}

} // namespace quokka::productreward
