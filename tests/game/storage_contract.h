#pragma once

// What every game::Storage promises the game, as one suite each storage runs. A storage joins
// with a kind: a class that makes a fresh storage over a medium of its own and knows that medium.
//
//   struct Kind {
//     game::Storage& Get();
//     // Puts level n's bytes where the storage reads levels from.
//     void PutLevel(std::int32_t n, const std::string& bytes);
//     // Each way the medium can hold a level reached that is no level number: a name, and what
//     // damages it. None where the medium cannot be damaged.
//     std::vector<std::pair<std::string, std::function<void()>>> Damages();
//     // Makes the medium refuse saves, or take them again; false where it cannot refuse.
//     bool RefuseSaves(bool refuse);
//     // Optional, true where the storage outlives a run and gives what was refused from memory.
//     static constexpr bool kRefusedKeptInMemory;
//     static constexpr const char* kName;  // how the test names call it
//   };
//
// and joins in namespace storage_contract with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, StorageContract, testing::Types<Kind>, KindName);

#include <gtest/gtest.h>
#ifdef _WIN32
#include <io.h>
#define pipe(ends) _pipe(ends, 4096, 0x8000)
#else
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "game/storage.h"

namespace storage_contract {

// Little-endian values, written out here rather than with the code under test.
inline std::string Bytes(std::initializer_list<std::int32_t> values) {
  std::string out;
  for (const std::int32_t v : values) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(u >> shift));
  }
  return out;
}

struct KindName {
  template <typename Kind>
  static std::string GetName(int) {
    return Kind::kName;
  }
};

template <typename Kind>
class StorageContract : public testing::Test {
 protected:
  // What the storage says while body runs. Through a pipe, not a file, which a medium refusing
  // saves (a full disk) would refuse too.
  template <typename Body>
  std::string Said(Body body) {
    std::fflush(stderr);
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    const int saved = dup(2);
    dup2(ends[1], 2);
    close(ends[1]);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string said;
    char buffer[256];
    for (long n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    close(ends[0]);
    return said;
  }

  Kind kind;
};

TYPED_TEST_SUITE_P(StorageContract);

TYPED_TEST_P(StorageContract, GivesEachLevelAsFarAsItsCountsReach) {
  const std::string example = Bytes({1, 1, 0, 0, 0, 0, 100, 100, 1, 1, 200, 200});
  const std::string tail(1000, 't');
  const struct {
    std::int32_t n;
    std::optional<std::string> stored;  // nullopt: no such level
    // How much of it must be given at least: as far as its counts reach, or its counts alone
    // where it is shorter than they need (its size then tells).
    std::size_t reach;
  } rows[] = {
      {1, example, 48},
      {0, Bytes({0, 0, 0, 0, 0, 0}), 24},
      {-7, example + tail, 48},  // what lies after the last record may be left off
      {12, Bytes({2, 0, 0, 0, 0, 0, 5, 5, 1, 1}), 24},  // 56 bytes needed, 40 there
      {2, std::nullopt, 0},
  };
  for (const auto& row : rows) {
    if (row.stored) this->kind.PutLevel(row.n, *row.stored);
  }
  for (const auto& row : rows) {
    SCOPED_TRACE("level " + std::to_string(row.n));
    const std::optional<game::LevelBytes> level = this->kind.Get().ReadLevel(row.n);
    if (!row.stored) {
      EXPECT_FALSE(level.has_value());
      continue;
    }
    ASSERT_TRUE(level.has_value());
    EXPECT_EQ(level->Size, static_cast<std::int64_t>(row.stored->size()));
    EXPECT_GE(level->Bytes.size(), row.reach);
    EXPECT_EQ(level->Bytes, row.stored->substr(0, level->Bytes.size())) << "its own first bytes";
  }
}

TYPED_TEST_P(StorageContract, KeepsTheLevelReachedAndStartsAtOneWithNothingStored) {
  game::Storage& storage = this->kind.Get();
  EXPECT_EQ(this->Said([&] { EXPECT_EQ(storage.LoadProgress(), 1); }), "")
      << "nothing stored yet is no fault";
  for (const std::int32_t level : {2, 1, 0, -7, 16, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(level);
    EXPECT_EQ(this->Said([&] { storage.SaveProgress(level); }), "");
    EXPECT_EQ(storage.LoadProgress(), level);
    EXPECT_EQ(storage.LoadProgress(), level) << "reading changes nothing";
  }
}

TYPED_TEST_P(StorageContract, DamagedProgressGivesLevelOneWithAWarningAndStaysUntilASave) {
  const auto damages = this->kind.Damages();
  if (damages.empty()) GTEST_SKIP() << "this storage's medium cannot be damaged";
  for (const auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    this->kind.Get().SaveProgress(5);
    damage();
    const std::string said = this->Said([&] { EXPECT_EQ(this->kind.Get().LoadProgress(), 1); });
    EXPECT_NE(said.find("starting at level 1"), std::string::npos) << said;
    // The damage stays for the player to see until the game stores a level.
    EXPECT_EQ(this->kind.Get().LoadProgress(), 1);
    this->kind.Get().SaveProgress(6);
    EXPECT_EQ(this->kind.Get().LoadProgress(), 6);
  }
}

TYPED_TEST_P(StorageContract, RefusedSaveIsWarnedOnceAndKeepsWhatWasStored) {
  game::Storage& storage = this->kind.Get();
  storage.SaveProgress(3);
  if (!this->kind.RefuseSaves(true)) GTEST_SKIP() << "this storage's medium cannot refuse";
  const std::string said = this->Said([&] {
    storage.SaveProgress(4);
    storage.SaveProgress(4);
  });
  this->kind.RefuseSaves(false);
  EXPECT_NE(said.find("level 4 is not stored"), std::string::npos) << said;
  EXPECT_EQ(said.find("level 4 is not stored"), said.rfind("level 4 is not stored"))
      << "said once: " << said;
  // The medium keeps what it held; a storage that outlives the run reads the refused level from
  // memory rather than lose it.
  if constexpr (requires { TypeParam::kRefusedKeptInMemory; }) {
    EXPECT_EQ(storage.LoadProgress(), TypeParam::kRefusedKeptInMemory ? 4 : 3);
  } else {
    EXPECT_EQ(storage.LoadProgress(), 3);
  }
  storage.SaveProgress(5);
  EXPECT_EQ(storage.LoadProgress(), 5) << "saves land again once the medium takes them";
}

REGISTER_TYPED_TEST_SUITE_P(StorageContract, GivesEachLevelAsFarAsItsCountsReach,
                            KeepsTheLevelReachedAndStartsAtOneWithNothingStored,
                            DamagedProgressGivesLevelOneWithAWarningAndStaysUntilASave,
                            RefusedSaveIsWarnedOnceAndKeepsWhatWasStored);

}  // namespace storage_contract
