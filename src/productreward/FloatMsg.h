#pragma once
#include <deque>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Task.h"
#include "engine/scene/UI.h"

namespace quokka::productreward {

// The ticker of the lucky-spin screen: two lines take turns announcing winners,
// one message every three seconds, until the queue runs dry.
class FloatMsg : public engine::Component {
public:
    static constexpr float kInterval = 3;

    engine::Ref<engine::Text> headText, tailText;
    std::vector<int> randomProductList{2, 2, 2, 2, 3, 3, 3, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8, 8};
    std::deque<std::string> contentList;
    engine::TaskHandle popTimer;
    int state = 1;

    // Queues the message directly behind the next one; does not restart an ended ticker.
    void PopText(const std::string& content);
    // The announcement of the player's own win.
    static std::string GetUserContent(int productID, int moneyID);
    // A random prize in colour, as the other players' messages show it.
    std::string GetRandomContent() const;

protected:
    void Start() override;

private:
    void InitContent();
    engine::Task PopTimer();
    void ShowOn(engine::Text* shown, engine::Text* hidden, const std::string& content);
};

} // namespace quokka::productreward
