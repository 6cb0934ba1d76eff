// The records' creation functions.

#include "game/model.h"

namespace game {

// Whole numbers become floats, so Vec(3, -4) holds 3.0 and -4.0; values beyond 2^24 in magnitude
// round to a nearby float.
VecRef Vec(std::int32_t x, std::int32_t y) {
  auto v = std::make_shared<TVector>();
  v->X = static_cast<float>(x);
  v->Y = static_cast<float>(y);
  return v;
}

// Gives a new vector with v's values, so later changes to either leave the other alone.
VecRef CopyVec(const TVector& v) {
  return std::make_shared<TVector>(v);
}

// The references are moved in, so the record shares the caller's vectors rather than copies of
// them.
std::shared_ptr<TStart> CreateStart(VecRef position, VecRef factor) {
  auto s = std::make_shared<TStart>();
  s->Position = std::move(position);
  s->MSFactor = std::move(factor);
  return s;
}

// fin starts at 0.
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

// err starts at 0.
std::shared_ptr<TLine> CreateLine(VecRef position, VecRef end_position) {
  auto l = std::make_shared<TLine>();
  l->Position = std::move(position);
  l->EndPosition = std::move(end_position);
  return l;
}

}  // namespace game
