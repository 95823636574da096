/*
 * Computes the Palette Room's geometry, strip navigation, frame shading, zoom steps and settings
 * I/O as plain integer and floating-point functions that never draw. ZoomIn and ZoomOut produce
 * the picture size that LayOutRoom turns into rectangles and a visible strip count. The strip
 * moves take that count as v, and StripKeepVisible reconciles an old cursor with a new layout. The
 * settings functions open the settings file afresh through IniDocument on every call, so no state
 * is kept between calls.
 */
#include "palette_room/palette_room_layout.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/ini_file.h"
#include "core/settings.h"

RoomLayout LayOutRoom(int W, int H, int pictureWidth, int pictureHeight, double frameWidth,
                      int count) {
  RoomLayout l;
  l.W = W;
  l.H = H;
  l.marginX = W / 64;
  l.marginY = H / 32;
  l.baseWidth = W / 3;
  l.baseHeight = H / 3;
  l.largestWidth = W - 2 * (W / 64);
  l.largestHeight = H - 2 * (H / 32) - H / 24 - H / 64;

  l.picture = {W / 2 - pictureWidth / 2, H / 32, pictureWidth, pictureHeight};
  // The height is divided by 50 before the width factor is applied, so a height of 360 with width
  // 1.5 gives 7 * 1.5 = 10 rings, and a picture under 50 pixels high gets no frame at all.
  l.frame = static_cast<int>((pictureHeight / 50) * frameWidth);
  l.image = {l.picture.x + l.frame, l.picture.y + l.frame, pictureWidth - 2 * l.frame,
             pictureHeight - 2 * l.frame};

  l.lineHeight = (H / 3) / 20;
  l.glyphWidth = std::max(0, (W / 2 - (W / 3) / 2 - 2 * (W / 64)) / 40);

  l.pitch = H / 24 + H / 64;
  l.strip = {W / 64, 2 * (H / 32) + pictureHeight, W - 2 * (W / 64), H / 24};
  // At least one strip: even the largest picture leaves room for the highlighted one.
  const int fit = l.pitch > 0 ? (H - 2 * (H / 32) - pictureHeight) / l.pitch : 0;
  // Example: with H = 768 and a picture 256 high, the pitch is 32 + 12 = 44 and fit = (768 - 48 -
  // 256) / 44 = 10. Four palettes show 4 strips and thirty show 10. A fit of 0 still yields one
  // strip because the lower bound is 1.
  l.visible = count <= 0 ? 0 : std::clamp(fit, 1, count);

  l.picker.x = W / 2 - (W / 3) / 2 + W / 3 + 5 * (W / 64);
  l.picker.y = H / 32 + 3 * l.lineHeight;
  l.picker.w = std::max(0, W - W / 64 - l.picker.x);
  l.picker.h = std::max(0, H / 3 - 3 * l.lineHeight);
  l.baseSize = pictureWidth == l.baseWidth && pictureHeight == l.baseHeight;
  return l;
}

// ---- strips ------------------------------------------------------------------------------------

namespace {
StripView AtPage(int position, int v) {
  StripView s;
  // Snaps the scroll to a whole page: position 23 with v = 10 gives scroll 20 and cursor 3. End,
  // PageUp and PageDown therefore always land on page boundaries.
  s.scroll = position / v * v;
  s.cursor = position - s.scroll;
  return s;
}
}  // namespace

StripView StripDown(StripView s, int n, int v) {
  if (n <= 0 || v <= 0 || s.Position() >= n - 1) return s;
  // The cursor walks down to the last visible strip, and after that the list scrolls by one. This
  // keeps the highlight on the bottom strip while moving on.
  if (s.cursor < v - 1)
    ++s.cursor;
  else
    ++s.scroll;
  return s;
}

StripView StripUp(StripView s, int n, int v) {
  if (n <= 0 || v <= 0 || s.Position() <= 0) return s;
  if (s.cursor > 0)
    --s.cursor;
  else
    --s.scroll;
  return s;
}

StripView StripHome(StripView s, int n, int v) {
  if (n <= 0 || v <= 0) return s;
  return StripView{};
}

StripView StripEnd(StripView s, int n, int v) {
  if (n <= 0 || v <= 0) return s;
  return AtPage(n - 1, v);
}

StripView StripPageDown(StripView s, int n, int v) {
  if (n <= 0 || v <= 0) return s;
  // Example: from position 5 with v = 10 and n = 12, min(11, 15) = 11, which becomes scroll 10 and
  // cursor 1.
  return AtPage(std::min(n - 1, s.Position() + v), v);
}

StripView StripPageUp(StripView s, int n, int v) {
  if (n <= 0 || v <= 0) return s;
  return AtPage(std::max(0, s.Position() - v), v);
}

StripView StripKeepVisible(StripView s, int n, int v) {
  if (n <= 0 || v <= 0) return s;
  // The position is preserved: a cursor of 7 when v shrinks to 5 becomes scroll + 3 and cursor 4.
  if (s.cursor > v - 1) {
    s.scroll += s.cursor - (v - 1);
    s.cursor = v - 1;
  }
  return s;
}

// ---- frame -------------------------------------------------------------------------------------

int FrameRingChannel(int c, int ring, int f) {
  // With f = 9, t = 3 and step is about 42.3. Ring 0 gets c - 127, ring 3 reaches c, and ring 8
  // gets c - 84.7, which is truncated and then clamped. When f < 3, t is 0, so ring 0 gets c - 127
  // and every later ring gets c.
  const int t = f / 3;
  // A real step, so the rise ends exactly on the frame colour at ring t.
  const double step = t > 0 ? 127.0 / t : 0.0;
  double value;
  if (ring <= t)
    value = c - 127 + ring * step;
  else if (ring < 2 * t)
    value = c;
  else
    value = c - (ring - 2 * t) * step;
  return std::clamp(static_cast<int>(value), 0, 255);
}

// ---- zoom --------------------------------------------------------------------------------------

RoomZoom BaseZoom(int W, int H) { return RoomZoom{1.0, W / 3, H / 3}; }

RoomZoom ZoomIn(RoomZoom z, int W, int H) {
  const int largestWidth = W - 2 * (W / 64);
  const int largestHeight = H - 2 * (H / 32) - H / 24 - H / 64;
  // Refuses once either side has reached its largest. On an overshoot the side is clamped and the
  // 0.05 is taken back, so the scale stays consistent with the unclamped size.
  if (!(z.width < largestWidth && z.height < largestHeight)) return z;
  z.scale += 0.05;
  z.width = static_cast<int>(z.scale * (W / 3));
  z.height = static_cast<int>(z.scale * (H / 3));
  bool over = false;
  if (z.width > largestWidth) z.width = largestWidth, over = true;
  if (z.height > largestHeight) z.height = largestHeight, over = true;
  if (over) z.scale -= 0.05;
  return z;
}

RoomZoom ZoomOut(RoomZoom z, int W, int H) {
  const int baseWidth = W / 3, baseHeight = H / 3;
  // At scale 1.0 a step out would fall below the base size, so the size resets to the base and the
  // scale is restored to 1.0.
  if (!(z.width >= baseWidth && z.height >= baseHeight)) return z;
  z.scale -= 0.05;
  z.width = static_cast<int>(z.scale * baseWidth);
  z.height = static_cast<int>(z.scale * baseHeight);
  if (z.width < baseWidth || z.height < baseHeight) {
    z.width = baseWidth;
    z.height = baseHeight;
    z.scale += 0.05;
  }
  return z;
}

// ---- settings ----------------------------------------------------------------------------------

namespace {
// The whole text as one number, or false.
bool WholeInteger(const std::string& text, long& value) {
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  value = std::strtol(s, &end, 10);
  // strtol skips leading whitespace and trailing blanks are accepted. Any other trailing text,
  // such as "12abc", or an errno range error rejects the value.
  if (end == s) return false;
  while (*end == ' ' || *end == '\t') ++end;
  return *end == 0 && errno == 0;
}

bool WholeReal(const std::string& text, double& value) {
  const char* s = text.c_str();
  char* end = nullptr;
  value = std::strtod(s, &end);
  if (end == s) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // strtod also parses "inf" and "nan"; the finiteness test turns those away.
  return *end == 0 && std::isfinite(value);
}

int Channel(const IniDocument& ini, const SettingKey& key) {
  long value = 0;
  if (!WholeInteger(ini.ReadString(key.section, key.key, key.def), value))
    return std::atoi(key.def);
  return static_cast<int>(std::clamp(value, 0L, 255L));
}
}  // namespace

RoomSettings ReadRoomSettings(const std::string& settingsPath) {
  const IniDocument ini = IniDocument::Open(settingsPath);
  RoomSettings s;
  s.bg[0] = Channel(ini, Setting::RoomBgColorR);
  s.bg[1] = Channel(ini, Setting::RoomBgColorG);
  s.bg[2] = Channel(ini, Setting::RoomBgColorB);
  s.frameColour[0] = Channel(ini, Setting::RoomFrameColorR);
  s.frameColour[1] = Channel(ini, Setting::RoomFrameColorG);
  s.frameColour[2] = Channel(ini, Setting::RoomFrameColorB);
  const SettingKey& w = Setting::RoomFrameWidth;
  double width = 0;
  if (!WholeReal(ini.ReadString(w.section, w.key, w.def), width)) width = std::atof(w.def);
  s.frameWidth = std::clamp(width, 0.0, 10.0);
  return s;
}

int WriteRoomSettings(const RoomSettings& s, const std::string& wallName,
                      const std::string& settingsPath) {
  IniDocument ini = IniDocument::Open(settingsPath);
  auto put = [&ini](const SettingKey& key, int value) {
    return ini.WriteInt(key.section, key.key, value);
  };
  // The bitwise & evaluates every put, so all six colour writes are attempted even after one
  // fails.
  int ok = put(Setting::RoomBgColorR, s.bg[0]) & put(Setting::RoomBgColorG, s.bg[1]) &
           put(Setting::RoomBgColorB, s.bg[2]) & put(Setting::RoomFrameColorR, s.frameColour[0]) &
           put(Setting::RoomFrameColorG, s.frameColour[1]) &
           put(Setting::RoomFrameColorB, s.frameColour[2]);
  const SettingKey& w = Setting::RoomFrameWidth;
  ok &= ini.WriteDouble(w.section, w.key, s.frameWidth) != 0;
  // A name that cannot stand on one line is not kept; the numbers still are.
  const SettingKey& wall = Setting::RoomStandardWall;
  ini.WriteString(wall.section, wall.key, wallName);
  // Because of the &&, Save is reached only when the numeric writes succeeded; otherwise nothing
  // is written to the file.
  return ok && ini.Save(settingsPath);
}
