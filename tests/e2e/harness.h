#pragma once

// Runs the real game binary in a scratch directory under the X server named by DISPLAY, drives it
// with xdotool and reads back what a player would see.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// Level file contents from starts (x, y, fx, fy), ends (x, y) and obstacles (x, y, w, h).
std::vector<std::int32_t> Level(const std::vector<std::vector<std::int32_t>>& starts,
                                const std::vector<std::vector<std::int32_t>>& ends,
                                const std::vector<std::vector<std::int32_t>>& obstacles);
void WriteInts(const std::filesystem::path& path, const std::vector<std::int32_t>& values);
std::optional<std::vector<unsigned char>> ReadBytes(const std::filesystem::path& path);
// The progress file's number, or nullopt when it is absent or not exactly four bytes.
std::optional<std::int32_t> ReadProgress(const std::filesystem::path& dir);

// A copy of the built game with its res/ in a fresh temporary directory, without levels.
class Install {
 public:
  Install();
  ~Install();
  const std::filesystem::path& Dir() const { return dir_; }
  std::filesystem::path Binary() const { return dir_ / "skerrilan"; }
  void WriteLevel(int n, const std::vector<std::int32_t>& values) const;
  void WriteProgress(std::int32_t level) const;

 private:
  std::filesystem::path dir_;
};

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Where a game runs: the X display its window is looked for on, the display that xdotool moves
// the pointer on and types into (a nested compositor's outer server, which passes the real
// pointer on), both DISPLAY when empty, and NAME=VALUE entries added to the game's environment.
struct Where {
  std::string display;
  std::string input_display;
  std::vector<std::string> env;
  // A command that runs the binary in its own process (such as setpriv), or none.
  std::vector<std::string> wrapper;
};

class Game {
 public:
  // Starts the binary with cwd as its working directory (default: a directory that is not its
  // own) and the arguments given, and waits for its window, or for its end when it opens none.
  explicit Game(const Install& install, std::filesystem::path cwd = "/", Where where = {},
                const std::vector<std::string>& args = {});
  ~Game();

  bool HasWindow() const { return window_ != 0; }
  ::Window WindowId() const { return window_; }
  // Window origin and size of the client area on the screen.
  int X() const { return x_; }
  int Y() const { return y_; }
  int Width() const { return w_; }
  int Height() const { return h_; }
  std::string Caption() const;

  // The client area's origin on the screen now: a window manager may have placed it anew.
  std::pair<int, int> Origin() const;

  // xdotool actions; positions are in client-area pixels.
  void MoveTo(int x, int y) const;
  void Click() const;
  void Key(const std::string& key) const;
  void SendCloseRequest() const;

  // One grab of the client area, 0x00RRGGBB row-major.
  std::vector<std::uint32_t> Screenshot() const;
  Rgb PixelAt(int x, int y) const;
  // Polls screenshots until pred holds or the timeout passes.
  bool WaitFor(const std::function<bool(const std::vector<std::uint32_t>&)>& pred,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) const;
  bool WaitForPixel(int x, int y, Rgb colour,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) const;

  // Waits for the process to end and gives its exit status, or nullopt on timeout or a signal.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
  bool Running();
  const std::string& StderrText();

 private:
  pid_t pid_ = -1;
  std::string input_display_;
  Display* display_ = nullptr;
  ::Window window_ = 0;
  int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
  std::filesystem::path stderr_path_;
  std::string stderr_text_;
  bool exited_ = false;
  int status_ = 0;
};

// Runs xdotool with the arguments and waits for it, on the display named (DISPLAY when empty).
void Xdotool(const std::vector<std::string>& args, const std::string& display = "");
// The environment with the entries given (NAME=VALUE) in place of those of the same name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries);

inline Rgb ToRgb(std::uint32_t p) {
  return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
          static_cast<int>(p & 0xFF)};
}

}  // namespace e2e
