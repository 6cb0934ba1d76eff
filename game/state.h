#pragma once

// The game's whole state as one value that the rules take by reference, and what a running game
// holds beside it. Copying a GameState is a snapshot: assigning the copy back restores the game
// exactly, so undo, the solver and the tests each keep their own.

#include <cstdint>
#include <memory>
#include <string>

#include "game/model.h"

namespace platform {
class Input;
struct Image;
}  // namespace platform

namespace game {

class Storage;

struct GameState {
  std::int32_t Level = 0;
  std::int32_t Finished = 0;
  Array<TStart> Starts;
  Array<TLine> Lines;
  std::shared_ptr<TList> DoneLines;  // no list until the first level load
  Array<TEnd> Ends;
  Array<TObstacle> Obstacles;
  EmptyArray<TLaser> Lasers;
  EmptyArray<TPortal> Portals;
  EmptyArray<TSwitch> Switches;
  std::int32_t EndsReached = 0;
  std::int32_t MouseDX = 0;
  std::int32_t MouseDY = 0;
  std::int32_t MouseClicks = 0;
  // Where the pointer stands in window pixels: where the level placed it, plus every motion
  // sampled since. The rules never read it; it is what a snapshot puts the pointer back to and
  // where the solver plans from.
  std::int64_t PointerX = 0;
  std::int64_t PointerY = 0;

  GameState() = default;
  // A deep copy: records and vectors of its own, shared among themselves exactly as the
  // original's are (a continuation starts at the very vector its committed segment ends in).
  GameState(const GameState& other);
  GameState& operator=(const GameState& other);
  // Copies only what the rules change: the lines with their free ends, and the ends. The rest
  // (starts, walls, the places lines and ends stand at) stays shared with `other`, because the
  // rules never write it again. The committed segments are left out. Undo keeps many states this
  // way, each costing only its changing part.
  static GameState Changing(const GameState& other);
  GameState(GameState&&) noexcept = default;
  GameState& operator=(GameState&&) noexcept = default;
  ~GameState() = default;

  enum class Depth { kAll, kChanging };

 private:
  GameState(const GameState& other, Depth depth);
};

// Equal in every member: the records' values, and which records and vectors are shared.
bool operator==(const GameState& a, const GameState& b);

// What a running game has besides its state; a snapshot never copies it.
class GameContext {
 public:
  GameContext();
  ~GameContext();
  GameContext(const GameContext&) = delete;
  GameContext& operator=(const GameContext&) = delete;
  GameContext(GameContext&&) noexcept;
  GameContext& operator=(GameContext&&) noexcept;

  // The input the rules sample and a level load moves. Not owned; nullptr is a mouse left alone.
  platform::Input* InputSource = nullptr;
  // Where levels come from and the level reached goes. Not owned; nullptr is the files in the
  // working directory.
  Storage* StorageSource = nullptr;
  std::shared_ptr<const platform::Image> EndImage;
  // Set to 1 when a level file fails its check; the frame loop ends the program on it.
  std::int32_t BrokenLevel = 0;
  // The level folder a level load found missing, for a front end that shows the reason in a
  // window of its own too; empty while it was there.
  std::string MissingLevels;

  // StorageSource, or the files in the working directory when it is nullptr. Defined with the
  // files (game/file_storage.cpp), so the state itself needs nothing of them.
  Storage& Store();

 private:
  std::unique_ptr<Storage> files_;
};

// A running game: its state and what it runs with.
struct Game {
  GameState State;
  GameContext Context;
};

}  // namespace game
