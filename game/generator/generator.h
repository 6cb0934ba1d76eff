#pragma once

// Levels made from a seed: the same request gives the same level, byte for byte, on every build,
// and each one is proven by the solver, has its par in the asked band, cannot be done in one
// commit and has no obstacle that could go without changing its par.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/level/level.h"
#include "game/solver/solver.h"

namespace game::generator {

struct Factor {
  int X = 1, Y = 1;
  bool operator==(const Factor&) const = default;
};

// The factors lines after the first draw from when a request names none; the first line follows
// the pointer (1, 1).
std::vector<Factor> DefaultFactors();

struct Request {
  std::uint64_t Seed = 0;
  int Lines = 2;  // 1 to kMostLines
  // Both the par and the fair par fall in [MinPar, MaxPar].
  int MinPar = 3, MaxPar = 5;
  // Every line draws its factors from these; empty: the first line (1, 1), the others from
  // DefaultFactors().
  std::vector<Factor> Factors;
  // When MinDifficulty is 0 or more: the fair difficulty figure (game::solver::Difficulty), in
  // tenths, from MinDifficulty to MaxDifficulty, decided on whole numbers so that it comes out
  // alike on every build. The par band still holds.
  int MinDifficulty = -1, MaxDifficulty = -1;
  // Levels tried from the seed before the request is given up.
  int Attempts = 60;
  // Set from elsewhere (another thread) to end the run early: its solves read it too
  // (SolveOptions::Cancel), so it ends at once, with no level. Read only; none by default.
  const std::atomic<bool>* Stop = nullptr;
};

inline constexpr int kMostLines = 4;
inline constexpr int kMostPar = 12;  // the solver's deepest search (SolveOptions::MaxCommits)

struct Generated {
  bool Ok = false;
  game::level::Level Level;
  int Par = 0, FairPar = 0;
  // The fair difficulty figure in tenths (85 for 8.5), as game::solver::Difficulty gives it,
  // worked out on whole numbers so that it is alike on every build.
  int DifficultyTenths = 0;
  // The fair solution's commits: it plays in the game as it stands.
  std::vector<game::solver::Point> Solution;
  int Attempt = 0;  // the attempt that made it, from 1
  // When not Ok: one line saying what could not be met ("no level with par 40 ... after 60
  // attempts"), or what in the request is wrong.
  std::string Why;
};

// Why a request cannot be asked at all (lines, pars, factors out of range), or "".
std::string CheckRequest(const Request& request);

// The level for the request. Every solve on the way is bounded by counts (kGeneratorBounds),
// never by time, so the answer is the same on every machine.
Generated Generate(const Request& request);

// The bounds of the generator's solves: the shipped levels' grid with less work allowed.
inline constexpr game::solver::SolveOptions kGeneratorBounds{
    .Grid = 20, .MaxStates = 400'000, .MaxSegmentTests = 20'000'000};

// The level's text source: a comment naming the request that made it and its pars, then the
// records.
std::string GeneratedText(const Request& request, const Generated& generated);

// A seed in decimal, 0 to 18446744073709551615; false for anything else.
bool ParseSeed(std::string_view text, std::uint64_t* seed);
// A difficulty in tenths from "8", "8.5" (one decimal at most), 0 to 99.9; false for anything else.
bool ParseTenths(std::string_view text, int* tenths);
// "8.5" from 85.
std::string TenthsText(int tenths);
// "2,-1 -2,0 3,1" or "2,-1;-2,0": pairs of whole numbers from -4 to 4, not both 0. False, with
// the reason in words, for anything else.
bool ParseFactors(std::string_view text, std::vector<Factor>* factors, std::string* problem);

}  // namespace game::generator
