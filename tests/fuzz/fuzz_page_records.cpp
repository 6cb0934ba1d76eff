// Any text as the page's stored records and daily bests (their bytes in hex): a save through the
// page's storage keeps what was stored together with the tab's own, written back as hex that
// reads as the same, or, where the stored text is damaged, leaves it as it was.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "backends/web/browser_storage.h"
#include "game/daily.h"
#include "game/records.h"
#include "platform/text_store.h"

namespace {

class Store final : public platform::TextStore {
 public:
  Read Get(const std::string& name) override {
    const auto it = values.find(name);
    return {it == values.end() ? std::nullopt : std::optional(it->second), ""};
  }
  bool Set(const std::string& name, const std::string& value, std::string*) override {
    values[name] = value;
    return true;
  }
  std::map<std::string, std::string> values;
};

bool LowerHex(const std::string& text) {
  for (const char c : text) {
    if ((c < '0' || c > '9') && (c < 'a' || c > 'f')) return false;
  }
  return text.size() % 2 == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  Store store;
  store.values[app::kRecordsName] = input;
  store.values[app::kDailyName] = input;
  app::BrowserStorage page(store);

  const std::optional<std::string> stored = page.LoadRecords();
  if (!stored) __builtin_trap();
  const std::optional<game::Records> read = game::DecodeRecords(*stored, nullptr);
  game::Records ours;
  ours.Reached(2);
  ours.Left(1, 3, true);
  std::string problem;
  const std::optional<game::Records> kept = game::KeepRecords(page, ours, &problem);
  if (!read) {
    if (kept || store.values[app::kRecordsName] != input) __builtin_trap();
  } else {
    if (!kept || *kept != game::MergeRecords(*read, ours)) __builtin_trap();
    // Written where the merge changed it; either way it reads as what the save gave back.
    const std::string& text = store.values[app::kRecordsName];
    if ((text != input && !LowerHex(text)) || page.LoadRecords() != game::EncodeRecords(*kept)) {
      __builtin_trap();
    }
  }

  const std::optional<std::string> daily_stored = page.LoadDailyBests();
  if (!daily_stored) __builtin_trap();
  const std::optional<game::DailyBests> bests = game::DecodeDailyBests(*daily_stored, nullptr);
  game::DailyStorage daily("", {2026, 12, 17}, {}, page);
  std::optional<game::Records> today =
      game::DecodeRecords(daily.LoadRecords().value_or(""), nullptr);
  if (!today) __builtin_trap();
  today->Left(1, 5, false);
  if (!game::KeepRecords(daily, *today, &problem)) __builtin_trap();
  const std::string& text = store.values[app::kDailyName];
  if (!bests) {
    if (text != input) __builtin_trap();
  } else if ((text != input && !LowerHex(text)) ||
             !game::DecodeDailyBests(*page.LoadDailyBests(), nullptr)) {
    __builtin_trap();
  }
  return 0;
}
