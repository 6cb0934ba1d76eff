#include "game/level/level.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/little_endian.h"

namespace game::level {

namespace {

constexpr std::size_t kHeaderBytes = 24;
constexpr const char* kKindNames[3] = {"start", "end", "obstacle"};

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

bool ParseInt(std::string_view token, std::int32_t* value, std::string* why) {
  std::int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
  if (ec == std::errc::result_out_of_range ||
      (ec == std::errc() && ptr == token.data() + token.size() &&
       (v < INT32_MIN || v > INT32_MAX))) {
    *why = "'" + std::string(token) + "' does not fit a 32-bit signed integer";
    return false;
  }
  if (ec != std::errc() || ptr != token.data() + token.size()) {
    *why = "'" + std::string(token) + "' is not a whole number";
    return false;
  }
  *value = static_cast<std::int32_t>(v);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void PutInt(std::vector<std::uint8_t>& out, std::int32_t value) {
  platform::AppendLittleEndian(out, value);
}

std::int32_t GetInt(const std::vector<std::uint8_t>& in, std::size_t at) {
  return platform::GetLittleEndian(in.data() + at);
}

std::int64_t Records(std::int32_t count) {
  return count > 0 ? count : 0;
}

}  // namespace

Counts NaturalCounts(const LevelData& level) {
  return {static_cast<std::int32_t>(level.Starts.size()),
          static_cast<std::int32_t>(level.Ends.size()),
          static_cast<std::int32_t>(level.Obstacles.size()),
          0,
          0,
          0};
}

std::optional<LevelData> ParseLevelText(std::string_view text, const std::string& name,
                                        Error* error) {
  LevelData level;
  std::optional<Counts> counts;
  int counts_line = 0;
  int line_no = 0;
  auto fail = [&](int line, const std::string& message) {
    error->Message = name + ":" + std::to_string(line) + ": " + message;
    return std::nullopt;
  };

  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++line_no;
    if (const auto hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto tok = Tokens(line);
    if (tok.empty()) continue;
    const std::string_view key = tok[0];

    if (key == "trailing") {
      if (tok.size() < 2)
        return fail(line_no, "trailing needs at least one byte in hex, e.g. 'trailing 00 ff'");
      for (std::size_t i = 1; i < tok.size(); ++i) {
        const auto t = tok[i];
        if (t.size() != 2 || HexDigit(t[0]) < 0 || HexDigit(t[1]) < 0) {
          return fail(line_no, "'" + std::string(t) + "' is not a byte in two hex digits");
        }
        level.Trailing.push_back(static_cast<std::uint8_t>(HexDigit(t[0]) * 16 + HexDigit(t[1])));
      }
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
      return fail(line_no, "unknown record '" + std::string(key) +
                               "' (expected start, end, obstacle, counts or trailing)");
    }
    if (tok.size() - 1 != want) {
      return fail(line_no, std::string(key) + " takes " + std::to_string(want) + " numbers, got " +
                               std::to_string(tok.size() - 1));
    }
    std::int32_t v[6] = {};
    for (std::size_t i = 0; i < want; ++i) {
      std::string why;
      if (!ParseInt(tok[i + 1], &v[i], &why)) return fail(line_no, why);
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
    level.Header = NaturalCounts(level);
  }
  return level;
}

std::string FormatLevelText(const LevelData& level) {
  std::ostringstream out;
  if (level.Header != NaturalCounts(level)) {
    out << "# starts ends obstacles lasers portals switches\ncounts";
    for (auto c : level.Header) out << ' ' << c;
    out << '\n';
  }
  for (const auto& s : level.Starts) {
    out << "start " << s.X << ' ' << s.Y << ' ' << s.FX << ' ' << s.FY << '\n';
  }
  for (const auto& e : level.Ends) out << "end " << e.X << ' ' << e.Y << '\n';
  for (const auto& o : level.Obstacles) {
    out << "obstacle " << o.X << ' ' << o.Y << ' ' << o.W << ' ' << o.H << '\n';
  }
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < level.Trailing.size(); i += 16) {
    out << "trailing";
    for (std::size_t j = i; j < level.Trailing.size() && j < i + 16; ++j) {
      out << ' ' << kHex[level.Trailing[j] >> 4] << kHex[level.Trailing[j] & 15];
    }
    out << '\n';
  }
  return out.str();
}

std::vector<std::uint8_t> EncodeLevel(const LevelData& level) {
  std::vector<std::uint8_t> out;
  for (auto c : level.Header) PutInt(out, c);
  for (const auto& s : level.Starts) {
    for (auto v : {s.X, s.Y, s.FX, s.FY}) PutInt(out, v);
  }
  for (const auto& e : level.Ends) {
    for (auto v : {e.X, e.Y}) PutInt(out, v);
  }
  for (const auto& o : level.Obstacles) {
    for (auto v : {o.X, o.Y, o.W, o.H}) PutInt(out, v);
  }
  out.insert(out.end(), level.Trailing.begin(), level.Trailing.end());
  return out;
}

std::optional<LevelData> DecodeLevel(const std::vector<std::uint8_t>& bytes,
                                     const std::string& name, Error* error) {
  if (bytes.size() < kHeaderBytes) {
    error->Message = name + ": truncated: " + std::to_string(bytes.size()) +
                     " bytes, but the header alone needs 24";
    return std::nullopt;
  }
  LevelData level;
  for (int k = 0; k < 6; ++k) level.Header[k] = GetInt(bytes, 4 * k);
  const std::int64_t s = Records(level.Header[0]), e = Records(level.Header[1]),
                     o = Records(level.Header[2]);
  const std::int64_t need = static_cast<std::int64_t>(kHeaderBytes) + 16 * s + 8 * e + 16 * o;
  if (static_cast<std::int64_t>(bytes.size()) < need) {
    error->Message = name + ": truncated: the counts (" + std::to_string(level.Header[0]) +
                     " starts, " + std::to_string(level.Header[1]) + " ends, " +
                     std::to_string(level.Header[2]) + " obstacles) need " + std::to_string(need) +
                     " bytes, the file has " + std::to_string(bytes.size());
    return std::nullopt;
  }
  std::size_t at = kHeaderBytes;
  auto next = [&] {
    const auto v = GetInt(bytes, at);
    at += 4;
    return v;
  };
  for (std::int64_t i = 0; i < s; ++i) {
    StartRec r;
    r.X = next();
    r.Y = next();
    r.FX = next();
    r.FY = next();
    level.Starts.push_back(r);
  }
  for (std::int64_t i = 0; i < e; ++i) {
    EndRec r;
    r.X = next();
    r.Y = next();
    level.Ends.push_back(r);
  }
  for (std::int64_t i = 0; i < o; ++i) {
    ObstacleRec r;
    r.X = next();
    r.Y = next();
    r.W = next();
    r.H = next();
    level.Obstacles.push_back(r);
  }
  level.Trailing.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  return level;
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, Error* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error->Message = path + ": cannot open: " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    error->Message = path + ": not a regular file";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    error->Message = path + ": read error";
    return std::nullopt;
  }
  return bytes;
}

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, Error* error) {
  // Written beside the target and renamed over it, so a failed write leaves the old file whole.
  const std::string tmp = path + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    error->Message = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed || std::rename(tmp.c_str(), path.c_str()) != 0) {
    error->Message = path + ": cannot write: " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace game::level
