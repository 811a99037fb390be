#include <gtest/gtest.h>

#include "board/BallData.h"
#include "board/SaveManager.h"
#include "platform/Base64.h"
#include "platform/NrbfBalls.h"
#include "platform/NrbfWriter.h"

namespace quokka::board {
namespace {

using platform::Base64;
using platform::Nrbf;
using platform::NrbfObject;
using namespace platform::testing;

// The board writes its set straight from its records; the bytes must be the runtime's.
TEST(SaveManager, TheBoardsOwnRecordsGiveTheRuntimesBytes) {
    for (const char* name : {"empty", "one", "churn", "cleared", "big"}) {
        SCOPED_TRACE(name);
        auto expected = ReadFixture(name);
        ASSERT_FALSE(expected.empty());
        SaveManager::BoxDictionary box;
        std::string error;
        ASSERT_TRUE(SaveManager::Decode(Base64::Encode(expected), box, error)) << error;
        EXPECT_EQ(SaveManager::Encode(box), Base64::Encode(expected));
    }
    // An id other than its key is a string of its own, as the generic writer has it.
    SaveManager::BoxDictionary box;
    auto d = std::make_shared<BallData>();
    d->id = "not-the-key";
    d->posY = 2.5f;
    box.TryAdd("key", d);
    BallDict same;
    NrbfObject ball = Ball(0);
    for (int m : {kPosX, kPosZ, kRotX, kRotY, kRotZ})
        ball[static_cast<size_t>(m)] = 0.0f;
    ball[kPosY] = 2.5f;
    ball[kRotW] = 1.0f;
    ball[kId] = std::string("not-the-key");
    ball[kBallType] = int32_t{0};
    same.TryAdd("key", ball);
    EXPECT_EQ(SaveManager::Encode(box), Base64::Encode(Nrbf::WriteDictionary(BallClass(), Snapshot(same))));
}

} // namespace
} // namespace quokka::board
