#pragma once

// The game state as bytes and back, for handing a snapshot to another program (the page's worker
// plans a hint on it): every member, the vectors' exact bits, and which records and vectors are
// shared, so the state read back equals the one written.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/state.h"

namespace game {

std::vector<std::uint8_t> StateBytes(const GameState& state);
// False, with one line naming what is wrong and the state left as it was, when the bytes are no
// state written by StateBytes. Reads at most the bytes given; every count is held to them.
bool StateFromBytes(std::span<const std::uint8_t> bytes, GameState& state, std::string* problem);

}  // namespace game
