#pragma once

// What the targets that play a level share: a game whose input is scripted, and an end marker
// small enough to cost nothing to draw.

#include <memory>
#include <utility>

#include "game/files.h"
#include "game/rules.h"
#include "game/state.h"
#include "platform/image.h"
#include "platform/scripted_input.h"

namespace fuzz {

struct PlayedGame {
  explicit PlayedGame(game::Storage* storage = nullptr) {
    input.KeepCalls(false);
    run.Context.InputSource = &input;
    run.Context.StorageSource = storage;
  }
  PlayedGame(const PlayedGame&) = delete;
  PlayedGame& operator=(const PlayedGame&) = delete;

  // Level 1 of the storage, with the marker as the end image: whether it loaded.
  bool LoadFirstLevel(std::shared_ptr<const platform::Image> marker) {
    context.EndImage = std::move(marker);
    state.Level = 1;
    return game::LoadLevel(state, context, 1) == game::kLevelLoaded;
  }
  // One frame of the rules after the step's input.
  void Play(const platform::ScriptStep& step) {
    input.Queue(step);
    game::UpdateGame(state, context);
  }

  platform::ScriptedInput input;
  game::Game run;
  game::GameState& state = run.State;
  game::GameContext& context = run.Context;
};

// A white square of `size` pixels with its handle in the middle.
inline std::shared_ptr<platform::Image> Marker(int size) {
  auto marker = std::make_shared<platform::Image>();
  marker->Width = marker->Height = size;
  marker->HandleX = marker->HandleY = float(size) / 2;
  marker->Pixels.assign(std::size_t(size) * std::size_t(size), 0xFFFFFFFF);
  return marker;
}

}  // namespace fuzz
