/*
 * The test's own Xlib connection reads a window's geometry, caption, size hints, map state,
 * pointer and pixels straight from the server, and acts on windows the way a window manager would:
 * delete requests, focus, mapping, resizing, and a white cover window. One XClient is opened on
 * first use and shared by every test through SharedXClient. Each method that changes server state
 * ends with XSync, so the server has handled the request before the method returns. Test input
 * goes through Xdo, which runs xdotool in the shell.
 */
#include "x_client.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdlib>

namespace xtest {

// Tries up to 150 times, 20 ms apart, about three seconds in all; if every attempt fails, display_
// stays null and ok() reports false.
XClient::XClient() : display_(nullptr) {
  // Xvfb regenerates itself when its last client leaves, and refuses connections meanwhile.
  for (int attempt = 0; attempt < 150 && !display_; ++attempt) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) usleep(20000);
  }
}

XClient::~XClient() {
  if (display_) XCloseDisplay(display_);
}

int XClient::ScreenWidth() const {
  return DisplayWidth(display_, DefaultScreen(display_));
}
int XClient::ScreenHeight() const {
  return DisplayHeight(display_, DefaultScreen(display_));
}

Rect XClient::ClientArea(Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, window, &attributes);
  Rect r;
  Window child;
  // Translating the window's origin (0, 0) into root coordinates gives its place on the screen;
  // the returned child is not used.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &r.x, &r.y, &child);
  r.width = attributes.width;
  r.height = attributes.height;
  return r;
}

std::string XClient::Caption(Window window) {
  // SDL sets the caption as UTF-8 in _NET_WM_NAME, which is what window managers show.
  Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string caption;
  // For the 8-bit property SDL sets, count is the caption's length in bytes, so the text is copied
  // without relying on a terminator.
  if (XGetWindowProperty(display_, window, name, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    caption.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return caption;
}

Rect XClient::MinSize(Window window) {
  return SizeHint(window, true);
}

Rect XClient::MaxSize(Window window) {
  return SizeHint(window, false);
}

// The min or max pair is taken only when its flag is set in WM_NORMAL_HINTS; otherwise the Rect
// stays all zeros.
Rect XClient::SizeHint(Window window, bool min) {
  XSizeHints hints{};
  long supplied = 0;
  Rect r;
  if (XGetWMNormalHints(display_, window, &hints, &supplied) &&
      (hints.flags & (min ? PMinSize : PMaxSize))) {
    r.width = min ? hints.min_width : hints.max_width;
    r.height = min ? hints.min_height : hints.max_height;
  }
  return r;
}

bool XClient::Viewable(Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
}

void XClient::Pointer(int* x, int* y) {
  Window root, child;
  int wx, wy;
  unsigned mask;
  XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, x, y, &wx, &wy, &mask);
}

std::vector<std::uint32_t> XClient::Pixels(Window window, int width, int height) {
  std::vector<std::uint32_t> pixels;
  XImage* image = XGetImage(display_, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.reserve(std::size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    // Masking to 24 bits keeps only RGB, so the values compare directly with Pattern's frames; a
    // failed XGetImage gives an empty vector.
    for (int x = 0; x < width; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
  }
  XDestroyImage(image);
  return pixels;
}

void XClient::SendDeleteRequest(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // A WM_PROTOCOLS client message naming WM_DELETE_WINDOW, sent straight to the window with no
  // event mask, reaches the window's owner as a window manager's close would.
  event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

Window XClient::MapCover(Rect area) {
  const int screen = DefaultScreen(display_);
  XSetWindowAttributes attributes{};
  // Override-redirect keeps a window manager from moving or decorating the cover, so it sits
  // exactly over area.
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(display_, screen);
  attributes.event_mask = ExposureMask;
  Window cover =
      XCreateWindow(display_, DefaultRootWindow(display_), area.x, area.y, unsigned(area.width),
                    unsigned(area.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XMapRaised(display_, cover);
  // Mapped and painted once its first exposure has come.
  XEvent event;
  // Blocks until the cover's first Expose arrives; ExposureMask is selected above for this wait.
  XWindowEvent(display_, cover, ExposureMask, &event);
  XSync(display_, False);
  return cover;
}

void XClient::Destroy(Window window) {
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

void XClient::Focus(Window window) {
  XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

void XClient::Unmap(Window window) {
  XUnmapWindow(display_, window);
  XSync(display_, False);
}

void XClient::Map(Window window) {
  XMapWindow(display_, window);
  XSync(display_, False);
}

void XClient::Resize(Window window, int width, int height) {
  XResizeWindow(display_, window, unsigned(width), unsigned(height));
  XSync(display_, False);
}

XClient& SharedXClient() {
  // Created on the first call and kept until the program exits.
  static XClient client;
  return client;
}

Window XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Gives 0 when SDL has no window-manager info or the window is not on X11; callers assert a
  // non-zero result.
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

bool Xdo(const std::string& args) {
  // xdotool's output is discarded; only its exit status, returned by system, decides the result.
  return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace xtest
