// The game's storage in a browser: the levels from the page's files, progress and records in
// localStorage.

#include "backends/web/browser_storage.h"

#include <cstdio>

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
  std::string reason;
  const std::string text = ProgressText(level);
  if (!store_.Set(kProgressName, text, &reason)) Refused(kProgressName, text, reason);
}

void BrowserStorage::Refused(const std::string& name, const std::string& value,
                             const std::string& reason) {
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

}  // namespace

std::optional<std::string> BrowserStorage::LoadBytes(const char* name, const char* what) {
  const platform::TextStore::Read read = store_.Get(name);
  if (!read.refused.empty()) {
    std::fprintf(stderr, "skerrilan: cannot read the stored %s: %s\n", what, read.refused.c_str());
    return std::nullopt;
  }
  if (!read.value) return std::nullopt;
  // Damage the bytes' own check names: the game says so and leaves them as they are.
  return Unhex(*read.value).value_or(*read.value);
}

void BrowserStorage::SaveBytes(const char* name, const std::string& bytes) {
  std::string reason;
  const std::string text = Hex(bytes);
  if (!store_.Set(name, text, &reason)) Refused(name, text, reason);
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
