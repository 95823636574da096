// The Palette Room's arithmetic, apart from its drawing: where everything sits on a screen of
// W x H pixels, which strips show and which one is highlighted, the moulding of the frame,
// the picture's zoom and the room's settings. Standard library only, so all of it is tested
// without a window.
//
// Contents
//   RoomLayout, LayOutRoom            - rectangles of picture, frame, help, strips, picker
//   StripView and its moves           - cursor and scroll inside a category
//   FrameRingChannel                  - the frame's colour, ring by ring
//   RoomZoom                          - the picture's scale and size
//   RoomSettings, Read/WriteRoomSettings
#pragma once

#include <string>

// ---- layout -------------------------------------------------------------------------------

struct RoomRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

struct RoomLayout {
  int W = 0, H = 0;
  int marginX = 0, marginY = 0;  // W/64, H/32
  int baseWidth = 0, baseHeight = 0;  // W/3 x H/3
  int largestWidth = 0, largestHeight = 0;
  RoomRect picture;  // frame included
  int frame = 0;     // f: rings of the frame
  RoomRect image;    // the picture inside its frame
  int lineHeight = 0, glyphWidth = 0;  // of the help text
  RoomRect strip;    // the first strip; the others follow one pitch lower each
  int pitch = 0;     // r
  int visible = 0;   // v: strips that fit, at most the category's count
  RoomRect picker;
  bool baseSize = true;  // help, title and picker only show at the base size

  // The top of visible strip k.
  int StripTop(int k) const { return strip.y + k * pitch; }
};

// pictureWidth/Height: the current picture size; count: palettes in the category.
RoomLayout LayOutRoom(int W, int H, int pictureWidth, int pictureHeight, double frameWidth,
                      int count);

// ---- strips ----------------------------------------------------------------------------------

// The highlighted palette is position scroll + cursor of the category (0-based); cursor is its
// place among the visible strips.
struct StripView {
  int cursor = 0;
  int scroll = 0;
  int Position() const { return scroll + cursor; }
  bool operator==(const StripView&) const = default;
};

// n palettes in the category, v visible strips. None wraps.
StripView StripDown(StripView s, int n, int v);
StripView StripUp(StripView s, int n, int v);
StripView StripHome(StripView s, int n, int v);
StripView StripEnd(StripView s, int n, int v);
StripView StripPageDown(StripView s, int n, int v);
StripView StripPageUp(StripView s, int n, int v);
// After a new layout: a cursor below the last visible strip scrolls the strips so that it is
// the last visible one.
StripView StripKeepVisible(StripView s, int n, int v);

// ---- frame ----------------------------------------------------------------------------------

// One channel of ring i (0 outside) of a frame f rings thick in colour c: rising from dark to
// c over the first third, c in the middle, falling off towards the picture; 0 to 255.
int FrameRingChannel(int c, int ring, int f);

// ---- zoom -----------------------------------------------------------------------------------

struct RoomZoom {
  double scale = 1.0;
  int width = 0, height = 0;
};
RoomZoom BaseZoom(int W, int H);
// One step in (Q, left button on the picture) and out (W, right button), as far as the
// largest and down to the base size.
RoomZoom ZoomIn(RoomZoom z, int W, int H);
RoomZoom ZoomOut(RoomZoom z, int W, int H);

// ---- settings -------------------------------------------------------------------------------

struct RoomSettings {
  int bg[3] = {32, 32, 32};
  int frameColour[3] = {196, 196, 64};
  double frameWidth = 1.0;
};
// Section PALETTE_ROOM as read at every visit. Colours outside 0..255 and widths outside
// 0..10 are brought inside; a value that is no number takes the default.
RoomSettings ReadRoomSettings(const std::string& settingsPath);
// Writes the seven numbers ("%i", the width "%.16f") and STANDARD_WALL in one go; nonzero on
// success.
int WriteRoomSettings(const RoomSettings& s, const std::string& wallName,
                      const std::string& settingsPath);
