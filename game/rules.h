#pragma once

// The rules by which lines are steered, blocked, committed and finished.

#include <cstddef>
#include <cstdint>

#include "game/model.h"
#include "game/state.h"

namespace game {

// Committed segments a level in play may hold. Each click keeps a segment per unfinished line, so
// without a bound a level of thousands of lines would fill the memory, and make every copy of its
// state slow, after some dozens of clicks. A click that would pass it commits nothing, as a
// blocked click does; a shipped level reaches it only after tens of thousands of clicks.
inline constexpr std::size_t kMostCommitted = 500'000;

// Whether a click now leaves room to commit every unfinished line.
bool CommitFits(const GameState& state);

// One frame of the rules: sample the input, move and test the active segments, apply a click.
void UpdateGame(GameState& state, GameContext& context);

// 1 when a is within r of c (not strict).
std::int32_t InRadius(const TVector& a, const TVector& c, float r);

// 1 when one of the segment's whole-pixel samples, one per unit of x from its left end, lies
// strictly inside the rectangle at p with size s.
std::int32_t LineHitsRect(const TVector& a, const TVector& b, const TVector& p, const TVector& s);

}  // namespace game
