// placeholder until the canvas lands
#include "platform/canvas.h"

namespace platform {
Canvas::Canvas() : pixels_(kWidth * kHeight, 0) {}
void Canvas::SetColor(int r, int g, int b) { color_ = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b); }
void Canvas::SetClearColor(int r, int g, int b) { clear_ = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b); }
void Canvas::SetLineWidth(float w) { line_width_ = w; }
void Canvas::DrawLine(float, float, float, float, bool) {}
void Canvas::Plot(float, float) {}
void Canvas::DrawRect(float, float, float, float) {}
void Canvas::DrawImage(const Image&, float, float) {}
void Canvas::DrawText(std::string_view, float, float) {}
int Canvas::TextWidth(std::string_view t) const { return 8 * int(t.size()); }
int Canvas::TextHeight(std::string_view) const { return 16; }
void Canvas::Cls() { pixels_.assign(pixels_.size(), clear_); }
}  // namespace platform
