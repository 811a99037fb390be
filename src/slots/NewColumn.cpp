/*
 * Rolls a reused strip of cards instead of creating new ones during a spin. ResetGame lays the
 * cards out at their base positions, Roll lowers cardRoot along the curve, and Wrap lifts cards
 * that have dropped out below. ResetGame must run before each Spin, since the roll's distance is
 * counted from the base positions.
 */
#include "slots/NewColumn.h"

#include "engine/scene/Engine.h"
#include "engine/scene/Time.h"
#include "foundation/Log.h"
#include "slots/NewSlotMachine.h"

namespace quokka::slots {

using namespace engine;
using foundation::Log;

void NewColumn::Start() {
    if (cardImage) cardImage->gameObject()->SetActive(false);
    ResetGame();
}

void NewColumn::ResetGame() {
    if (!cardImage || !cardRoot) {
        Log::E("NewColumn", id, "has no card template or card root");
        return;
    }
    if (cardImageList.empty()) {
        // The pictures follow the language at the time the strip is built.
        NewSlotMachine* machine = NewSlotMachine::instance;
        for (int pass = 0; pass < kCardCount / kCardKinds; ++pass) {
            for (int index = 0; index < kCardKinds; ++index) {
                Image* card = Engine::Instantiate(cardImage.get(), cardRoot.get());
                card->sprite = machine ? machine->GetSprite(index) : std::string();
                card->gameObject()->SetActive(true);
                cardImageList.emplace_back(card);
            }
        }
    }
    for (size_t i = 0; i < cardImageList.size(); ++i) {
        Image* card = cardImageList[i].get();
        if (!card) continue;
        Vec3 at{0, startX + spaceWidth * static_cast<float>(i), 0};
        card->transform().SetLocalPosition(at);
        Log::V("NewColumn", id, "card", i, at.y);
    }
}

// Whole rounds of six cards plus the steps to the result. For id 2, circleCount 4, result 3 and
// spacing 150, this is 450 + 150 * 5 * 6 = 4950.
float NewColumn::GetResultDistace(int resultID) const {
    return spaceWidth * static_cast<float>(resultID) +
           spaceWidth * static_cast<float>(circleCount + id - 1) * kCardKinds;
}

void NewColumn::Spin() {
    StartTask(Roll());
}

void NewColumn::Wrap() {
    // Cards are placed relative to cardRoot, so its offset is added to find where they appear.
    float rootY = cardRoot->transform().localPosition().y;
    for (auto& ref : cardImageList) {
        Image* card = ref.get();
        if (!card) continue;
        Vec3 p = card->transform().localPosition();
        if (p.y + rootY < kWrapBelow) {
            // Lifting by a full strip, 18 * 150 = 2700, keeps the order of pictures. In a roll of
            // 4950, card 15 goes from 2250 to 4950 and ends at height 0, showing picture 15 % 6 =
            // 3.
            p.y += spaceWidth * kCardCount;
            card->transform().SetLocalPosition(p);
        }
    }
}

Task NewColumn::Roll() {
    if (!cardRoot) co_return;
    const float distance = GetResultDistace(resultIconIndex);
    const float duration = RollSeconds();
    float elapsed = 0;
    while (elapsed < duration) {
        float covered = rollCurves.Evaluate(elapsed / duration);
        cardRoot->transform().SetLocalPosition({0, -distance * covered, 0});
        Wrap();
        co_await NextFrame();
        // The root can be destroyed while the task waits for the next frame.
        if (!cardRoot) co_return;
        if (elapsed == 0) Log::V("NewColumn", id, "deltaTime", Time::DeltaTime());
        elapsed += Time::DeltaTime();
    }
    // Exact stop, whatever the frame times were. Cards the last jump passed over
    // below the strip come back to the top like every other step.
    cardRoot->transform().SetLocalPosition({0, -distance, 0});
    Wrap();
    // With equal gameTime, column 2 rolls longest, 4.3 seconds by default against 3.7 and 4.0, so
    // its end stands for the whole machine.
    if (id == 2 && NewSlotMachine::instance) NewSlotMachine::instance->CheckResult();
}

} // namespace quokka::slots
