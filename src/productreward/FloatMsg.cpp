/*
 * Builds a shuffled queue of winner announcements and shows them one at a time on two text lines.
 * Start fills contentList with two messages for each name of ProductRewardCtrl and launches
 * PopTimer, which takes messages from the front. PopText puts further messages into the same queue
 * while it runs. Without a ProductRewardCtrl instance Start adds no messages.
 */
#include "productreward/FloatMsg.h"

#include "engine/base/Random.h"
#include "engine/scene/Media.h"
#include "engine/scene/SceneObject.h"
#include "productreward/ProductRewardCtrl.h"
#include "ui/LanguageCtrl.h"

namespace quokka::productreward {

namespace {
constexpr int kCashProduct = 4;
constexpr int kWonWord = 910;

std::string ColorOf(const CProduct* p) {
    return p ? p->colorStr : std::string();
}
std::string NameOf(const CProduct* p) {
    return p ? p->GetName() : std::string();
}

void PlayState(engine::Text* line, const char* state) {
    if (!line) return;
    if (auto* ani = line->GetComponent<engine::Animator>()) {
        ani->Rebind();
        ani->Play(state);
    }
}
} // namespace

void FloatMsg::Start() {
    InitContent();
}

std::string FloatMsg::GetRandomContent() const {
    ProductRewardCtrl* ctrl = ProductRewardCtrl::Instance();
    if (randomProductList.empty() || !ctrl) return {};
    // Repeats in the list act as weights: with the default 18 entries, product 2 comes up 4 times
    // in 18 and product 4 once.
    int p = randomProductList[engine::Random::Range(0, static_cast<int>(randomProductList.size()))];
    const CProduct* product = ctrl->GetProduct(p);
    // The cash prize shows a fixed sum instead of its table name and a count.
    if (p == kCashProduct) return "<color=" + ColorOf(product) + "> $100</color>";
    return "<color=" + ColorOf(product) + ">" + NameOf(product) + "</color>*1";
}

std::string FloatMsg::GetUserContent(int productID, int) {
    ProductRewardCtrl* ctrl = ProductRewardCtrl::Instance();
    if (!ctrl) return {};
    const CProduct* product = ctrl->GetProduct(productID);
    return ctrl->GetUserName() + " " + ui::LanguageCtrl::GetWordByKey(kWonWord) +
           " <color=" + ColorOf(product) + ">" + NameOf(product) + "</color>";
}

void FloatMsg::InitContent() {
    if (ProductRewardCtrl* ctrl = ProductRewardCtrl::Instance()) {
        std::string won = ui::LanguageCtrl::GetWordByKey(kWonWord);
        for (const std::string& n : ctrl->nameList) {
            std::string prefix = n + " " + won + " ";
            contentList.push_back(prefix + GetRandomContent());
            contentList.push_back(prefix + GetRandomContent());
        }
    }
    // Fisher-Yates on the engine's seedable source.
    for (int i = static_cast<int>(contentList.size()) - 1; i > 0; --i)
        std::swap(contentList[i], contentList[engine::Random::Range(0, i + 1)]);
    if (!popTimer.IsRunning()) popTimer = StartTask(PopTimer());
}

void FloatMsg::PopText(const std::string& content) {
    // The front entry is the next one shown, so X added to A, B gives A, X, B.
    if (contentList.empty())
        contentList.push_back(content);
    else
        contentList.insert(contentList.begin() + 1, content);
}

void FloatMsg::ShowOn(engine::Text* shown, engine::Text* hidden, const std::string& content) {
    if (shown) shown->text = content;
    PlayState(shown, "Appear");
    PlayState(hidden, "DisAppear");
}

engine::Task FloatMsg::PopTimer() {
    for (;;) {
        if (contentList.empty()) {
            // The queue is not looked at again after this point, so a message added during the
            // last frame stays in contentList.
            popTimer = {};
            co_await engine::NextFrame();
            co_return;
        }
        // state names the line whose turn it is: 1 writes to headText and fades tailText, 0 the
        // reverse. It starts at 1, so headText goes first.
        if (state == 1) {
            ShowOn(headText, tailText, contentList.front());
            state = 0;
        } else {
            ShowOn(tailText, headText, contentList.front());
            state = 1;
        }
        contentList.pop_front();
        co_await engine::WaitSeconds(kInterval);
    }
}

} // namespace quokka::productreward
