// The level's binary reader and writer, its limits, and its text source.

#include "game/level/level.h"

#include <charconv>
#include <initializer_list>
#include <string>

#include "platform/little_endian.h"
#include "platform/printable.h"

namespace game::level {

namespace {

// Indexed like the header's first three counts (starts, ends, obstacles), so the counts check can
// name the kind whose count disagrees.
constexpr const char* kKindNames[3] = {"start", "end", "obstacle"};

// Only exactly 1 takes the singular: 0, 3 and any negative count all read as "starts".
std::string Plural(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Little-endian signed values, read in order from a level's bytes.
class Values {
 public:
  // Next does no bounds check, so callers must know that four more bytes are there. LevelLength
  // and DecodeLevel check the byte count before they read.
  explicit Values(std::string_view bytes) : bytes_(bytes) {}
  std::int32_t Next() {
    const std::int32_t value = platform::GetLittleEndian(bytes_.data() + at_);
    at_ += platform::kIntBytes;
    return value;
  }
  // The offset just past the last value read; DecodeLevel cuts the trailing bytes at it.
  std::size_t At() const { return at_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// Used by both readers, with the byte length the level would have when encoded.
std::string TooManyBytes(std::int64_t bytes) {
  return "it has " + std::to_string(bytes) + " bytes, more than the " + std::to_string(kMostBytes) +
         " a level may have";
}

// A word of the source as a message shows it: on one line, with what would steer a terminal
// written out, and a long one cut. Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) on
// "'" + std::string(t).
std::string Quoted(std::string_view text) {
  // The longest stretch of the word passed to Printable; a longer word is cut there.
  constexpr std::size_t kMostShown = 40;
  std::string out = "'";
  out += platform::Printable(text, kMostShown);
  out += '\'';
  return out;
}

// Splits only on spaces and tabs, and runs of them give no empty tokens: "  start 1\t2 " gives
// {"start", "1", "2"}, and a blank line gives none.
std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// Reads into 64 bits so that a whole number outside the 32-bit range is reported as not fitting
// rather than as malformed. "99999999999" fits int64 but not int32, giving the "does not fit"
// message. "12abc" stops early, giving "not a whole number". A leading '+' is not accepted by
// from_chars.
bool ParseInt(std::string_view token, std::int32_t* value, std::string* why) {
  std::int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
  if (ec == std::errc::result_out_of_range ||
      (ec == std::errc() && ptr == token.data() + token.size() &&
       (v < INT32_MIN || v > INT32_MAX))) {
    *why = Quoted(token) + " does not fit a 32-bit signed integer";
    return false;
  }
  if (ec != std::errc() || ptr != token.data() + token.size()) {
    *why = Quoted(token) + " is not a whole number";
    return false;
  }
  *value = static_cast<std::int32_t>(v);
  return true;
}

// Accepts both letter cases; -1 for anything else, which the trailing check tests for.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Counts the records in the lists themselves, not in the header.
std::int64_t RecordCount(const Level& level) {
  return static_cast<std::int64_t>(level.Starts.size() + level.Ends.size() +
                                   level.Obstacles.size());
}

// The exact number of bytes EncodeLevel writes, from list sizes rather than header counts. One
// start, two ends, no obstacles and 3 trailing bytes give 24 + 16 + 16 + 3 = 59.
std::int64_t EncodedLength(const Level& level) {
  return kHeaderBytes + kStartBytes * static_cast<std::int64_t>(level.Starts.size()) +
         kEndBytes * static_cast<std::int64_t>(level.Ends.size()) +
         kObstacleBytes * static_cast<std::int64_t>(level.Obstacles.size()) +
         static_cast<std::int64_t>(level.Trailing.size());
}

}  // namespace

// The three further counts (lasers, portals, switches) are always 0 here.
Counts NaturalCounts(const Level& level) {
  return {static_cast<std::int32_t>(level.Starts.size()),
          static_cast<std::int32_t>(level.Ends.size()),
          static_cast<std::int32_t>(level.Obstacles.size()),
          0,
          0,
          0};
}

// A count 0 with two starts becomes 2, and a count 5 with no starts becomes 0. A count -1 with no
// starts stays -1. Only the first three entries are touched.
void FitCounts(Level& level) {
  const std::size_t sizes[3] = {level.Starts.size(), level.Ends.size(), level.Obstacles.size()};
  for (int k = 0; k < 3; ++k) {
    if (sizes[k] > 0 || level.Header[k] > 0) level.Header[k] = static_cast<std::int32_t>(sizes[k]);
  }
}

// The record total is checked first, so that the product below stays small. With 100 starts, 500
// ends and 500 obstacles there are 100 × 1000 = 100,000 tests, which pass. With 101 starts there
// are 101,000, which are refused.
std::string TooLarge(std::int64_t starts, std::int64_t ends, std::int64_t obstacles) {
  const std::int64_t records = starts + ends + obstacles;
  if (records > kMostRecords) {
    return "its counts announce " + std::to_string(records) + " records (" +
           Plural(starts, "start", "starts") + ", " + Plural(ends, "end", "ends") + " and " +
           Plural(obstacles, "obstacle", "obstacles") + "), more than the " +
           std::to_string(kMostRecords) + " a level may hold";
  }
  // Each factor is at most kMostRecords here, so the product cannot overflow.
  const std::int64_t tests = starts * (obstacles + ends);
  // Ends count here as well as obstacles, since a click tests every line against every end.
  if (tests > kMostLineTests) {
    return "its " + Plural(starts, "start", "starts") + " against " +
           Plural(obstacles, "obstacle", "obstacles") + " and " + Plural(ends, "end", "ends") +
           " make " + std::to_string(tests) + " line tests a frame, more than the " +
           std::to_string(kMostLineTests) + " a level may take";
  }
  return "";
}

// Below 24 bytes this returns 24, the header alone, because the record counts are not yet known.
// Counts of 0 or less add nothing. Counts 2, 3, 1 need 24 + 32 + 24 + 16 = 96.
std::int64_t LevelLength(std::string_view bytes) {
  if (static_cast<std::int64_t>(bytes.size()) < kHeaderBytes) return kHeaderBytes;
  Values values(bytes);
  const std::int64_t starts = Records(values.Next());
  const std::int64_t ends = Records(values.Next());
  const std::int64_t obstacles = Records(values.Next());
  return kHeaderBytes + kStartBytes * starts + kEndBytes * ends + kObstacleBytes * obstacles;
}

// Here bytes is taken as the whole level, so its length is also the level's size.
std::optional<Level> DecodeLevel(std::string_view bytes, Refusal* why) {
  return DecodeLevel(bytes, static_cast<std::int64_t>(bytes.size()), why);
}

// Checks run in a set order: header too short, then the whole length short of the counts, then the
// record and byte limits, then bytes cut short while read. The limits come before any resize, so
// no list is sized from an unchecked count.
std::optional<Level> DecodeLevel(std::string_view bytes, std::int64_t size, Refusal* why) {
  const auto got = static_cast<std::int64_t>(bytes.size());
  // The length to report when the level holds less than need bytes: its own, or fewer where
  // fewer came (a file cut while it was read).
  auto short_of = [&](std::int64_t need) -> std::optional<std::int64_t> {
    // The level's own length is reported before the bytes read, so the reported shortage is the
    // file's own whenever that is short.
    if (size < need) return size;
    if (got < need) return got;
    return std::nullopt;
  };
  auto truncated = [&](std::int64_t need, std::int64_t have, std::string text) {
    *why = {Refusal::Kind::kTruncated, need, have, std::move(text)};
    return std::nullopt;
  };
  // For example, 10 bytes are refused with Need 24 and Have 10.
  if (const auto has = short_of(kHeaderBytes)) {
    return truncated(kHeaderBytes, *has,
                     "it has " + Plural(*has, "byte", "bytes") +
                         ", too short for the six counts (24 bytes) a level begins with");
  }
  Level level;
  Values values(bytes);
  // All six counts are kept as read, including the three that size nothing, so EncodeLevel writes
  // them back unchanged.
  for (auto& count : level.Header) count = values.Next();
  const std::int64_t starts = Records(level.Header[0]);
  const std::int64_t ends = Records(level.Header[1]);
  const std::int64_t obstacles = Records(level.Header[2]);
  // Safe to read the counts again here: bytes are known to hold at least the header.
  const std::int64_t need = LevelLength(bytes);
  auto short_text = [&](std::int64_t has) {
    return "its counts announce " + Plural(starts, "start", "starts") + ", " +
           Plural(ends, "end", "ends") + " and " + Plural(obstacles, "obstacle", "obstacles") +
           ", which need " + std::to_string(need) + " bytes, but it has " + std::to_string(has);
  };
  // A level longer than its counts say is measured against the limits; one shorter is broken
  // whatever the limits, as it always was.
  if (size < need) return truncated(need, size, short_text(size));
  // Runs on the counts alone, before anything is sized by them.
  if (std::string over = TooLarge(starts, ends, obstacles); !over.empty()) {
    *why = {Refusal::Kind::kTooLarge, 0, 0, std::move(over)};
    return std::nullopt;
  }
  // Measures the bytes held, trailing ones included, which the record limits do not cover.
  if (got > kMostBytes) {
    *why = {Refusal::Kind::kTooLarge, 0, 0, TooManyBytes(got)};
    return std::nullopt;
  }
  // size may claim enough while fewer bytes arrived; the records are read from bytes, so they must
  // be there.
  if (got < need) return truncated(need, got, short_text(got));

  // starts is at most kMostRecords here, so the resize is bounded.
  level.Starts.resize(static_cast<std::size_t>(starts));
  for (auto& s : level.Starts) {
    s.X = values.Next();
    s.Y = values.Next();
    s.FX = values.Next();
    s.FY = values.Next();
  }
  level.Ends.resize(static_cast<std::size_t>(ends));
  for (auto& e : level.Ends) {
    e.X = values.Next();
    e.Y = values.Next();
  }
  level.Obstacles.resize(static_cast<std::size_t>(obstacles));
  for (auto& o : level.Obstacles) {
    o.X = values.Next();
    o.Y = values.Next();
    o.W = values.Next();
    o.H = values.Next();
  }
  // Everything past the records; when size exceeds the bytes given, only the part read is kept.
  level.Trailing.assign(bytes.substr(values.At()));
  return level;
}

// The header is written as it stands even when it disagrees with the lists.
std::string EncodeLevel(const Level& level) {
  std::string out;
  out.reserve(static_cast<std::size_t>(EncodedLength(level)));
  auto put = [&](std::int32_t v) { platform::AppendLittleEndian(out, v); };
  for (auto c : level.Header) put(c);
  for (const auto& s : level.Starts) {
    for (auto v : {s.X, s.Y, s.FX, s.FY}) put(v);
  }
  for (const auto& e : level.Ends) {
    for (auto v : {e.X, e.Y}) put(v);
  }
  for (const auto& o : level.Obstacles) {
    for (auto v : {o.X, o.Y, o.W, o.H}) put(v);
  }
  out += level.Trailing;
  return out;
}

// Record lines may come in any order; within each kind their order is kept.
std::optional<Level> ParseLevelText(std::string_view text, const std::string& name, Error* error) {
  Level level;
  std::optional<Counts> counts;
  int counts_line = 0;
  int line_no = 0;
  // The name may come from anyone's file name: on one line, and with no escape codes.
  const std::string shown = platform::Printable(name);
  auto fail = [&](int line, const std::string& message) {
    error->Message = shown + ":" + std::to_string(line) + ": " + message;
    return std::nullopt;
  };

  std::size_t pos = 0;
  // Runs while pos ≤ size so a last line without a newline is read. Text ending in '\n' yields one
  // more empty line, which is skipped.
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++line_no;
    if (const auto hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    // Done after the comment is cut, since a '\r' after a '#' has already gone.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto tok = Tokens(line);
    if (tok.empty()) continue;
    const std::string_view key = tok[0];

    // Several trailing lines append in order. The byte limit is checked after each one, so the
    // error names the line that crosses it.
    if (key == "trailing") {
      if (tok.size() < 2)
        return fail(line_no, "trailing needs at least one byte in hex, e.g. 'trailing 00 ff'");
      for (std::size_t i = 1; i < tok.size(); ++i) {
        const auto t = tok[i];
        if (t.size() != 2 || HexDigit(t[0]) < 0 || HexDigit(t[1]) < 0) {
          return fail(line_no, Quoted(t) + " is not a byte in two hex digits");
        }
        level.Trailing.push_back(static_cast<char>(HexDigit(t[0]) * 16 + HexDigit(t[1])));
      }
      if (EncodedLength(level) > kMostBytes)
        return fail(line_no, TooManyBytes(EncodedLength(level)));
      continue;
    }

    std::size_t want = 0;
    if (key == "start" || key == "obstacle") {
      want = 4;
    } else if (key == "end") {
      want = 2;
    } else if (key == "counts") {
      want = 6;
    } else {
      return fail(line_no, "unknown record " + Quoted(key) +
                               " (expected start, end, obstacle, counts or trailing)");
    }
    // tok is known to be non-empty here, so the subtraction cannot wrap.
    if (tok.size() - 1 != want) {
      return fail(line_no, std::string(key) + " takes " + std::to_string(want) + " numbers, got " +
                               std::to_string(tok.size() - 1));
    }
    // Sized for counts, the longest record; zeroed so unused entries hold 0.
    std::int32_t v[6] = {};
    for (std::size_t i = 0; i < want; ++i) {
      std::string why;
      if (!ParseInt(tok[i + 1], &v[i], &why)) return fail(line_no, why);
    }
    // Checked before the push, so the line that would be record 10,001 fails. Counts lines add no
    // record and are exempt.
    if (key != "counts" && RecordCount(level) >= kMostRecords) {
      return fail(line_no, "a level may hold no more than " + std::to_string(kMostRecords) +
                               " records (starts, ends and obstacles together)");
    }
    if (key == "start") {
      level.Starts.push_back({v[0], v[1], v[2], v[3]});
    } else if (key == "end") {
      level.Ends.push_back({v[0], v[1]});
    } else if (key == "obstacle") {
      level.Obstacles.push_back({v[0], v[1], v[2], v[3]});
    } else {
      if (counts) {
        return fail(line_no, "second counts line (the first is on line " +
                                 std::to_string(counts_line) + ")");
      }
      counts = Counts{v[0], v[1], v[2], v[3], v[4], v[5]};
      counts_line = line_no;
    }
  }

  // Agreement is judged through Records: counts 0 and -3 both match an empty start list, and
  // Header keeps the -3 as written.
  if (counts) {
    const std::size_t have[3] = {level.Starts.size(), level.Ends.size(), level.Obstacles.size()};
    for (int k = 0; k < 3; ++k) {
      if (Records((*counts)[k]) != static_cast<std::int64_t>(have[k])) {
        return fail(counts_line, "counts announces " + std::to_string((*counts)[k]) + " " +
                                     kKindNames[k] + " records but the file has " +
                                     std::to_string(have[k]));
      }
    }
    level.Header = *counts;
  } else {
    // Without a counts line the header is the natural one, matching what FormatLevelText leaves
    // out.
    level.Header = NaturalCounts(level);
  }
  // Refusals from here on carry no line number, since they concern the level as a whole.
  const std::string over = TooLarge(static_cast<std::int64_t>(level.Starts.size()),
                                    static_cast<std::int64_t>(level.Ends.size()),
                                    static_cast<std::int64_t>(level.Obstacles.size()));
  if (!over.empty()) {
    error->Message = shown + ": " + over;
    return std::nullopt;
  }
  if (EncodedLength(level) > kMostBytes) {
    error->Message = shown + ": " + TooManyBytes(EncodedLength(level));
    return std::nullopt;
  }
  return level;
}

// The counts line is written only when the header is not the natural one, since ParseLevelText
// rebuilds the natural header when the line is absent.
std::string FormatLevelText(const Level& level) {
  // Plain appends rather than a string stream, which would bring the C++ locale library into
  // every statically linked program (the Windows game).
  std::string out;
  auto values = [&out](const char* word, std::initializer_list<std::int64_t> numbers) {
    out += word;
    for (const std::int64_t n : numbers) (out += ' ') += std::to_string(n);
    out += '\n';
  };
  if (level.Header != NaturalCounts(level)) {
    // A comment naming the six counts for a reader; ParseLevelText strips it as a comment.
    out += "# starts ends obstacles lasers portals switches\n";
    out += "counts";
    for (auto c : level.Header) (out += ' ') += std::to_string(c);
    out += '\n';
  }
  for (const auto& s : level.Starts) values("start", {s.X, s.Y, s.FX, s.FY});
  for (const auto& e : level.Ends) values("end", {e.X, e.Y});
  for (const auto& o : level.Obstacles) values("obstacle", {o.X, o.Y, o.W, o.H});
  static constexpr char kHex[] = "0123456789abcdef";
  // Sixteen bytes to a line: 20 trailing bytes give a line of 16 and a line of 4.
  for (std::size_t i = 0; i < level.Trailing.size(); i += 16) {
    out += "trailing";
    for (std::size_t j = i; j < level.Trailing.size() && j < i + 16; ++j) {
      // Made unsigned so that a high byte indexes kHex by its nibbles: 0xff is written as "ff",
      // which HexDigit reads back.
      const auto b = static_cast<unsigned char>(level.Trailing[j]);
      out += ' ';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
    out += '\n';
  }
  return out;
}

}  // namespace game::level
