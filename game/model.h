#pragma once

// The game's vocabulary and its whole state. Records and vectors are shared: two records may hold
// one vector, and a record lives while anything holds it.

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class Input;
struct Image;
}  // namespace platform

namespace game {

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
  void Update(std::int32_t slot);
  static void UpdateAll();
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

struct TInput {
  // Samples MouseDX, MouseDY and MouseClicks from InputSource.
  static void Update();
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

// The global game state, at its program-start values until ResetState or a level load.
extern std::int32_t Level;
extern std::int32_t Finished;
extern Array<TStart> Starts;
extern Array<TLine> Lines;
extern std::shared_ptr<TList> DoneLines;  // no list until the first level load
extern Array<TEnd> Ends;
extern Array<TObstacle> Obstacles;
extern EmptyArray<TLaser> Lasers;
extern EmptyArray<TPortal> Portals;
extern EmptyArray<TSwitch> Switches;
extern std::int32_t EndsReached;
inline constexpr std::int32_t EndRadius = 10;
extern std::int32_t MouseDX;
extern std::int32_t MouseDY;
extern std::int32_t MouseClicks;
extern std::shared_ptr<const platform::Image> EndImage;

// Set to 1 when a level file fails its check; the frame loop ends the program on it.
extern std::int32_t BrokenLevel;

// The polled input that TInput::Update and InstallLevel read. Not owned; nullptr reads as a mouse
// that is left alone.
extern platform::Input* InputSource;

// Puts every global back to its program-start value (EndImage, InputSource and StorageSource
// too).
void ResetState();

}  // namespace game
