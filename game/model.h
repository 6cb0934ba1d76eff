#pragma once

// The game's vocabulary: vectors and records, shared by reference (two records may hold one
// vector, and a record lives while anything holds it). The state they make up is game/state.h.

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class Input;
struct Image;
}  // namespace platform

namespace game {

struct GameState;
class GameContext;

struct TVector {
  float X = 0;
  float Y = 0;
};
using VecRef = std::shared_ptr<TVector>;

struct TStart {
  VecRef Position;
  VecRef MSFactor;
};

struct TEnd {
  VecRef Position;
  std::int32_t fin = 0;
};

struct TObstacle {
  VecRef Position;
  VecRef Size;
};

struct TLine {
  VecRef Position;
  VecRef EndPosition;
  std::int32_t err = 0;
  void Update(GameState& state, std::int32_t slot);
  static void UpdateAll(GameState& state, GameContext& context);
};

// Declared by the level format but never created, read, tested or drawn.
struct TLaser {
  VecRef Position;
  VecRef EndPosition;
  double Angle = 0;
};
struct TPortal {
  VecRef Position;
  VecRef TargetPosition;
};
struct TSwitch {
  VecRef Position;
};

// The records' behaviour lives with what it reads and writes: TLine's with the rules
// (game/rules.cpp), TInput's with the state (game/state.cpp).
struct TInput {
  // Samples MouseDX, MouseDY and MouseClicks from the input; nullptr reads as a mouse left alone.
  static void Update(GameState& state, platform::Input* input);
};

// Fixed-length array; an empty slot holds nullptr.
template <class T>
using Array = std::vector<std::shared_ptr<T>>;

// The inert kinds' slots are always empty, so only the length is kept: a count of two billion
// costs nothing.
template <class T>
struct EmptyArray {
  std::int64_t Length = 0;
};

using TList = std::vector<std::shared_ptr<TLine>>;

VecRef Vec(std::int32_t x, std::int32_t y);
VecRef CopyVec(const TVector& v);
std::shared_ptr<TStart> CreateStart(VecRef position, VecRef factor);
std::shared_ptr<TEnd> CreateEnd(VecRef position);
std::shared_ptr<TObstacle> CreateObstacle(VecRef position, VecRef size);
std::shared_ptr<TLine> CreateLine(VecRef position, VecRef end_position);

inline constexpr std::int32_t EndRadius = 10;

}  // namespace game
