// The Win32 window: creating it at its scale, its messages as the game's input, the GDI present.
#include "backends/win32/win32_window.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>

#include "backends/win32/wide.h"
#include "platform/canvas.h"

namespace platform {
namespace {

// Registered once per process; Open accepts an existing registration, so a second window reuses
// it.
constexpr wchar_t kClassName[] = L"SkerrilanWindow";
// No thick frame and no maximise box, so the client area keeps the size Open gives it.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = 0;
constexpr int kIconId = 1;

// Effective DPI (type 0) from the monitor, with shcore.dll loaded only for the call. If that
// library, the function or the call fails, the screen's LOGPIXELSY is used, and 96 if even that is
// not positive.
int MonitorDpi(HMONITOR monitor) {
  // GetDpiForMonitor lives in shcore.dll, which older systems lack: look it up.
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
    auto fn = reinterpret_cast<GetDpiForMonitorFn>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
    UINT x = 0, y = 0;
    const bool ok = fn && SUCCEEDED(fn(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y));
    FreeLibrary(shcore);
    if (ok && y > 0) return static_cast<int>(y);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

}  // namespace

// Virtual keys of letters and digits share their ASCII codes, so 'Q' gives 81. Every key not
// listed gives -1, which still reaches the input state.
int GameKeyCode(WPARAM key) {
  switch (key) {
    case VK_ESCAPE:
      return platform::kKeyEscape;
    case VK_BACK:
      return platform::kKeyBackspace;
    case VK_PRIOR:
      return platform::kKeyPageUp;
    case VK_NEXT:
      return platform::kKeyPageDown;
    case VK_F1:
      return platform::kKeyF1;
    default:
      break;
  }
  // The virtual keys of letters follow the layout's letters.
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return static_cast<int>(key);
  return -1;
}

// GetKeyState's result is negative while the key is down, and it reflects the keyboard as of the
// message being handled.
static int GameModifiers() {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  return (ctrl ? platform::kCtrl : 0) | (shift ? platform::kShift : 0);
}

// The steps run in a set order: register the class, pick the monitor, size the room and the scale,
// then create the window with this object as its creation parameter, so that Procedure can attach
// it.
std::unique_ptr<Win32Window> Win32Window::Open(int width, int height, const std::wstring& caption,
                                               std::string* error, int scale) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  auto fail = [&](const char* what) -> std::unique_ptr<Win32Window> {
    if (error) *error = std::string(what) + ": " + ErrorText(GetLastError());
    return nullptr;
  };
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = &Procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconId));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  wc.lpszClassName = kClassName;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return fail("cannot register the window class");
  }

  // The primary screen's centre picks a monitor, then that monitor's own centre replaces it. If
  // GetMonitorInfoW fails, mi stays zero and the room below clamps to 0.
  POINT centre{GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2};
  const HMONITOR monitor = MonitorFromPoint(centre, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (GetMonitorInfoW(monitor, &mi)) {
    centre = {(mi.rcMonitor.left + mi.rcMonitor.right) / 2,
              (mi.rcMonitor.top + mi.rcMonitor.bottom) / 2};
  }
  // What the frame takes around the client area, so that the whole window fits the work area.
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  // The larger side is what both scale functions measure against the monitor.
  const int size = std::max(width, height);
  std::unique_ptr<Win32Window> self(new Win32Window);
  // The work area less the frame's thickness: a 1920-pixel-wide work area with a 16-pixel-wide
  // frame leaves 1904.
  self->screen_w_ = std::max(0, int(mi.rcWork.right - mi.rcWork.left - (frame.right - frame.left)));
  self->screen_h_ = std::max(0, int(mi.rcWork.bottom - mi.rcWork.top - (frame.bottom - frame.top)));
  // AutoScale gets the monitor's full height and DPI; a scale asked for is checked by FittingScale
  // against the room left by the work area.
  self->scale_ = scale == kAutoScale
                     ? AutoScale(size, mi.rcMonitor.bottom - mi.rcMonitor.top, MonitorDpi(monitor))
                     : FittingScale(scale, size, self->screen_w_, self->screen_h_);
  self->state_ = InputState(self->scale_);
  // A full canvas of zeroes, black, which WM_PAINT shows until the first Present; its size is the
  // canvas's, whatever width and height were passed.
  self->frame_.assign(std::size_t{Canvas::kWidth} * Canvas::kHeight, 0);

  const int client_w = width * self->scale_, client_h = height * self->scale_;
  RECT outer{0, 0, client_w, client_h};
  AdjustWindowRectEx(&outer, kStyle, FALSE, kExStyle);
  // The client area, not the frame, is centred.
  const int x = centre.x - client_w / 2 + outer.left;
  const int y = centre.y - client_h / 2 + outer.top;
  // self.get() travels as lpCreateParams, which Procedure stores when WM_NCCREATE arrives.
  self->hwnd_ =
      CreateWindowExW(kExStyle, kClassName, caption.c_str(), kStyle, x, y, outer.right - outer.left,
                      outer.bottom - outer.top, nullptr, nullptr, instance, self.get());
  if (!self->hwnd_) return fail("cannot create the window");
  ShowWindow(self->hwnd_, SW_SHOW);
  UpdateWindow(self->hwnd_);
  SetForegroundWindow(self->hwnd_);
  // Messages raised by showing and activating the window are handled before Open returns.
  self->PumpMessages();
  return self;
}

Win32Window::~Win32Window() {
  if (hwnd_) {
    // The pointer is cleared first, so messages sent while the window is destroyed go to
    // DefWindowProcW and not to this half-destroyed object.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

LRESULT CALLBACK Win32Window::Procedure(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // WM_NCCREATE is the first message carrying lpCreateParams; any message before it finds no user
  // data and goes to DefWindowProcW.
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<Win32Window*>(create->lpCreateParams)->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wparam, lparam);
  // The observer sees each message before Handle changes the input state for it.
  if (self->observer_) self->observer_(msg, wparam, lparam);
  return self->Handle(msg, wparam, lparam);
}

LRESULT Win32Window::Handle(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_MOUSEMOVE:
      // Signed: with the capture, positions left of or above the client area are negative.
      state_.PointerAt(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      return 0;
    case WM_LBUTTONDOWN:
      // Held from here to the release, motion keeps coming from outside the window.
      SetCapture(hwnd_);
      state_.PointerAt(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      state_.LeftButton(true);
      return 0;
    case WM_LBUTTONUP:
      state_.PointerAt(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      state_.LeftButton(false);
      ReleaseCapture();
      return 0;
    case WM_KEYDOWN:
      // Bit 30: the key was already down, an auto-repeat.
      if (!(lparam & (LPARAM{1} << 30))) state_.KeyDown(GameKeyCode(wparam), GameModifiers());
      return 0;
    case WM_KEYUP:
      state_.KeyUp(GameKeyCode(wparam));
      return 0;
    case WM_CLOSE:
      // The window stays until the game ends.
      state_.CloseRequest();
      return 0;
    case WM_ACTIVATEAPP:
      state_.FocusChanged();
      // A key held down since another program had the keyboard goes on repeating into this
      // window, and its first repeat may not say it was down already: no press made here.
      if (wparam) {
        // Virtual keys 1 to 254; only those with a game code are looked at, and GetAsyncKeyState's
        // high bit says the key is down now.
        for (int key = 1; key < 255; ++key) {
          const int code = GameKeyCode(static_cast<WPARAM>(key));
          if (code >= 0 && (GetAsyncKeyState(key) & 0x8000)) state_.KeyHeldOnFocus(code);
        }
      }
      return 0;
    case WM_ERASEBKGND:
      // The background is reported erased, so nothing is painted over the frame before WM_PAINT
      // redraws it.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(hwnd_, &ps);
      // Device pixels become canvas pixels by division, which truncates, and the + 2 on each side
      // covers the partial pixels at both ends. At scale 3, rcPaint from 4 to 10 gives x 1 and w 6
      // / 3 + 2 = 4, canvas 1 to 5, device 3 to 15.
      const Rect dirty{ps.rcPaint.left / scale_, ps.rcPaint.top / scale_,
                       (ps.rcPaint.right - ps.rcPaint.left) / scale_ + 2,
                       (ps.rcPaint.bottom - ps.rcPaint.top) / scale_ + 2};
      Blit(dc, Intersect(dirty, Canvas::FullCanvas()));
      EndPaint(hwnd_, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd_, msg, wparam, lparam);
  }
}

void Win32Window::PumpMessages() {
  MSG msg;
  // Runs until the queue is empty; TranslateMessage adds character messages for the keys, which
  // Handle leaves to DefWindowProcW.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Win32Window::WaitMessages(int timeout_ms) {
  // MWMO_INPUTAVAILABLE also wakes for input already in the queue but seen earlier; a negative
  // timeout becomes 0, a plain poll.
  MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::max(timeout_ms, 0)), QS_ALLINPUT,
                              MWMO_INPUTAVAILABLE);
  PumpMessages();
}

void Win32Window::MoveMouse(int x, int y) {
  // Moves reported before the warp belong to the old position.
  PumpMessages();
  state_.WarpTo(x, y);
  // WindowPosition gives client coordinates, kept to half the int range so that adding the
  // window's screen offset in ClientToScreen stays within a LONG.
  POINT p{static_cast<LONG>(
              std::clamp<std::int64_t>(state_.WindowPosition(x), INT_MIN / 2, INT_MAX / 2)),
          static_cast<LONG>(
              std::clamp<std::int64_t>(state_.WindowPosition(y), INT_MIN / 2, INT_MAX / 2))};
  ClientToScreen(hwnd_, &p);
  SetCursorPos(p.x, p.y);
}

// The source is always the whole canvas-sized frame_, so r is given in canvas pixels, and at scale
// N it covers an area N times as wide and as high on the device.
void Win32Window::Blit(HDC dc, const Rect& r) const {
  if (r.Empty()) return;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = Canvas::kWidth;
  bi.bmiHeader.biHeight = -Canvas::kHeight;  // top-down rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  if (scale_ == 1) {
    // Bottom-up source coordinates even for a top-down image: rows from the buffer's end.
    SetDIBitsToDevice(dc, r.x, r.y, r.w, r.h, r.x, Canvas::kHeight - r.Bottom(), 0, Canvas::kHeight,
                      frame_.data(), &bi, DIB_RGB_COLORS);
  } else {
    // Each canvas pixel is stretched to a scale_ by scale_ block; the source rows are counted from
    // the bottom as in the 1:1 case.
    StretchDIBits(dc, r.x * scale_, r.y * scale_, r.w * scale_, r.h * scale_, r.x,
                  Canvas::kHeight - r.Bottom(), r.w, r.h, frame_.data(), &bi, DIB_RGB_COLORS,
                  SRCCOPY);
  }
}

void Win32Window::Present(const Canvas& canvas, std::span<const Rect> changed) {
  Present(canvas.Pixels(), changed);
}

// pixels must hold a whole canvas, rows of Canvas::kWidth. Only the rows inside each box that
// differ are copied into frame_, and a box is sent once any of its rows differed; all boxes share
// one device context, GdiFlush pushes batched drawing out before it is released, and uploads_
// counts calls that sent anything.
void Win32Window::Present(const std::uint32_t* pixels, std::span<const Rect> changed) {
  std::vector<Rect> differing;
  for (const Rect& given : changed) {
    // Clipped to the canvas, so a box partly outside is cut down, and one wholly outside has no
    // rows.
    const Rect r = Intersect(given, Canvas::FullCanvas());
    bool differs = false;
    for (int y = r.y; y < r.Bottom(); ++y) {
      const std::size_t row = std::size_t(y) * Canvas::kWidth;
      if (!std::equal(pixels + row + r.x, pixels + row + r.Right(), frame_.begin() + row + r.x)) {
        std::copy(pixels + row + r.x, pixels + row + r.Right(), frame_.begin() + row + r.x);
        differs = true;
      }
    }
    if (differs) differing.push_back(r);
  }
  if (differing.empty()) return;
  const HDC dc = GetDC(hwnd_);
  for (const Rect& r : differing) Blit(dc, r);
  GdiFlush();
  ReleaseDC(hwnd_, dc);
  ++uploads_;
}

}  // namespace platform
