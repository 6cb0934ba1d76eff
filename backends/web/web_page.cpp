// The page's input and picture on Emscripten's HTML5 API and the Pointer Events.

#include "backends/web/web_page.h"

#include <emscripten/emscripten.h>

#include "platform/canvas.h"

namespace platform {

namespace {

// The frame goes to the canvas through one ImageData over the wasm memory, so a put copies only
// the changed rectangle. The view is made again when the memory grew (its old buffer is gone).
// The page hands over the picture's OffscreenCanvas where the browser has one (its frames go to
// the compositor on their own, not through the page's paint and commit), else the canvas.
EM_JS(void, web_page_put, (const std::uint8_t* rgba, int x, int y, int w, int h), {
  var page = Module.skerrilanPage || (Module.skerrilanPage = {});
  if (!page.context) page.context = Module.skerrilanScreen.getContext('2d', {alpha : false});
  if (!page.image || page.image.data.buffer != HEAPU8.buffer || page.pixels != rgba) {
    page.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 640 * 640 * 4), 640, 640);
    page.pixels = rgba;
  }
  page.context.putImageData(page.image, 0, 0, x, y, w, h);
});

// The virtual pointer is drawn beside the picture (frame.js); it is no part of the game's frame.
EM_JS(void, web_page_pointer, (double x, double y), {
  if (Module.onPointer) Module.onPointer(x, y);
});

// The page's listeners reach this page through Module.skerrilanPageAt; the keys the game takes
// from the browser go to the page once, as a table of what KeyboardEvent's key (a letter or "?")
// or keyCode (the rest) gives, without and with Ctrl.
EM_JS(void, web_page_ready, (void* page), {
  var taken = function(key, code, ctrl) {
    var p = _malloc(4);
    stringToUTF8(key, p, 4);
    var out = Module._skerrilan_key_taken(p, code, ctrl) != 0;
    _free(p);
    return out;
  };
  var chars = {};
  var letters = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ?';
  for (var i = 0; i < letters.length; ++i) {
    chars[letters[i]] = [ taken(letters[i], 0, 0), taken(letters[i], 0, 1) ];
  }
  var codes = [];
  for (var code = 0; code < 256; ++code) codes.push([ taken("", code, 0), taken("", code, 1) ]);
  Module.skerrilanPageAt = page;
  if (Module.onKeys) Module.onKeys({chars : chars, codes : codes});
});

}  // namespace

WebPage::WebPage(Handlers handlers)
    : handlers_(std::move(handlers)),
      input_([this] {
        if (handlers_.start_run) handlers_.start_run();
      }),
      rgba_(std::size_t{Canvas::kWidth} * Canvas::kHeight * 4, 0xFF) {
  web_page_ready(this);
}

void WebPage::CaptureClick() {
  if (!captured_ && handlers_.capture_click) handlers_.capture_click();
}

void WebPage::Button(bool down, int button) {
  if (button != 0) return;
  // A press that captures the pointer is none for the game; a release always counts.
  if (!down) {
    State().LeftButton(false);
  } else if (captured_) {
    State().LeftButton(true);
  }
}

void WebPage::MouseBy(double dx, double dy) {
  if (captured_) input_.MouseBy(dx, dy);
}

bool WebPage::KeyTaken(std::string_view key, int key_code, bool ctrl) {
  const int code = GameKeyCodeOf(key, key_code);
  if (ctrl && code != 'Z' && code != 'Y') return false;
  return PageInput::Takes(code, ctrl);
}

bool WebPage::Key(std::string_view key, int key_code, bool ctrl, bool shift, bool alt, bool meta,
                  bool repeat) {
  const int code = GameKeyCodeOf(key, key_code);
  // Modified keys are the browser's (reload, zoom, find), but for the game's undo and redo;
  // Shift is the arrows' own.
  if (alt || meta) return false;
  if (ctrl && code != 'Z' && code != 'Y') return false;
  // The playing keys would scroll the page; the others keep the browser's meaning.
  return input_.KeyDown(code, ctrl, shift, repeat);
}

void WebPage::LockChanged(bool captured) {
  if (captured == captured_) return;
  captured_ = captured;
  if (captured) {
    // Whatever was pressed before the capture is no input for the game.
    State().FocusChanged();
  } else {
    // The browser releases the pointer on Escape and keeps that key to itself.
    State().KeyDown(kKeyEscape);
  }
  if (handlers_.captured) handlers_.captured(captured);
}

void WebPage::Leaving() {
  if (handlers_.leaving) handlers_.leaving();
}

void WebPage::Touched(Touch kind, int id, double x, double y, double ms) {
  switch (kind) {
    case Touch::kStart:
      input_.TouchStart(id, x, y, ms);
      break;
    case Touch::kMove:
      input_.TouchMove(id, x, y);
      break;
    case Touch::kEnd:
      input_.TouchEnd(id, x, y, ms);
      break;
    case Touch::kCancel:
      input_.TouchCancel(id);
      break;
  }
}

void WebPage::MoveMouse(int x, int y) {
  input_.WarpTo(x, y);
  pointer_shown_ = false;
  ShowPointer();
}

void WebPage::ShowPointer() {
  const std::int64_t x = input_.PointerX(), y = input_.PointerY();
  if (pointer_shown_ && x == shown_x_ && y == shown_y_) return;
  pointer_shown_ = true;
  shown_x_ = x;
  shown_y_ = y;
  web_page_pointer(static_cast<double>(x), static_cast<double>(y));
}

void WebPage::Present(const Canvas& canvas, std::span<const Rect> changed) {
  constexpr int kW = Canvas::kWidth;
  for (const Rect& r : changed) {
    const Rect in = Intersect(r, Canvas::FullCanvas());
    if (in.Empty()) continue;
    for (int y = in.y; y < in.Bottom(); ++y) {
      const std::uint32_t* src = canvas.Pixels() + std::size_t(y) * kW + in.x;
      std::uint8_t* dst = rgba_.data() + (std::size_t(y) * kW + in.x) * 4;
      for (int i = 0; i < in.w; ++i, dst += 4) {
        const std::uint32_t p = src[i];
        dst[0] = static_cast<std::uint8_t>(p >> 16);
        dst[1] = static_cast<std::uint8_t>(p >> 8);
        dst[2] = static_cast<std::uint8_t>(p);
      }
    }
    web_page_put(rgba_.data(), in.x, in.y, in.w, in.h);
    ++puts_;
  }
}

}  // namespace platform

// The page's events, as its listeners hand them over (frame.js).
extern "C" {
EMSCRIPTEN_KEEPALIVE void skerrilan_page_touch(void* page, int kind, int id, double x, double y,
                                               double ms) {
  static_cast<platform::WebPage*>(page)->Touched(static_cast<platform::WebPage::Touch>(kind), id, x,
                                                 y, ms);
}
EMSCRIPTEN_KEEPALIVE void skerrilan_page_capture_click(void* page) {
  static_cast<platform::WebPage*>(page)->CaptureClick();
}
EMSCRIPTEN_KEEPALIVE void skerrilan_page_button(void* page, int down, int button) {
  static_cast<platform::WebPage*>(page)->Button(down != 0, button);
}
EMSCRIPTEN_KEEPALIVE void skerrilan_page_mouse_by(void* page, double dx, double dy) {
  static_cast<platform::WebPage*>(page)->MouseBy(dx, dy);
}
// flags: 1 Ctrl, 2 Shift, 4 Alt, 8 Meta, 16 a repeat.
EMSCRIPTEN_KEEPALIVE int skerrilan_page_key(void* page, const char* key, int key_code, int flags) {
  return static_cast<platform::WebPage*>(page)->Key(key, key_code, flags & 1, flags & 2, flags & 4,
                                                    flags & 8, flags & 16)
             ? 1
             : 0;
}
EMSCRIPTEN_KEEPALIVE int skerrilan_key_taken(const char* key, int key_code, int ctrl) {
  return platform::WebPage::KeyTaken(key, key_code, ctrl != 0) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void skerrilan_page_lock(void* page, int captured) {
  static_cast<platform::WebPage*>(page)->LockChanged(captured != 0);
}
EMSCRIPTEN_KEEPALIVE void skerrilan_page_leaving(void* page) {
  static_cast<platform::WebPage*>(page)->Leaving();
}
EMSCRIPTEN_KEEPALIVE void skerrilan_page_shown_width(void* page, double css_px) {
  static_cast<platform::WebPage*>(page)->ShownWidth(css_px);
}
}
