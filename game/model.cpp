#include "game/model.h"

#include "game/files.h"
#include "game/storage.h"
#include "platform/input.h"

namespace game {

std::int32_t Level = 0;
std::int32_t Finished = 0;
Array<TStart> Starts;
Array<TLine> Lines;
std::shared_ptr<TList> DoneLines;
Array<TEnd> Ends;
Array<TObstacle> Obstacles;
EmptyArray<TLaser> Lasers;
EmptyArray<TPortal> Portals;
EmptyArray<TSwitch> Switches;
std::int32_t EndsReached = 0;
std::int32_t MouseDX = 0;
std::int32_t MouseDY = 0;
std::int32_t MouseClicks = 0;
std::shared_ptr<const platform::Image> EndImage;
std::int32_t BrokenLevel = 0;
platform::Input* InputSource = nullptr;

VecRef Vec(std::int32_t x, std::int32_t y) {
  auto v = std::make_shared<TVector>();
  v->X = static_cast<float>(x);
  v->Y = static_cast<float>(y);
  return v;
}

VecRef CopyVec(const TVector& v) {
  return std::make_shared<TVector>(v);
}

std::shared_ptr<TStart> CreateStart(VecRef position, VecRef factor) {
  auto s = std::make_shared<TStart>();
  s->Position = std::move(position);
  s->MSFactor = std::move(factor);
  return s;
}

std::shared_ptr<TEnd> CreateEnd(VecRef position) {
  auto e = std::make_shared<TEnd>();
  e->Position = std::move(position);
  return e;
}

std::shared_ptr<TObstacle> CreateObstacle(VecRef position, VecRef size) {
  auto o = std::make_shared<TObstacle>();
  o->Position = std::move(position);
  o->Size = std::move(size);
  return o;
}

std::shared_ptr<TLine> CreateLine(VecRef position, VecRef end_position) {
  auto l = std::make_shared<TLine>();
  l->Position = std::move(position);
  l->EndPosition = std::move(end_position);
  return l;
}

void TInput::Update() {
  // Without an input source (a headless caller) the sample is that of a mouse left alone.
  if (!InputSource) {
    MouseDX = MouseDY = MouseClicks = 0;
    return;
  }
  MouseDX = InputSource->MotionX();
  MouseDY = InputSource->MotionY();
  MouseClicks = InputSource->LeftPresses();
}

void ResetState() {
  Level = 0;
  Finished = 0;
  Starts.clear();
  Lines.clear();
  DoneLines.reset();
  Ends.clear();
  Obstacles.clear();
  Lasers = {};
  Portals = {};
  Switches = {};
  EndsReached = 0;
  MouseDX = MouseDY = MouseClicks = 0;
  EndImage.reset();
  BrokenLevel = 0;
  InputSource = nullptr;
  StorageSource = nullptr;
  ResetDefaultStorage();
}

}  // namespace game
