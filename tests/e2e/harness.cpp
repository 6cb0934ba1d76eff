/*
 * Sets up a scratch copy of the game, writes its level and progress files as little-endian 32-bit
 * integers, and starts it under X. An optional wrapper can run the game as another user, and the
 * sanitizer suppression files it needs are copied beside it. The game's window is found by the pid
 * in _NET_WM_PID, then driven through xdotool and read back with XGetImage. A Game takes its
 * Install by reference and keeps stderr.txt and the suppression copies in that directory, so the
 * Install must outlive every Game made from it and every StderrText call.
 */
#include "harness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "tests/backends/posix/reachable_temp.h"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Builds six header ints (the three group counts, then three zeros), then the records flattened in
// the order starts, ends, obstacles. Example: Level({{100,100,1,1}}, {{180,160}}, {}) gives
// {1,1,0,0,0,0,100,100,1,1,180,160}. Record widths are not checked.
std::vector<std::int32_t> Level(const std::vector<std::vector<std::int32_t>>& starts,
                                const std::vector<std::vector<std::int32_t>>& ends,
                                const std::vector<std::vector<std::int32_t>>& obstacles) {
  std::vector<std::int32_t> v = {static_cast<std::int32_t>(starts.size()),
                                 static_cast<std::int32_t>(ends.size()),
                                 static_cast<std::int32_t>(obstacles.size()),
                                 0,
                                 0,
                                 0};
  for (const auto* group : {&starts, &ends, &obstacles}) {
    for (const auto& record : *group) v.insert(v.end(), record.begin(), record.end());
  }
  return v;
}

void WriteInts(const fs::path& path, const std::vector<std::int32_t>& values) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::int32_t value : values) {
    const auto u = static_cast<std::uint32_t>(value);
    // Emits bytes low first whatever the host order, so 2 becomes 02 00 00 00 and -1 becomes FF FF
    // FF FF.
    const char b[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                       static_cast<char>(u >> 24)};
    out.write(b, 4);
  }
}

std::optional<std::vector<unsigned char>> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::int32_t> ReadProgress(const fs::path& dir) {
  const auto bytes = ReadBytes(dir / "progress");
  if (!bytes || bytes->size() != 4) return std::nullopt;
  const auto& b = *bytes;
  // Reverses WriteInts for one value, so bytes 02 00 00 00 give 2.
  return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                   std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
}

Install::Install() {
  // Where a game run as another user can reach it, though the usual folder be private.
  std::string why;
  fs::path root = test_child::ReachableTempDir(&why);
  // An empty result means no reachable directory was found, so the usual temporary directory is
  // used.
  if (root.empty()) root = fs::temp_directory_path();
  std::string templ = (root / "skerrilan-e2e-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so templ then names the directory it created.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = templ;
  const fs::path built = SKERRILAN_BINARY;
  fs::copy_file(built, Binary());
  fs::create_directories(dir_ / "res" / "lvl");
  fs::create_directories(dir_ / "res" / "gfx");
  // Only end.png is copied; levels come from WriteLevel.
  fs::copy_file(built.parent_path() / "res" / "gfx" / "end.png", dir_ / "res" / "gfx" / "end.png");
}

Install::~Install() {
  std::error_code ec;
  // Uses the error_code overload so a failed removal cannot throw from a destructor.
  fs::remove_all(dir_, ec);
}

void Install::WriteLevel(int n, const std::vector<std::int32_t>& values) const {
  // For example, n = 2 writes res/lvl/2.lvl.
  WriteInts(dir_ / "res" / "lvl" / (std::to_string(n) + ".lvl"), values);
}

void Install::WriteProgress(std::int32_t level) const {
  WriteInts(dir_ / "progress", {level});
}

namespace {

std::optional<long> WindowPid(Display* d, ::Window w) {
  // With only_if_exists set to True, None means no client has ever defined the atom, so no window
  // can carry a pid.
  const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
  if (pid_atom == None) return std::nullopt;
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                         &data) != Success ||
      !data) {
    return std::nullopt;
  }
  std::optional<long> pid;
  // Xlib hands format-32 property data back as an array of long, so a long is read, not a 32-bit
  // int.
  if (n == 1 && format == 32) pid = *reinterpret_cast<long*>(data);
  XFree(data);
  return pid;
}

::Window FindWindow(Display* d, ::Window root, pid_t pid) {
  ::Window parent, *children = nullptr;
  unsigned int count = 0;
  // XQueryTree overwrites root. On failure, 0 means not found.
  if (!XQueryTree(d, root, &root, &parent, &children, &count)) return 0;
  ::Window found = 0;
  // Depth first, stopping at the first viewable window with the pid. A child whose pid does not
  // match, or that is not viewable, is searched in turn.
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attrs;
    if (WindowPid(d, children[i]) == pid && XGetWindowAttributes(d, children[i], &attrs) &&
        attrs.map_state == IsViewable) {
      found = children[i];
    } else {
      found = FindWindow(d, children[i], pid);
    }
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries) {
  std::vector<std::string> env;
  // The name keeps its '=', so "DISPLAY=:1" gives "DISPLAY=" and never matches an entry such as
  // "DISPLAYX=1".
  auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& given : entries) replaced = replaced || name(given) == name(entry);
    if (!replaced) env.push_back(entry);
  }
  // The given entries go last, after every inherited entry they did not replace.
  env.insert(env.end(), entries.begin(), entries.end());
  return env;
}

namespace {

// The pointers point into strings, so they stay valid only while strings lives unchanged. The
// trailing null ends the exec array.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

Game::Game(const Install& install, fs::path cwd, Where where,
           const std::vector<std::string>& args) {
  input_display_ = where.input_display.empty() ? where.display : where.input_display;
  // Added to where.env so EnvironmentWith replaces any inherited DISPLAY.
  if (!where.display.empty()) where.env.push_back("DISPLAY=" + where.display);
  // A game run as another user may not read the checkout (a private home or temporary folder),
  // so the sanitizers' suppression files it is pointed at go beside it.
  if (!where.wrapper.empty()) {
    for (const char* name : {"LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
      const char* value = std::getenv(name);
      constexpr std::string_view kKey = "suppressions=";
      std::string options = value ? value : "";
      const auto at = options.find(kKey);
      if (at == std::string::npos) continue;
      const auto from = at + kKey.size();
      // Example: "detect_leaks=1:suppressions=/a/s.supp:x=1" gives the path /a/s.supp. With no ':'
      // after it, npos is clamped to the end of the string. Only the first "suppressions=" is
      // rewritten.
      const auto end = std::min(options.find(':', from), options.size());
      const fs::path copy = install.Dir() / (std::string(name) + ".supp");
      std::error_code ec;
      fs::copy_file(options.substr(from, end - from), copy, fs::copy_options::overwrite_existing,
                    ec);
      // Read for everyone so a game run as another user can open the copy. Copy and permission
      // errors are ignored through ec.
      fs::permissions(copy, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                      ec);
      options.replace(from, end - from, copy.string());
      where.env.push_back(std::string(name) + "=" + options);
    }
  }
  std::vector<std::string> env = EnvironmentWith(where.env);
  stderr_path_ = install.Dir() / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's fd 2 goes to stderr.txt, which is truncated each time a Game starts in the same
  // Install.
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<std::string> command = where.wrapper;
  command.push_back(install.Binary().string());
  command.insert(command.end(), args.begin(), args.end());
  // A wrapper execs the binary in the same process, so the window still carries this pid.
  if (posix_spawnp(&pid_, command[0].c_str(), &actions, nullptr, Pointers(command).data(),
                   Pointers(env).data()) != 0) {
    // A pid of -1 marks a failed spawn, which Running, WaitExit and the destructor all check.
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  display_ = XOpenDisplay(where.display.empty() ? nullptr : where.display.c_str());
  // Without a process or a display the Game stays windowless, and HasWindow reports false.
  if (pid_ < 0 || !display_) return;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // Polling stops once the process ends, so a game that opens no window does not cost the full 10
  // seconds.
  while (Clock::now() < deadline && Running()) {
    window_ = FindWindow(display_, DefaultRootWindow(display_), pid_);
    if (window_) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!window_) return;
  XWindowAttributes attrs;
  XGetWindowAttributes(display_, window_, &attrs);
  ::Window child;
  // Stores the client area's top-left corner in root coordinates. Origin re-queries it later.
  XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x_, &y_, &child);
  w_ = attrs.width;
  h_ = attrs.height;
}

Game::~Game() {
  // Only a child not yet reaped is killed. waitpid then reaps it so no zombie is left.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (display_) XCloseDisplay(display_);
}

std::string Game::Caption() const {
  char* name = nullptr;
  std::string caption;
  // XFetchName can succeed and still leave name null when the window has no name.
  if (XFetchName(display_, window_, &name) && name) {
    caption = name;
    XFree(name);
  }
  return caption;
}

void Xdotool(const std::vector<std::string>& args, const std::string& display) {
  std::vector<char*> argv;
  // A static array is used because argv needs a non-const char*.
  static char kXdotool[] = "xdotool";
  argv.push_back(kXdotool);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env;
  if (!display.empty()) env = EnvironmentWith({"DISPLAY=" + display});
  std::vector<char*> envp = Pointers(env);
  pid_t pid;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(),
                   display.empty() ? environ : envp.data()) != 0) {
    throw std::runtime_error("cannot run xdotool");
  }
  // The exit status is ignored. Waiting ensures the action (with --sync, the motion) is done
  // before returning.
  waitpid(pid, nullptr, 0);
}

std::pair<int, int> Game::Origin() const {
  int x = x_, y = y_;
  ::Window child;
  if (window_) {
    // Re-queried because a window manager may have moved the window. Without a window, the origin
    // stored at start is used.
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  }
  return {x, y};
}

void Game::MoveTo(int x, int y) const {
  const auto [ox, oy] = Origin();
  // Client coordinates become root coordinates: with origin (100, 50), MoveTo(20, 30) moves to
  // (120, 80).
  Xdotool({"mousemove", "--sync", std::to_string(ox + x), std::to_string(oy + y)}, input_display_);
}

void Game::Click() const {
  Xdotool({"click", "1"}, input_display_);
}

void Game::Key(const std::string& key) const {
  Xdotool({"key", key}, input_display_);
}

void Game::SendCloseRequest() const {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window_;
  ev.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, XSendEvent delivers to the client that created the window, as a
  // window manager's close request would.
  XSendEvent(display_, window_, False, NoEventMask, &ev);
  XFlush(display_);
}

std::vector<std::uint32_t> Game::Screenshot() const {
  std::vector<std::uint32_t> out;
  XImage* img = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(w_),
                          static_cast<unsigned>(h_), AllPlanes, ZPixmap);
  if (!img) return out;
  out.resize(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_));
  for (int y = 0; y < h_; ++y) {
    // The mask drops any bits above 24, leaving 0x00RRGGBB. Pixels are stored row-major at y * w_
    // + x.
    for (int x = 0; x < w_; ++x) out[y * w_ + x] = XGetPixel(img, x, y) & 0xFFFFFF;
  }
  XDestroyImage(img);
  return out;
}

Rgb Game::PixelAt(int x, int y) const {
  const auto shot = Screenshot();
  // Grabs a whole screenshot per call. {-1, -1, -1} means the grab failed, and x and y must lie
  // inside the client area.
  return shot.empty() ? Rgb{-1, -1, -1} : ToRgb(shot[y * w_ + x]);
}

bool Game::WaitFor(const std::function<bool(const std::vector<std::uint32_t>&)>& pred,
                   std::chrono::milliseconds timeout) const {
  const auto deadline = Clock::now() + timeout;
  // The do-while makes at least one grab even with a zero timeout.
  do {
    const auto shot = Screenshot();
    if (!shot.empty() && pred(shot)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < deadline);
  return false;
}

bool Game::WaitForPixel(int x, int y, Rgb colour, std::chrono::milliseconds timeout) const {
  return WaitFor([&](const auto& shot) { return ToRgb(shot[y * w_ + x]) == colour; }, timeout);
}

bool Game::Running() {
  if (exited_ || pid_ <= 0) return false;
  // WNOHANG keeps this a poll. Once the child is reaped, status_ holds its status and later calls
  // skip waitpid, since a child can be reaped only once.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  return !exited_;
}

std::optional<int> Game::WaitExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = Clock::now() + timeout;
  while (Running() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // nullopt on timeout or when the process ended by a signal rather than an exit.
  if (!exited_ || !WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

const std::string& Game::StderrText() {
  std::ifstream in(stderr_path_);
  // The file is re-read on every call because the child may keep writing. The returned reference
  // stays valid until the next call.
  stderr_text_.assign(std::istreambuf_iterator<char>(in), {});
  return stderr_text_;
}

}  // namespace e2e
