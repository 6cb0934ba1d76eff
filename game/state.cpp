// The game state's snapshot copy, its comparison, and the input sampled into it.

#include "game/state.h"

#include <bit>
#include <unordered_map>

#include "game/storage.h"
#include "platform/input.h"

namespace game {

namespace {

// Copies every record and vector once, so that what two holders shared in the original they
// share in the copy too.
class Copier {
 public:
  // kChanging shares the places lines and ends stand at instead of copying them.
  explicit Copier(GameState::Depth depth) : depth_(depth) {}
  // Hands back the one copy made for this original, so a vector reached through two holders
  // becomes one vector shared by both copies; a null holder stays null.
  template <class T>
  std::shared_ptr<T> Copy(const std::shared_ptr<T>& from) {
    if (!from) return nullptr;
    // The map entry is created first and filled before Relink, because Relink's own Copy calls may
    // rehash the map and invalidate `it`, and so a record met again through its parts finds this
    // copy.
    auto [it, fresh] = copies_.try_emplace(from.get());
    // Seen before: the map keeps copies type-erased, so the cast gives back the T made at first
    // sight.
    if (!fresh) return std::static_pointer_cast<T>(it->second);
    // The member-wise copy still holds the original's parts until Relink replaces them.
    auto copy = std::make_shared<T>(*from);
    it->second = copy;
    Relink(*copy);
    return copy;
  }
  template <class T>
  Array<T> CopyAll(const Array<T>& from) {
    // Keeps the order and the null holders, one entry for each original entry.
    Array<T> copy;
    copy.reserve(from.size());
    for (const auto& record : from) copy.push_back(Copy(record));
    return copy;
  }

 private:
  // The member-wise copy still points at the original's vectors.
  void Relink(TVector&) {}
  void Relink(TStart& s) {
    s.Position = Copy(s.Position);
    s.MSFactor = Copy(s.MSFactor);
  }
  // An end's place is copied only at kAll; at kChanging the copy stands at the original's vector.
  void Relink(TEnd& e) { e.Position = Place(e.Position); }
  void Relink(TObstacle& o) {
    o.Position = Copy(o.Position);
    o.Size = Copy(o.Size);
  }
  void Relink(TLine& l) {
    // The place goes through Place, but the end position is always copied, so moving a free end in
    // the copy never moves the original's.
    l.Position = Place(l.Position);
    l.EndPosition = Copy(l.EndPosition);
  }
  void Relink(TList& list) {
    // Lines in a list go through the same map, so a line that is also held in Lines is one copy in
    // both.
    for (auto& line : list) line = Copy(line);
  }

  // kAll copies the vector; kChanging returns the original holder itself.
  VecRef Place(const VecRef& v) { return depth_ == GameState::Depth::kAll ? Copy(v) : v; }

  GameState::Depth depth_;
  // Keyed by the original's address; one map serves every array copied by this copier.
  std::unordered_map<const void*, std::shared_ptr<void>> copies_;
};

// Walks two states side by side: records and vectors must match in value, and each must be the
// first sight of both or the same earlier sight of both.
class Comparer {
 public:
  template <class T>
  bool Same(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
    // Null matches only null.
    if (!a || !b) return !a && !b;
    // Each side numbers its records in order of first sight; if a shares one vector between two
    // lines and b has two vectors, the second visit is not fresh in a but fresh in b, and the
    // states differ.
    const auto [ia, fresh_a] = seen_a_.try_emplace(a.get(), seen_a_.size());
    const auto [ib, fresh_b] = seen_b_.try_emplace(b.get(), seen_b_.size());
    if (fresh_a != fresh_b || ia->second != ib->second) return false;
    // A repeat with matching numbers was already compared at first sight, so only first sights
    // compare values.
    return !fresh_a || Values(*a, *b);
  }
  template <class T>
  bool SameAll(const Array<T>& a, const Array<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!Same(a[i], b[i])) return false;
    }
    return true;
  }

 private:
  // Bit for bit, so that a NaN equals itself and 0 differs from -0.
  static bool Values(const TVector& a, const TVector& b) {
    return std::bit_cast<std::uint32_t>(a.X) == std::bit_cast<std::uint32_t>(b.X) &&
           std::bit_cast<std::uint32_t>(a.Y) == std::bit_cast<std::uint32_t>(b.Y);
  }
  bool Values(const TStart& a, const TStart& b) {
    return Same(a.Position, b.Position) && Same(a.MSFactor, b.MSFactor);
  }
  bool Values(const TEnd& a, const TEnd& b) {
    return a.fin == b.fin && Same(a.Position, b.Position);
  }
  bool Values(const TObstacle& a, const TObstacle& b) {
    return Same(a.Position, b.Position) && Same(a.Size, b.Size);
  }
  bool Values(const TLine& a, const TLine& b) {
    return a.err == b.err && Same(a.Position, b.Position) && Same(a.EndPosition, b.EndPosition);
  }
  bool Values(const TList& a, const TList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!Same(a[i], b[i])) return false;
    }
    return true;
  }

  std::unordered_map<const void*, std::size_t> seen_a_, seen_b_;
};

}  // namespace

GameState::GameState(const GameState& other) : GameState(other, Depth::kAll) {}

GameState GameState::Changing(const GameState& other) {
  return GameState(other, Depth::kChanging);
}

// Scalars and the empty arrays, which hold only a length, are copied as they are.
GameState::GameState(const GameState& other, Depth depth)
    : Level(other.Level),
      Finished(other.Finished),
      Lasers(other.Lasers),
      Portals(other.Portals),
      Switches(other.Switches),
      EndsReached(other.EndsReached),
      MouseDX(other.MouseDX),
      MouseDY(other.MouseDY),
      MouseClicks(other.MouseClicks),
      PointerX(other.PointerX),
      PointerY(other.PointerY) {
  Copier copier(depth);
  // Starts and Obstacles get new vectors of holders pointing at the same records; DoneLines stays
  // null.
  if (depth == Depth::kChanging) {
    Starts = other.Starts;
    Lines = copier.CopyAll(other.Lines);
    Ends = copier.CopyAll(other.Ends);
    Obstacles = other.Obstacles;
    return;
  }
  // One copier over every array, so a vector held by records in different arrays is copied once
  // and stays shared.
  Starts = copier.CopyAll(other.Starts);
  Lines = copier.CopyAll(other.Lines);
  DoneLines = copier.Copy(other.DoneLines);
  Ends = copier.CopyAll(other.Ends);
  Obstacles = copier.CopyAll(other.Obstacles);
}

GameState& GameState::operator=(const GameState& other) {
  // Builds the deep copy first, then moves it in.
  if (this != &other) *this = GameState(other);
  return *this;
}

bool operator==(const GameState& a, const GameState& b) {
  // The cheap scalar checks come first; the empty arrays compare only by Length.
  if (a.Level != b.Level || a.Finished != b.Finished || a.EndsReached != b.EndsReached ||
      a.MouseDX != b.MouseDX || a.MouseDY != b.MouseDY || a.MouseClicks != b.MouseClicks ||
      a.PointerX != b.PointerX || a.PointerY != b.PointerY || a.Lasers.Length != b.Lasers.Length ||
      a.Portals.Length != b.Portals.Length || a.Switches.Length != b.Switches.Length) {
    return false;
  }
  // One Comparer walks both states in the same order, so sharing across arrays is compared too.
  Comparer c;
  return c.SameAll(a.Starts, b.Starts) && c.SameAll(a.Lines, b.Lines) &&
         c.Same(a.DoneLines, b.DoneLines) && c.SameAll(a.Ends, b.Ends) &&
         c.SameAll(a.Obstacles, b.Obstacles);
}

GameContext::GameContext() = default;
GameContext::~GameContext() = default;
GameContext::GameContext(GameContext&&) noexcept = default;
GameContext& GameContext::operator=(GameContext&&) noexcept = default;

void TInput::Update(GameState& state, platform::Input* input) {
  if (!input) {
    // Without input the pointer stays where it is and no motion or click is seen.
    state.MouseDX = state.MouseDY = state.MouseClicks = 0;
    return;
  }
  state.MouseDX = input->MotionX();
  state.MouseDY = input->MotionY();
  state.MouseClicks = input->LeftPresses();
  // The pointer is the running sum of motion, kept in 64 bits.
  state.PointerX += state.MouseDX;
  state.PointerY += state.MouseDY;
}

}  // namespace game
