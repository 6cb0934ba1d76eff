#include "app/scene.h"

#include "game/model.h"
#include "platform/canvas.h"
#include "platform/screen.h"

namespace game {

namespace {
// Colour is carried over deliberately: the closing word takes whatever was set last.
void DarkGrey(platform::Canvas& c) {
  c.SetColor(64, 64, 64);
}
}  // namespace

void TEnd::Render(platform::Canvas& canvas) const {
  if (fin != 0) {
    canvas.SetColor(0, 255, 0);
  } else {
    DarkGrey(canvas);
  }
  if (EndImage) canvas.DrawImage(*EndImage, Position->X, Position->Y);
}

void TEnd::RenderAll(platform::Canvas& canvas) {
  for (const auto& end : Ends) {
    if (end) end->Render(canvas);
  }
}

void TObstacle::RenderAll(platform::Canvas& canvas) {
  DarkGrey(canvas);
  for (const auto& o : Obstacles) {
    if (o) canvas.DrawRect(o->Position->X, o->Position->Y, o->Size->X, o->Size->Y);
  }
}

void TLine::Render(platform::Canvas& canvas) const {
  if (err == 1) {
    canvas.SetColor(255, 0, 0);
  } else {
    DarkGrey(canvas);
  }
  canvas.DrawLine(Position->X, Position->Y, EndPosition->X, EndPosition->Y, true);
}

void TLine::RenderAll(platform::Canvas& canvas) {
  if (DoneLines) {
    for (const auto& line : *DoneLines) line->Render(canvas);
  }
  for (const auto& line : Lines) {
    if (line) line->Render(canvas);
  }
}

void RenderGame(platform::Canvas& canvas, platform::Screen& screen) {
  if (Finished != 0) {
    static constexpr const char* kWord = "fertig";
    const int h = canvas.TextHeight(kWord);
    const auto y = static_cast<float>(320 - h / 2);
    const int w = canvas.TextWidth(kWord);
    const auto x = static_cast<float>(320 - w / 2);
    canvas.DrawText(kWord, x, y);
  } else {
    TEnd::RenderAll(canvas);
    TObstacle::RenderAll(canvas);
    TLine::RenderAll(canvas);
  }
  screen.PresentAll(canvas);
  canvas.Cls();
}

}  // namespace game
