// The game's storage in a browser: the levels from the page's files, progress and records in
// localStorage.

#include "backends/web/browser_storage.h"

#include <cstdio>

#include "game/daily.h"
#include "game/records.h"
#include "platform/little_endian.h"
#include "platform/text_store.h"

namespace app {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What a message shows of a stored text: the start of it, quoted.
std::string Shown(std::string_view text) {
  constexpr std::size_t kShown = 24;
  std::string out = "\"" + std::string(text.substr(0, kShown)) + "\"";
  if (text.size() > kShown) out += "...";
  return out;
}

}  // namespace

std::string ProgressText(std::int32_t level) {
  static constexpr char kDigits[] = "0123456789abcdef";
  unsigned char bytes[platform::kIntBytes];
  platform::PutLittleEndian(level, bytes);
  std::string text;
  for (const unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

std::optional<std::int32_t> ProgressLevel(std::string_view text, std::string* problem) {
  for (const char c : text) {
    if (HexDigit(c) < 0) {
      *problem = "is " + Shown(text) + ", not hex digits";
      return std::nullopt;
    }
  }
  if (text.size() != 2 * platform::kIntBytes) {
    *problem = text.size() % 2 == 0 ? "holds " + std::to_string(text.size() / 2) +
                                          " bytes, not the 4 of a level number"
                                    : "is " + Shown(text) + ", not whole bytes";
    return std::nullopt;
  }
  unsigned char bytes[platform::kIntBytes];
  for (int i = 0; i < platform::kIntBytes; ++i) {
    bytes[i] = static_cast<unsigned char>(HexDigit(text[2 * i]) << 4 | HexDigit(text[2 * i + 1]));
  }
  return platform::GetLittleEndian(bytes);
}

std::int32_t BrowserStorage::LoadProgress() {
  if (unsaved_.count(kProgressName) != 0) {
    std::string problem;
    if (const auto level = ProgressLevel(given_[kProgressName], &problem)) return *level;
  }
  const platform::TextStore::Read read = store_.Get(kProgressName);
  if (!read.refused.empty()) {
    std::fprintf(stderr, "skerrilan: cannot read the stored progress: %s; starting at level 1\n",
                 read.refused.c_str());
    return 1;
  }
  if (!read.value) return 1;
  std::string problem;
  const auto level = ProgressLevel(*read.value, &problem);
  if (!level) {
    std::fprintf(stderr, "skerrilan: stored progress %s %s; starting at level 1\n", kProgressName,
                 problem.c_str());
    return 1;
  }
  return *level;
}

void BrowserStorage::SaveProgress(std::int32_t level) {
  Put(kProgressName, ProgressText(level));
}

void BrowserStorage::Refused(const std::string& name, const std::string& value,
                             const std::string& reason) {
  unsaved_.insert(name);
  // The page stores the level itself as it is left, before the game gives it: that value is the
  // one to keep until the game's own comes. A refusal told late never replaces a newer value.
  given_.emplace(name, value);
  if (!refusals_said_.insert(reason).second) return;
  std::string problem;
  if (name == kProgressName) {
    const auto level = ProgressLevel(value, &problem);
    std::fprintf(stderr, "skerrilan: cannot store progress %s: %s; level %d is not stored\n",
                 kProgressName, reason.c_str(), level ? static_cast<int>(*level) : 0);
  } else {
    std::fprintf(stderr, "skerrilan: cannot store %s %s: %s\n",
                 name == kDailyName ? "daily bests" : "records", name.c_str(), reason.c_str());
  }
}

void BrowserStorage::Kept(const std::string& name) {
  unsaved_.erase(name);
}

void BrowserStorage::Write(const char* name, const std::string& text) {
  // Taken as stored unless the store refuses, then or later.
  unsaved_.erase(name);
  given_[name] = text;
  std::string reason;
  if (!store_.Set(name, text, &reason)) Refused(name, text, reason);
}

namespace {

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

// The bytes the hex digits spell, or nothing when they spell none.
std::optional<std::string> Unhex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(hi << 4 | lo));
  }
  return bytes;
}

// Whether the bytes are records, or daily bests, of this version.
bool Decodes(std::string_view name, const std::string& bytes) {
  return name == kDailyName ? game::DecodeDailyBests(bytes, nullptr).has_value()
                            : game::DecodeRecords(bytes, nullptr).has_value();
}

// Bytes stored and bytes kept in memory together, as two tabs' are merged; the stored ones as they
// are where they are damaged, for the game to report and leave.
std::string Merged(std::string_view name, const std::string& stored, const std::string& kept) {
  if (name == kDailyName) {
    const auto theirs = game::DecodeDailyBests(stored, nullptr);
    const auto ours = game::DecodeDailyBests(kept, nullptr);
    return theirs && ours ? game::EncodeDailyBests(game::MergeDailyBests(*theirs, *ours)) : stored;
  }
  const auto theirs = game::DecodeRecords(stored, nullptr);
  const auto ours = game::DecodeRecords(kept, nullptr);
  return theirs && ours ? game::EncodeRecords(game::MergeRecords(*theirs, *ours)) : stored;
}

}  // namespace

std::optional<std::string> BrowserStorage::LoadBytes(const char* name, const char* what) {
  const platform::TextStore::Read read = store_.Get(name);
  std::optional<std::string> stored;
  if (!read.refused.empty()) {
    std::fprintf(stderr, "skerrilan: cannot read the stored %s: %s\n", what, read.refused.c_str());
  } else if (read.value) {
    // Damage the bytes' own check names: the game says so and leaves them as they are.
    stored = Unhex(*read.value).value_or(*read.value);
  }
  if (unsaved_.count(name) == 0) return stored;
  const auto kept = Unhex(given_[name]);
  if (!kept) return stored;
  return stored ? Merged(name, *stored, *kept) : *kept;
}

void BrowserStorage::Put(const char* name, const std::string& text) {
  Write(name, text);
  if (retrying_) return;
  retrying_ = true;
  const std::set<std::string> others = unsaved_;
  for (const std::string& other : others) {
    if (other == name) continue;
    if (other == kProgressName) {
      Write(kProgressName, given_[other]);
      continue;
    }
    // Read as the game reads them: with what another tab may have stored meanwhile.
    const char* what = other == kDailyName ? "daily bests" : "records";
    if (const auto bytes = LoadBytes(other.c_str(), what); bytes && Decodes(other, *bytes)) {
      Write(other.c_str(), Hex(*bytes));
    }
  }
  retrying_ = false;
}

void BrowserStorage::SaveBytes(const char* name, const std::string& bytes) {
  Put(name, Hex(bytes));
}

std::optional<std::string> BrowserStorage::LoadRecords() {
  return LoadBytes(kRecordsName, "records");
}

void BrowserStorage::SaveRecords(const std::string& bytes) {
  SaveBytes(kRecordsName, bytes);
}

std::optional<std::string> BrowserStorage::LoadDailyBests() {
  return LoadBytes(kDailyName, "daily bests");
}

void BrowserStorage::SaveDailyBests(const std::string& bytes) {
  SaveBytes(kDailyName, bytes);
}

}  // namespace app
