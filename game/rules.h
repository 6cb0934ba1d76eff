#pragma once

// The rules by which lines are steered, blocked, committed and finished.

#include <cstdint>

#include "game/model.h"
#include "game/state.h"

namespace game {

// One frame of the rules: sample the input, move and test the active segments, apply a click.
void UpdateGame(GameState& state, GameContext& context);

// 1 when a is within r of c (not strict).
std::int32_t InRadius(const TVector& a, const TVector& c, float r);

// 1 when one of the segment's whole-pixel samples, one per unit of x from its left end, lies
// strictly inside the rectangle at p with size s.
std::int32_t LineHitsRect(const TVector& a, const TVector& b, const TVector& p, const TVector& s);

}  // namespace game
