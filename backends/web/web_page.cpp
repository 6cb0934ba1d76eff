#include "backends/web/web_page.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "backends/web/virtual_pointer.h"
#include "platform/canvas.h"

namespace platform {

namespace {

// The frame goes to the canvas through one ImageData over the wasm memory, so a put copies only
// the changed rectangle. The view is made again when the memory grew (its old buffer is gone).
EM_JS(void, web_page_put,
      (const char* selector, const std::uint8_t* rgba, int x, int y, int w, int h), {
        var page = Module.skerrilanPage || (Module.skerrilanPage = {});
        if (!page.context) {
          page.context =
              document.querySelector(UTF8ToString(selector)).getContext('2d', {alpha : false});
        }
        if (!page.image || page.image.data.buffer != HEAPU8.buffer || page.pixels != rgba) {
          page.image =
              new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 640 * 640 * 4), 640, 640);
          page.pixels = rgba;
        }
        page.context.putImageData(page.image, 0, 0, x, y, w, h);
      });

// The page draws the virtual pointer; it is no part of the game's frame.
EM_JS(void, web_page_pointer, (double x, double y), {
  if (Module.onPointer) Module.onPointer(x, y);
});

}  // namespace

struct WebPage::Events {
  static EM_BOOL Mouse(int type, const EmscriptenMouseEvent* e, void* data) {
    auto& page = *static_cast<WebPage*>(data);
    switch (type) {
      case EMSCRIPTEN_EVENT_MOUSEDOWN:
        if (!page.captured_) {
          // Inside the press's own handler, as the browser wants it.
          if (!page.handlers_.capture_click || page.handlers_.capture_click()) {
            emscripten_request_pointerlock(page.selector_.c_str(), EM_TRUE);
          }
        } else if (e->button == 0) {
          page.state_.LeftButton(true);
        }
        return EM_TRUE;
      case EMSCRIPTEN_EVENT_MOUSEUP:
        if (e->button == 0) page.state_.LeftButton(false);
        return EM_TRUE;
      case EMSCRIPTEN_EVENT_MOUSEMOVE:
        if (page.captured_) page.MovedBy(e->movementX, e->movementY);
        return EM_FALSE;
    }
    return EM_FALSE;
  }

  static EM_BOOL Key(int, const EmscriptenKeyboardEvent* e, void* data) {
    auto& page = *static_cast<WebPage*>(data);
    // The game's codes are ASCII with letters in upper case, as keyCode gives them.
    if (!e->repeat) page.state_.KeyDown(static_cast<int>(e->keyCode));
    return EM_FALSE;  // the browser's own keys (reload, zoom) keep working
  }

  static EM_BOOL LockChange(int, const EmscriptenPointerlockChangeEvent* e, void* data) {
    auto& page = *static_cast<WebPage*>(data);
    const bool captured = e->isActive != 0;
    if (captured == page.captured_) return EM_FALSE;
    page.captured_ = captured;
    if (captured) {
      // Whatever was pressed before the capture is no input for the game.
      page.state_.FocusChanged();
      page.MeasureScale();
    } else {
      // The browser releases the pointer on Escape and keeps that key to itself.
      page.state_.KeyDown(kKeyEscape);
    }
    if (page.handlers_.captured) page.handlers_.captured(captured);
    return EM_FALSE;
  }

  static const char* BeforeUnload(int, const void*, void* data) {
    auto& page = *static_cast<WebPage*>(data);
    if (page.handlers_.leaving) page.handlers_.leaving();
    return nullptr;  // no question to the player
  }

  static EM_BOOL Visibility(int, const EmscriptenVisibilityChangeEvent* e, void* data) {
    auto& page = *static_cast<WebPage*>(data);
    // A page that is hidden may be thrown away without another word.
    if (e->hidden && page.handlers_.leaving) page.handlers_.leaving();
    return EM_FALSE;
  }

  static EM_BOOL Resize(int, const EmscriptenUiEvent*, void* data) {
    static_cast<WebPage*>(data)->MeasureScale();
    return EM_FALSE;
  }
};

WebPage::WebPage(std::string selector, Handlers handlers)
    : selector_(std::move(selector)),
      handlers_(std::move(handlers)),
      rgba_(std::size_t{Canvas::kWidth} * Canvas::kHeight * 4, 0xFF) {
  const char* canvas = selector_.c_str();
  const EMSCRIPTEN_RESULT results[] = {
      emscripten_set_mousedown_callback(canvas, this, EM_TRUE, Events::Mouse),
      emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE,
                                      Events::Mouse),
      emscripten_set_mousemove_callback(canvas, this, EM_TRUE, Events::Mouse),
      emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, Events::Key),
      emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE,
                                                Events::LockChange),
      emscripten_set_beforeunload_callback(this, Events::BeforeUnload),
      emscripten_set_visibilitychange_callback(this, EM_TRUE, Events::Visibility),
      emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE,
                                     Events::Resize),
  };
  for (const EMSCRIPTEN_RESULT r : results) {
    if (r != EMSCRIPTEN_RESULT_SUCCESS) {
      std::fprintf(stderr, "skerrilan: cannot listen on the page (%s): error %d\n", canvas, r);
    }
  }
  MeasureScale();
}

WebPage::~WebPage() {
  emscripten_html5_remove_all_event_listeners();
}

void WebPage::MeasureScale() {
  double w = 0, h = 0;
  if (emscripten_get_element_css_size(selector_.c_str(), &w, &h) == EMSCRIPTEN_RESULT_SUCCESS &&
      w > 0) {
    scale_ = Canvas::kWidth / w;
  }
}

void WebPage::MovedBy(long dx, long dy) {
  const double gx = carry_x_ + dx * scale_, gy = carry_y_ + dy * scale_;
  const double wx = std::floor(gx), wy = std::floor(gy);
  carry_x_ = gx - wx;
  carry_y_ = gy - wy;
  const std::int64_t x = state_.PointerX(), y = state_.PointerY();
  const std::int64_t to_x = VirtualPointerMove(x, static_cast<std::int64_t>(wx), Canvas::kWidth);
  const std::int64_t to_y = VirtualPointerMove(y, static_cast<std::int64_t>(wy), Canvas::kHeight);
  if (to_x == x && to_y == y) return;
  state_.PointerBy(static_cast<int>(to_x - x), static_cast<int>(to_y - y));
  ShowPointer();
}

void WebPage::MoveMouse(int x, int y) {
  state_.WarpTo(x, y);
  carry_x_ = carry_y_ = 0;
  ShowPointer();
}

void WebPage::ShowPointer() const {
  web_page_pointer(static_cast<double>(state_.PointerX()), static_cast<double>(state_.PointerY()));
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
    web_page_put(selector_.c_str(), rgba_.data(), in.x, in.y, in.w, in.h);
    ++puts_;
  }
}

}  // namespace platform
