// The page's input and picture on Emscripten's HTML5 API and the Pointer Events.

#include "backends/web/web_page.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>

#include "platform/canvas.h"

namespace platform {

namespace {

// The frame goes to the canvas through one ImageData over the wasm memory, so a put copies only
// the changed rectangle. The view is made again when the memory grew (its old buffer is gone).
// The canvas hands its drawing to an OffscreenCanvas where the browser has one: its frames go to
// the compositor on their own, not through the page's paint and commit each frame, which were most
// of the main thread's time per frame. The page's readback (Module.skerrilanPixels) reads it.
EM_JS(void, web_page_put,
      (const char* selector, const std::uint8_t* rgba, int x, int y, int w, int h), {
        var page = Module.skerrilanPage || (Module.skerrilanPage = {});
        if (!page.context) {
          var canvas = document.querySelector(UTF8ToString(selector));
          var target =
              canvas.transferControlToOffscreen ? canvas.transferControlToOffscreen() : canvas;
          page.context = target.getContext('2d', {alpha : false});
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

// Fingers through Pointer Events, whose positions keep the fractions of a CSS pixel that
// Emscripten's touch events drop. Taking the touch's default keeps the browser from scrolling,
// zooming and making up mouse events for it (which would ask for a pointer lock).
EM_JS(void, web_page_listen_touch, (const char* selector, void* page), {
  var canvas = document.querySelector(UTF8ToString(selector));
  var kinds = {pointerdown : 0, pointermove : 1, pointerup : 2, pointercancel : 3};
  var handle = function(e) {
    if (e.pointerType != 'touch') return;
    e.preventDefault();
    Module._skerrilan_page_touch(page, kinds[e.type], e.pointerId, e.clientX, e.clientY,
                                 e.timeStamp);
  };
  for (var type in kinds) canvas.addEventListener(type, handle, {passive : false});
  var prevent = function(e) {
    e.preventDefault();
  };
  canvas.addEventListener('touchstart', prevent, {passive : false});
  canvas.addEventListener('touchmove', prevent, {passive : false});
  canvas.addEventListener('touchend', prevent, {passive : false});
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
          page.State().LeftButton(true);
        }
        return EM_TRUE;
      case EMSCRIPTEN_EVENT_MOUSEUP:
        if (e->button == 0) page.State().LeftButton(false);
        return EM_TRUE;
      case EMSCRIPTEN_EVENT_MOUSEMOVE:
        if (page.captured_) {
          page.input_.MouseBy(e->movementX, e->movementY);
        }
        return EM_FALSE;
    }
    return EM_FALSE;
  }

  static EM_BOOL Key(int, const EmscriptenKeyboardEvent* e, void* data) {
    auto& page = *static_cast<WebPage*>(data);
    const int code = GameKeyCodeOf(e->key, static_cast<int>(e->keyCode));
    // Modified keys are the browser's (reload, zoom, find), but for the game's undo and redo;
    // Shift is the arrows' own.
    if (e->altKey || e->metaKey) return EM_FALSE;
    if (e->ctrlKey && code != 'Z' && code != 'Y') return EM_FALSE;
    const bool plays = page.input_.KeyDown(code, e->ctrlKey != 0, e->shiftKey != 0, e->repeat != 0);
    // The playing keys would scroll the page; the others keep the browser's meaning.
    return plays ? EM_TRUE : EM_FALSE;
  }

  static EM_BOOL LockChange(int, const EmscriptenPointerlockChangeEvent* e, void* data) {
    auto& page = *static_cast<WebPage*>(data);
    const bool captured = e->isActive != 0;
    if (captured == page.captured_) return EM_FALSE;
    page.captured_ = captured;
    if (captured) {
      // Whatever was pressed before the capture is no input for the game.
      page.State().FocusChanged();
      page.MeasureScale();
    } else {
      // The browser releases the pointer on Escape and keeps that key to itself.
      page.State().KeyDown(kKeyEscape);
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
      input_([this] {
        if (handlers_.start_run) handlers_.start_run();
      }),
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
  web_page_listen_touch(canvas, this);
  MeasureScale();
}

WebPage::~WebPage() {
  emscripten_html5_remove_all_event_listeners();
}

void WebPage::MeasureScale() {
  double w = 0, h = 0;
  if (emscripten_get_element_css_size(selector_.c_str(), &w, &h) == EMSCRIPTEN_RESULT_SUCCESS) {
    input_.SetShownWidth(w);
  }
}

void WebPage::Touched(Touch kind, int id, double x, double y, double ms) {
  switch (kind) {
    case Touch::kStart:
      // The picture may have been fitted anew since the last touch (a turn of the screen).
      MeasureScale();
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
    web_page_put(selector_.c_str(), rgba_.data(), in.x, in.y, in.w, in.h);
    ++puts_;
  }
}

}  // namespace platform

extern "C" EMSCRIPTEN_KEEPALIVE void skerrilan_page_touch(void* page, int kind, int id, double x,
                                                          double y, double ms) {
  static_cast<platform::WebPage*>(page)->Touched(static_cast<platform::WebPage::Touch>(kind), id, x,
                                                 y, ms);
}
