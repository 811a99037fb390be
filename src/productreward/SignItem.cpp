/*
 * Draws one day of the sign-in row from the controller's sign day and signDataList.
 */
#include "productreward/SignItem.h"

#include "productreward/ProductRewardCtrl.h"
#include "ui/LanguageCtrl.h"

namespace quokka::productreward {

void SignItem::UpdateUI(int index) {
    signIndex = index;
    ProductRewardCtrl* ctrl = ProductRewardCtrl::Instance();
    int signDay = ctrl ? ctrl->GetSignDay() : 0;
    // The index is zero-based. With a sign day of 2, items 0 and 1 are finished and item 2
    // animates if signing is allowed.
    if (finishObj) finishObj->SetActive(index < signDay);
    if (iconAni) iconAni->SetEnabled(ctrl && index == signDay && ctrl->IsCanSign());
    if (icon) icon->transform().SetLocalScale(engine::Vec3::One());
    if (indexText) indexText->text = std::to_string(index + 1);
    // Stays 0 for a day outside the list, which then gets the general text and icon.
    int productID = 0;
    if (ctrl && index >= 0 && index < static_cast<int>(ctrl->signDataList.size()))
        productID = ctrl->signDataList[index].productID;
    if (nameText) nameText->text = productID == 7 ? std::string("$0.5") : ui::LanguageCtrl::GetWordByKey(813);
    size_t sprite = productID == 7 ? 0 : productID == 3 ? 1 : 2;
    if (icon && sprite < itemSprList.size()) icon->sprite = itemSprList[sprite];
}

} // namespace quokka::productreward
