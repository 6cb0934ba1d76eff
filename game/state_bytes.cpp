// The game state's bytes: a walk of its records in a fixed order, each record or vector written
// at its first sight and named by its number at every later one.

#include "game/state_bytes.h"

#include <bit>
#include <memory>
#include <unordered_map>
#include <utility>

namespace game {

namespace {

constexpr std::uint32_t kMagic = 0x54534B53;  // "SKST"
constexpr std::uint32_t kVersion = 1;
// A holder's tag: no record, a record that follows, or kSeen + the number of one seen before.
constexpr std::uint32_t kNone = 0, kNew = 1, kSeen = 2;

// Not written to the bytes; the reader tags each record it makes so a back reference must name a
// record of the same type.
enum class Kind : std::uint8_t { kVector, kStart, kEnd, kObstacle, kLine, kList };
template <class T>
constexpr Kind KindOf();
template <>
constexpr Kind KindOf<TVector>() {
  return Kind::kVector;
}
template <>
constexpr Kind KindOf<TStart>() {
  return Kind::kStart;
}
template <>
constexpr Kind KindOf<TEnd>() {
  return Kind::kEnd;
}
template <>
constexpr Kind KindOf<TObstacle>() {
  return Kind::kObstacle;
}
template <>
constexpr Kind KindOf<TLine>() {
  return Kind::kLine;
}
template <>
constexpr Kind KindOf<TList>() {
  return Kind::kList;
}

class Writer {
 public:
  void U32(std::uint32_t v) {
    // Low byte first.
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void I64(std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    // The low word first, then the high word.
    U32(static_cast<std::uint32_t>(u));
    U32(static_cast<std::uint32_t>(u >> 32));
  }

  template <class T>
  void Ref(const std::shared_ptr<T>& p) {
    if (!p) return U32(kNone);
    // One count over every type, taken before Body writes the parts, as the reader numbers them.
    const auto [it, fresh] = seen_.try_emplace(p.get(), static_cast<std::uint32_t>(seen_.size()));
    // The third record seen, number 2, is written again as tag 4 with no body.
    if (!fresh) return U32(kSeen + it->second);
    U32(kNew);
    Body(*p);
  }
  template <class T>
  void All(const Array<T>& records) {
    // The count, then a tag and maybe a body for each holder.
    U32(static_cast<std::uint32_t>(records.size()));
    for (const auto& r : records) Ref(r);
  }

  std::vector<std::uint8_t> Take() { return std::move(out_); }

 private:
  void Body(const TVector& v) {
    U32(std::bit_cast<std::uint32_t>(v.X));
    U32(std::bit_cast<std::uint32_t>(v.Y));
  }
  void Body(const TStart& s) {
    Ref(s.Position);
    Ref(s.MSFactor);
  }
  void Body(const TEnd& e) {
    Ref(e.Position);
    I32(e.fin);
  }
  void Body(const TObstacle& o) {
    Ref(o.Position);
    Ref(o.Size);
  }
  void Body(const TLine& l) {
    Ref(l.Position);
    Ref(l.EndPosition);
    I32(l.err);
  }
  // A list is written as an array of lines.
  void Body(const TList& list) { All(list); }

  std::vector<std::uint8_t> out_;
  std::unordered_map<const void*, std::uint32_t> seen_;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool Failed() const { return !problem_.empty(); }
  const std::string& Problem() const { return problem_; }
  bool AtEnd() const { return at_ == bytes_.size(); }
  void Fail(const std::string& what) {
    // Only the first failure is kept, with the offset where it happened.
    if (problem_.empty()) problem_ = what + " at byte " + std::to_string(at_);
  }

  std::uint32_t U32() {
    // Once failed every read returns 0, so the walk runs to its end without reading further; at_
    // never passes the size, so the subtraction cannot wrap.
    if (Failed() || bytes_.size() - at_ < 4) {
      Fail("ends early");
      return 0;
    }
    std::uint32_t v = 0;
    // Rebuilds the value low byte first, as Writer::U32 wrote it.
    for (int i = 3; i >= 0; --i) v = v << 8 | bytes_[at_ + std::size_t(i)];
    at_ += 4;
    return v;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::int64_t I64() {
    const std::uint64_t lo = U32(), hi = U32();
    return static_cast<std::int64_t>(hi << 32 | lo);
  }

  template <class T>
  std::shared_ptr<T> Ref() {
    const std::uint32_t tag = U32();
    // After a failure nothing is made.
    if (Failed() || tag == kNone) return nullptr;
    if (tag >= kSeen) {
      const std::uint32_t n = tag - kSeen;
      // Otherwise the cast would hand back a record of another type.
      if (n >= seen_.size() || seen_[n].first != KindOf<T>()) {
        Fail("names a record it has not given");
        return nullptr;
      }
      return std::static_pointer_cast<T>(seen_[n].second);
    }
    auto p = std::make_shared<T>();
    // Numbered at first sight, before its parts, as the writer numbers it.
    seen_.emplace_back(KindOf<T>(), p);
    Body(*p);
    return p;
  }
  template <class T>
  Array<T> All() {
    const std::uint32_t n = U32();
    // Every holder takes at least its four-byte tag.
    if (n > (bytes_.size() - at_) / 4) {
      Fail("counts more records than it holds");
      return {};
    }
    Array<T> records;
    records.reserve(n);
    // Stops at the first failure; the array is then short.
    for (std::uint32_t i = 0; i < n && !Failed(); ++i) records.push_back(Ref<T>());
    return records;
  }

 private:
  void Body(TVector& v) {
    v.X = std::bit_cast<float>(U32());
    v.Y = std::bit_cast<float>(U32());
  }
  void Body(TStart& s) {
    s.Position = Ref<TVector>();
    s.MSFactor = Ref<TVector>();
  }
  void Body(TEnd& e) {
    e.Position = Ref<TVector>();
    e.fin = I32();
  }
  void Body(TObstacle& o) {
    o.Position = Ref<TVector>();
    o.Size = Ref<TVector>();
  }
  void Body(TLine& l) {
    l.Position = Ref<TVector>();
    l.EndPosition = Ref<TVector>();
    l.err = I32();
  }
  void Body(TList& list) { list = All<TLine>(); }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  std::string problem_;
  std::vector<std::pair<Kind, std::shared_ptr<void>>> seen_;
};

// The records the rules read without a test for none: a record without them is no state.
bool Whole(const GameState& s) {
  for (const auto& r : s.Starts) {
    // A null holder is allowed, but a start without a position is not.
    if (r && !r->Position) return false;
  }
  for (const auto& r : s.Lines) {
    if (r && (!r->Position || !r->EndPosition)) return false;
  }
  if (s.DoneLines) {
    for (const auto& r : *s.DoneLines) {
      // Unlike the arrays, the list may hold no null line.
      if (!r || !r->Position || !r->EndPosition) return false;
    }
  }
  for (const auto& r : s.Ends) {
    if (r && !r->Position) return false;
  }
  for (const auto& r : s.Obstacles) {
    if (r && (!r->Position || !r->Size)) return false;
  }
  // Starts and lines must come in equal numbers.
  return s.Lines.size() == s.Starts.size();
}

}  // namespace

// The order written here is the format; StateFromBytes reads the same fields in the same order.
std::vector<std::uint8_t> StateBytes(const GameState& state) {
  Writer w;
  w.U32(kMagic);
  w.U32(kVersion);
  for (const std::int32_t v : {state.Level, state.Finished, state.EndsReached, state.MouseDX,
                               state.MouseDY, state.MouseClicks}) {
    w.I32(v);
  }
  for (const std::int64_t v : {state.PointerX, state.PointerY, state.Lasers.Length,
                               state.Portals.Length, state.Switches.Length}) {
    w.I64(v);
  }
  w.All(state.Starts);
  w.All(state.Lines);
  w.Ref(state.DoneLines);
  w.All(state.Ends);
  w.All(state.Obstacles);
  return w.Take();
}

// Reads into a state of its own and assigns to `state` only on success, so a failure leaves it
// unchanged; `problem` is written only on failure, and only when given.
bool StateFromBytes(std::span<const std::uint8_t> bytes, GameState& state, std::string* problem) {
  Reader r(bytes);
  GameState s;
  // Reading goes on after a bad header; later reads return 0 and the first message stays.
  if (r.U32() != kMagic) r.Fail("is no game state");
  if (r.U32() != kVersion) r.Fail("is of a version this game does not read");
  s.Level = r.I32();
  s.Finished = r.I32();
  s.EndsReached = r.I32();
  s.MouseDX = r.I32();
  s.MouseDY = r.I32();
  s.MouseClicks = r.I32();
  s.PointerX = r.I64();
  s.PointerY = r.I64();
  s.Lasers.Length = r.I64();
  s.Portals.Length = r.I64();
  s.Switches.Length = r.I64();
  s.Starts = r.All<TStart>();
  s.Lines = r.All<TLine>();
  s.DoneLines = r.Ref<TList>();
  s.Ends = r.All<TEnd>();
  s.Obstacles = r.All<TObstacle>();
  // Bytes left after the last record make the whole read fail.
  if (!r.Failed() && !r.AtEnd()) r.Fail("goes on past its end");
  // Checked only after a complete read, on the records it gave.
  if (!r.Failed() && !Whole(s)) r.Fail("has records the rules cannot read");
  if (r.Failed()) {
    if (problem) *problem = "the game state " + r.Problem();
    return false;
  }
  state = std::move(s);
  return true;
}

}  // namespace game
