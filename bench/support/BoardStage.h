#pragma once
#include <filesystem>

namespace quokka::bench {

// The game scene alone over small hand-made progress tables (two hole ratios, one cash
// row, an even slot table) and an empty store in dir: what the board benchmarks and the
// board-shares tool measure, free of the packaged tables and of start-up.
void StartBoardStage(const std::filesystem::path& dir, unsigned seed);
// Ends the stage and removes the directory the last one was given.
void EndBoardStage();
// Drops balls (steps granted as needed) until n are on the board.
void FillBoard(int n);

} // namespace quokka::bench
