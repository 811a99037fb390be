#pragma once

namespace quokka::scenes {

// Registers the lucky-spin scene "ProductReward".
void RegisterProductRewardScene();
// Builds the lucky-spin screen into the current scene (what loading "ProductReward" runs).
void BuildProductRewardScene();

} // namespace quokka::scenes
