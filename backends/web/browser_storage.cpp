#include "backends/web/browser_storage.h"

#include <cstdio>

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
  const auto u = static_cast<std::uint32_t>(level);
  std::string text;
  for (int shift = 0; shift < 32; shift += 8) {
    const unsigned byte = u >> shift & 0xFF;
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
  if (text.size() != 8) {
    *problem = text.size() % 2 == 0 ? "holds " + std::to_string(text.size() / 2) +
                                          " bytes, not the 4 of a level number"
                                    : "is " + Shown(text) + ", not whole bytes";
    return std::nullopt;
  }
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) {
    const auto byte =
        static_cast<std::uint32_t>(HexDigit(text[2 * i]) << 4 | HexDigit(text[2 * i + 1]));
    u |= byte << (8 * i);
  }
  return static_cast<std::int32_t>(u);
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
  if (!store_.Set(kProgressName, ProgressText(level), &reason)) {
    std::fprintf(stderr, "skerrilan: cannot store progress %s: %s; level %d is not stored\n",
                 kProgressName, reason.c_str(), static_cast<int>(level));
  }
}

}  // namespace app
