#include "palette_room/palette_room.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/console.h"
#include "core/program_state.h"
#include "core/qsdl.h"
#include "core/texture_upload.h"
#include "core/ui_log.h"
#include "display/render_mode_picture.h"
#include "engine/fractal.h"
#include "console/input_state.h"
#include "palette/palette_load.h"
#include "palette/palette_catalogue.h"
#include "palette/palette_file.h"
#include "palette_room/palette_room_layout.h"
#include "palette_room/wall_catalogue.h"
#include "platform/paths.h"
#include "tui/modal_step.h"
#include "tui/widgets.h"

const char* const kPaletteRoomHelp[19] = {
    "Up/Down       Previous/Next Palette",
    "Mousewheel    Previous/Next Palette",
    "Page up/down  Scoll page up/down",
    "Home/End      First/Last Palette",
    "Insert/Delete Prev/Next Palette Category",
    "Mouse btn 4/5 Prev/Next Palette Category",
    "Keypad 0      Reverse Palette",
    "Space         Randomize Palette",
    "Right/Left    Cycle Palette",
    "Keyp. Enter/C Auto Cylce on/off",
    "0-9 / KP 1-9  Set Cylce Speed",
    "Keypad / / X  Previous/Next Wall",
    "Keypad -/+    Decrase/Increase Frame Width",
    "Q/W           Zoom Fractal in/out",
    "Return        Confirm Palette/go back",
    "Mouse btn 3   Confirm Palette/go back",
    "ESC           Cancel/go back",
    "Left/right-click on fractal to zoom",
    "L/R-click on the palettes to cycle",
};

namespace {
int stripTextureLimit = 0;

int LargestTexture() {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  return largest > 0 ? largest : 1024;
}

// A 32-bit copy with red in the lowest byte, whatever the file held.
SDL_Surface* LoadImageRgba(const std::string& path) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(loaded);
  return rgba;
}
}  // namespace

// ---- wall ----------------------------------------------------------------------------------------

void ReleaseWallTexture() {
  DeleteTexture(wallCatalogue.texture);
  wallCatalogue.imageWidth = wallCatalogue.imageHeight = 0;
  wallCatalogue.textureWidth = wallCatalogue.textureHeight = 0;
}

bool LoadWallTexture(const std::string& path) {
  ReleaseWallTexture();
  if (path.empty()) return false;
  SDL_Surface* image = LoadImageRgba(path);
  if (!image) return false;
  const int tw = NextPowerOfTwo(image->w), th = NextPowerOfTwo(image->h);
  const int largest = LargestTexture();
  if (tw == 0 || th == 0 || tw > largest || th > largest) {
    SDL_FreeSurface(image);
    return false;
  }
  // The whole image stretched over the power-of-two texture, so that the texture's own
  // repetition tiles the wall at the image's size with one quad.
  SDL_Surface* scaled = image;
  if (tw != image->w || th != image->h) {
    scaled = SDL_CreateRGBSurfaceWithFormat(0, tw, th, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!scaled || SDL_SoftStretchLinear(image, nullptr, scaled, nullptr) != 0) {
      if (scaled) SDL_FreeSurface(scaled);
      SDL_FreeSurface(image);
      return false;
    }
  }
  wallCatalogue.texture = UploadTexture(scaled, GL_LINEAR, GL_LINEAR, 0);
  if (wallCatalogue.texture) {
    wallCatalogue.imageWidth = image->w;
    wallCatalogue.imageHeight = image->h;
    wallCatalogue.textureWidth = tw;
    wallCatalogue.textureHeight = th;
  }
  if (scaled != image) SDL_FreeSurface(scaled);
  SDL_FreeSurface(image);
  return wallCatalogue.texture != 0;
}

// ---- strips --------------------------------------------------------------------------------------

void SetStripTextureLimit(int rows) { stripTextureLimit = rows; }

CategoryTexture BuildCategoryTexture(const std::string& category, int row) {
  CategoryTexture result;
  const RowRange range = PaletteCategoryRange(category, row);
  result.first = range.first;
  result.last = range.last;
  const int count = range.last - range.first + 1;
  if (count <= 0) return result;
  const int height = NextPowerOfTwo(count);
  const int limit = stripTextureLimit > 0 ? stripTextureLimit : LargestTexture();
  if (height == 0 || height > limit) return result;

  std::vector<Uint8> texels(static_cast<size_t>(height) * 256 * 4, 0);
  for (int k = 0; k < count; ++k) {
    const PaletteRow& r = paletteCatalogue.rows[static_cast<size_t>(range.first + k)];
    const PaletteFileRead file = ReadPaletteFile(ResolveCaseInsensitive(r.fullPath));
    Uint8* out = &texels[static_cast<size_t>(k) * 256 * 4];
    for (int j = 0; j < 256; ++j) {
      const PaletteColour& c = file.colours[static_cast<size_t>(j)];
      out[j * 4 + 0] = c.red;
      out[j * 4 + 1] = c.green;
      out[j * 4 + 2] = c.blue;
      out[j * 4 + 3] = 255;
    }
  }

  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  while (glGetError() != GL_NO_ERROR) {
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               texels.data());
  const GLenum error = glGetError();
  glBindTexture(GL_TEXTURE_2D, 0);
  if (error != GL_NO_ERROR) {
    glDeleteTextures(1, &texture);
    return result;
  }
  result.texture = texture;
  result.rows = height;
  return result;
}

// ---- the room ------------------------------------------------------------------------------------

namespace {

std::string CurrentWallName();

struct Room {
  explicit Room(Fractal& fractal) : f(fractal) {}
  Fractal& f;
  int W = 0, H = 0;

  // What Escape gives back, exactly.
  int entryRow = 0;
  Palette entryPalette{};
  int entryInvert = 0;
  int entryDirection = 0;

  RoomSettings settings;
  SDL_Surface* picker = nullptr;  // Data/Palette.png as read, for the colours under the mouse
  unsigned pickerTexture = 0;
  int pickerAlpha = 32;

  std::string category;
  CategoryTexture strips;
  StripView view;
  int stripOffset = 0;  // texel of the file shown at colour index 0 (mod 256)
  RoomZoom zoom;
  RoomLayout layout;

  int Count() const { return strips.last - strips.first + 1; }
  int HighlightedRow() const { return strips.first + view.Position(); }
  int Shown() const { return std::max(0, std::min(layout.visible, Count() - view.scroll)); }
  bool PickerShown() const { return picker && pickerTexture && layout.baseSize; }

  void LayOut() {
    layout = LayOutRoom(W, H, zoom.width, zoom.height, settings.frameWidth, Count());
    view = StripKeepVisible(view, Count(), layout.visible);
  }

  void LoadPicker() {
    const std::string path = ResolveCaseInsensitive(programFolder + "Data/Palette.png");
    picker = LoadImageRgba(path);
    if (!picker) return;
    pickerTexture = UploadTexture(picker, GL_LINEAR, GL_LINEAR, 0);
    if (!pickerTexture) {
      SDL_FreeSurface(picker);
      picker = nullptr;
    }
  }

  // The picker colour under a window pixel; false outside the image.
  bool PickerColour(int x, int y, int rgb[3]) const {
    if (!PickerShown() || !layout.picker.Contains(x, y)) return false;
    const long px = static_cast<long>(x - layout.picker.x) * picker->w / layout.picker.w;
    const long py = static_cast<long>(y - layout.picker.y) * picker->h / layout.picker.h;
    if (px < 0 || py < 0 || px >= picker->w || py >= picker->h) return false;
    const Uint8* p = static_cast<const Uint8*>(picker->pixels) + py * picker->pitch + px * 4;
    rgb[0] = p[0], rgb[1] = p[1], rgb[2] = p[2];
    return true;
  }

  void MoveOffset(int direction, int steps) {
    stripOffset = ((stripOffset + (direction == 0 ? steps : -steps)) % 256 + 256) % 256;
  }

  void Cycle(bool towardsRight) {
    // Right keeps its visible sense when the palette is shown reversed.
    f.cycleDirection = (towardsRight == (f.invertPalette != 0)) ? 1 : 0;
    CyclePalette(f, f.cycleDirection, f.cycleSpeed);
    MoveOffset(f.cycleDirection, f.cycleSpeed);
  }

  // Step 2 of a visit: the strips of the current row's category, that palette loaded.
  bool SetUpCategory() {
    const int row = paletteCatalogue.current;
    const PaletteRow& r = paletteCatalogue.rows[static_cast<size_t>(row)];
    category = r.category;
    DeleteTexture(strips.texture);
    strips = BuildCategoryTexture(category, row);
    if (!strips.texture) return false;
    view = StripView{row - strips.first, 0};
    LoadPaletteFile(f, r.fullPath);
    stripOffset = 0;
    LayOut();
    return true;
  }

  void ShowStrip(StripView next) {
    if (next == view) return;
    view = next;
    LoadPaletteFile(f, paletteCatalogue.rows[static_cast<size_t>(HighlightedRow())].fullPath);
    stripOffset = 0;
  }

  void ZoomIn() {
    zoom = ::ZoomIn(zoom, W, H);
    LayOut();
  }
  void ZoomOut() {
    zoom = ::ZoomOut(zoom, W, H);
    LayOut();
  }

  void Draw() const;
};

void Quad(double x, double y, double w, double h) {
  glVertex2d(x, y);
  glVertex2d(x + w, y);
  glVertex2d(x + w, y + h);
  glVertex2d(x, y + h);
}

void Room::Draw() const {
  const RoomLayout& l = layout;
  glClear(GL_COLOR_BUFFER_BIT);

  // The wall: the image repeats at its own pixel size from the top-left corner.
  if (wallCatalogue.texture && wallCatalogue.imageWidth > 0 && wallCatalogue.imageHeight > 0) {
    glColor4ub(static_cast<GLubyte>(settings.bg[0]), static_cast<GLubyte>(settings.bg[1]),
               static_cast<GLubyte>(settings.bg[2]), 255);
    glBindTexture(GL_TEXTURE_2D, wallCatalogue.texture);
    glBegin(GL_QUADS);
    DrawTexturedQuad(wallCatalogue.imageWidth, wallCatalogue.imageHeight, 0, 0, W, H, 0, 0, W, H);
    glEnd();
  } else {
    glBindTexture(GL_TEXTURE_2D, 0);
    glBegin(GL_QUADS);
    DrawColouredQuad(0, 0, W, H, settings.bg[0], settings.bg[1], settings.bg[2], 255);
    glEnd();
  }

  // The picture, its rendered area only.
  if (f.fractalTexture && f.textureWidth > 0 && f.textureHeight > 0 && l.image.w > 0 &&
      l.image.h > 0) {
    glColor4ub(255, 255, 255, 255);
    glBindTexture(GL_TEXTURE_2D, f.fractalTexture);
    glBegin(GL_QUADS);
    DrawTexturedQuad(f.textureWidth, f.textureHeight, l.image.x, l.image.y, l.image.w, l.image.h,
                     0, 0, f.renderWidth, f.renderHeight);
    glEnd();
  }

  // The frame: one-pixel rings from the outside in.
  glBindTexture(GL_TEXTURE_2D, 0);
  glBegin(GL_QUADS);
  const RoomRect& p = l.picture;
  for (int i = 0; i < l.frame && 2 * i < p.w && 2 * i < p.h; ++i) {
    glColor4ub(static_cast<GLubyte>(FrameRingChannel(settings.frameColour[0], i, l.frame)),
               static_cast<GLubyte>(FrameRingChannel(settings.frameColour[1], i, l.frame)),
               static_cast<GLubyte>(FrameRingChannel(settings.frameColour[2], i, l.frame)), 255);
    const int x = p.x + i, y = p.y + i, w = p.w - 2 * i, h = p.h - 2 * i;
    Quad(x, y, w, 1);
    Quad(x, y + h - 1, w, 1);
    Quad(x, y + 1, 1, h - 2);
    Quad(x + w - 1, y + 1, 1, h - 2);
  }
  glEnd();

  // Help, title and picker, at the base size only.
  if (l.baseSize) {
    for (int k = 0; k < 19; ++k)
      qConsole_DrawText(kPaletteRoomHelp[k], l.marginX, l.marginY + k * l.lineHeight,
                        l.glyphWidth, l.lineHeight, 255, 255, 255, 96, 1);
    const std::string wall = CurrentWallName();
    char title[1024];
    std::snprintf(title, sizeof title, "%s - %i/%i - Wall: %s", category.c_str(),
                  view.Position() + 1, Count(), wall.c_str());
    qConsole_DrawText(std::string(title).substr(0, 40), l.marginX, l.marginY + 20 * l.lineHeight,
                      l.glyphWidth, l.lineHeight, 255, 255, 255, 255, 1);
    if (PickerShown()) {
      qConsole_DrawText("Mouse Left   Select Back Color", l.picker.x, l.marginY, l.glyphWidth,
                        l.lineHeight, 255, 255, 255, pickerAlpha, 1);
      qConsole_DrawText("Mouse Right  Select Frame Color", l.picker.x, l.marginY + l.lineHeight,
                        l.glyphWidth, l.lineHeight, 255, 255, 255, pickerAlpha, 1);
      glColor4ub(255, 255, 255, static_cast<GLubyte>(pickerAlpha));
      glBindTexture(GL_TEXTURE_2D, pickerTexture);
      glBegin(GL_QUADS);
      DrawTexturedQuad(NextPowerOfTwo(picker->w), NextPowerOfTwo(picker->h), l.picker.x,
                       l.picker.y, l.picker.w, l.picker.h, 0, 0, picker->w, picker->h);
      glEnd();
    }
  }

  // The highlighted strip's white mount.
  glBindTexture(GL_TEXTURE_2D, 0);
  glBegin(GL_QUADS);
  DrawColouredQuad(l.strip.x - 4, l.StripTop(view.cursor) - 4, l.strip.w + 8, l.strip.h + 8, 255,
                   255, 255, 255);
  glEnd();

  // The strips: one texture row each, nearest texels, the highlighted one as the picture
  // shows it (cycled by stripOffset, mirrored when inverted).
  const int shown = Shown();
  if (strips.texture && strips.rows > 0) {
    glColor4ub(255, 255, 255, 255);
    glBindTexture(GL_TEXTURE_2D, strips.texture);
    glBegin(GL_QUADS);
    for (int k = 0; k < shown; ++k) {
      const double v = (view.scroll + k + 0.5) / strips.rows;
      double u0 = 0.0, u1 = 1.0;
      if (k == view.cursor) {
        u0 = stripOffset / 256.0;
        u1 = u0 + 1.0;
        if (f.invertPalette) std::swap(u0, u1);
      }
      const double x = l.strip.x, y = l.StripTop(k), w = l.strip.w, h = l.strip.h;
      glTexCoord2d(u0, v);
      glVertex2d(x, y);
      glTexCoord2d(u1, v);
      glVertex2d(x + w, y);
      glTexCoord2d(u1, v);
      glVertex2d(x + w, y + h);
      glTexCoord2d(u0, v);
      glVertex2d(x, y + h);
    }
    glEnd();
  }

  // The red marks around the colour indices the picture uses.
  const int low = f.minColourIndex, high = f.maxColourIndex;
  if (high >= low && shown > 0) {
    glBindTexture(GL_TEXTURE_2D, 0);
    glBegin(GL_QUADS);
    const int markHeight = shown * l.pitch - H / 64;
    for (int index : {low, high + 1}) {
      const int x = l.strip.x + static_cast<int>(index / 2.56 * (l.strip.w / 100.0));
      DrawColouredQuad(x - 1, l.strip.y, 2, markHeight, 255, 0, 0, 255);
    }
    glEnd();
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glColor4ub(255, 255, 255, 255);
}

enum class Next { Stay, Confirm, Cancel, Close };

void ShowWall(int row) {
  if (row < 0 || row >= static_cast<int>(wallCatalogue.rows.size())) return;
  wallCatalogue.current = row;
  LoadWallTexture(wallCatalogue.rows[static_cast<size_t>(row)].path);
}

std::string CurrentWallName() {
  const auto& rows = wallCatalogue.rows;
  const int row = wallCatalogue.current;
  return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row)].name
                                                         : std::string(kPlainWall);
}

}  // namespace

RoomExit EnterPaletteRoom(Fractal& f) {
  auto& catalogue = paletteCatalogue;
  if (catalogue.rows.empty() || catalogue.current < 0 ||
      catalogue.current >= static_cast<int>(catalogue.rows.size())) {
    f.SetStatusMessage(kNoPalettesMessage, 1);
    return RoomExit::NoPalettes;
  }
  // The room is drawn with OpenGL; with no context (programs and tests without a display)
  // there is nothing to show it on.
  if (!SDL_GL_GetCurrentContext()) return RoomExit::NoDisplay;

  Room room(f);
  room.W = screenWidth;
  room.H = screenHeight;
  room.entryRow = catalogue.current;
  room.entryPalette = f.palette;
  room.entryInvert = f.invertPalette;
  room.entryDirection = f.cycleDirection;
  room.settings = ReadRoomSettings(settingsPath);
  room.LoadPicker();
  room.zoom = BaseZoom(room.W, room.H);

  // A visible pointer while the room runs; the console's own (hidden) one comes back after.
  SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  if (arrow) SDL_SetCursor(arrow);
  SDL_ShowCursor(SDL_ENABLE);

  RoomExit exit = RoomExit::Cancelled;
  const UiScreen screen("room", "Palette Room");
  {
    TextInputScope text;
    qSDL_DiscardPendingEvents();
    ModalKeys keys;
    Next next = Next::Stay;
    if (!room.SetUpCategory()) {
      TuiMessageBox(kStripTextureError, "", 1, 15, 4, 0, 0);
      next = console.consoleQuit ? Next::Close : Next::Cancel;
      exit = RoomExit::TextureFailed;
    }

    InputState& input = CurrentInput();
    while (next == Next::Stay) {
      RenderModeStep(f);
      room.Draw();
      ModalPaceAndSwap();
      if (console.consoleQuit) {
        next = Next::Close;
        break;
      }
      if (f.colourCycling && !f.IsRendering()) {
        CyclePalette(f, f.cycleDirection, f.cycleSpeed);
        room.MoveOffset(f.cycleDirection, f.cycleSpeed);
      }
      int mx = -1, my = -1;
      input.MousePixel(mx, my);

      // ---- one event ----
      const ModalInput in = ReadModalInput(keys);
      const int n = room.Count(), v = room.layout.visible;
      bool paletteMoved = false;
      int jumpTo = -1;  // a catalogue row that becomes current, with its category
      StripView strip = room.view;
      if (in.type == ModalInput::kQuit) {
        next = Next::Close;
      } else if (in.type == ModalInput::kMouseRelease) {
        switch (in.button) {
          case 2: next = Next::Confirm; break;
          case 4: strip = StripUp(strip, n, v); break;
          case 5: strip = StripDown(strip, n, v); break;
          case 6: jumpTo = PreviousPaletteCategoryRow(catalogue.current); break;
          case 7: jumpTo = NextPaletteCategoryRow(catalogue.current); break;
          default: break;
        }
      } else if (in.type == ModalInput::kKey) {
        const SDL_Keycode key = in.sym;
        if (key >= SDLK_1 && key <= SDLK_9) {
          f.cycleSpeed = key - SDLK_0;
        } else if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
          f.cycleSpeed = key - SDLK_KP_1 + 1;  // SDL numbers keypad 1..9 in a row
        } else {
          switch (key) {
            case SDLK_DOWN: strip = StripDown(strip, n, v); break;
            case SDLK_UP: strip = StripUp(strip, n, v); break;
            case SDLK_HOME: strip = StripHome(strip, n, v); break;
            case SDLK_END: strip = StripEnd(strip, n, v); break;
            case SDLK_PAGEDOWN: strip = StripPageDown(strip, n, v); break;
            case SDLK_PAGEUP: strip = StripPageUp(strip, n, v); break;
            case SDLK_DELETE: jumpTo = NextPaletteCategoryRow(catalogue.current); break;
            case SDLK_INSERT: jumpTo = PreviousPaletteCategoryRow(catalogue.current); break;
            case SDLK_SPACE:
              jumpTo = std::rand() % static_cast<int>(catalogue.rows.size());
              break;
            case SDLK_KP_0: InvertPalette(f); break;
            case SDLK_KP_ENTER:
            case SDLK_c: f.colourCycling = !f.colourCycling; break;
            case SDLK_0: f.cycleSpeed = 32; break;
            case SDLK_KP_MULTIPLY:
            case SDLK_x:  // the help names X beside keypad *
              ShowWall(NextWallRow(wallCatalogue.current));
              break;
            case SDLK_KP_DIVIDE: ShowWall(PreviousWallRow(wallCatalogue.current)); break;
            case SDLK_RETURN: next = Next::Confirm; break;
            case SDLK_ESCAPE: next = Next::Cancel; break;
            default: break;
          }
        }
      }
      if (!(strip == room.view)) {
        room.ShowStrip(strip);
        paletteMoved = true;
      }
      if (jumpTo >= 0) {
        catalogue.current = jumpTo;
        if (!room.SetUpCategory()) {
          TuiMessageBox(kStripTextureError, "", 1, 15, 4, 0, 0);
          next = console.consoleQuit ? Next::Close : Next::Cancel;
          exit = RoomExit::TextureFailed;
        }
        paletteMoved = true;
      }
      if (paletteMoved) {
        // Keys that piled up while the palettes loaded would overshoot; a quit stays queued.
        qSDL_DiscardPendingEvents();
        keys.wheelNotches = 0;
        // A key's release may have gone with the queue: only a key still down repeats.
        if (keys.held && !input.KeyHeld(keys.key.sym)) keys.held = false;
      }
      if (next != Next::Stay) break;

      // ---- held keys and buttons: the first of them that is held acts, one per frame ----
      bool acted = true;
      if (input.KeyHeld(SDLK_RIGHT)) {
        room.Cycle(true);
      } else if (input.KeyHeld(SDLK_LEFT)) {
        room.Cycle(false);
      } else if (input.KeyHeld(SDLK_KP_PLUS)) {
        // Steps of 0.075 while below 10: the last one may end a little above.
        if (room.settings.frameWidth < 10) {
          room.settings.frameWidth += 0.075;
          room.LayOut();
        }
      } else if (input.KeyHeld(SDLK_KP_MINUS)) {
        if (room.settings.frameWidth > 0) {
          room.settings.frameWidth = std::max(0.0, room.settings.frameWidth - 0.075);
          room.LayOut();
        }
      } else if (input.KeyHeld(SDLK_q)) {
        room.ZoomIn();
      } else if (input.KeyHeld(SDLK_w)) {
        room.ZoomOut();
      } else {
        acted = false;
      }
      const bool left = !acted && input.ButtonHeld(1), right = !acted && input.ButtonHeld(3);
      const RoomLayout& l = room.layout;
      const bool overPicker = room.PickerShown() && l.picker.Contains(mx, my);
      const RoomRect stripArea{l.strip.x, l.strip.y, l.strip.w, room.Shown() * l.pitch};
      int rgb[3];
      if (l.picture.Contains(mx, my)) {
        if (left)
          room.ZoomIn();
        else if (right)
          room.ZoomOut();
      } else if (overPicker) {
        if ((left || right) && room.PickerColour(mx, my, rgb))
          std::copy(rgb, rgb + 3, left ? room.settings.bg : room.settings.frameColour);
      } else if (stripArea.Contains(mx, my)) {
        if (left)
          room.Cycle(true);
        else if (right)
          room.Cycle(false);
      }
      room.pickerAlpha = overPicker ? std::min(255, room.pickerAlpha + 8)
                                    : std::max(32, room.pickerAlpha - 8);
    }

    switch (next) {
      case Next::Confirm:
        catalogue.history.push_back(room.entryRow);
        catalogue.current = room.HighlightedRow();
        exit = RoomExit::Confirmed;
        break;
      case Next::Cancel:
        catalogue.current = room.entryRow;
        f.palette = room.entryPalette;
        f.invertPalette = room.entryInvert;
        f.cycleDirection = room.entryDirection;
        PaletteChanged(f);
        RenderModeStep(f);
        if (exit != RoomExit::TextureFailed) exit = RoomExit::Cancelled;
        break;
      default:
        exit = RoomExit::Closed;
        break;
    }
  }

  // Leaving, whichever way; after a strip texture failure the settings stay as they were.
  DeleteTexture(room.strips.texture);
  DeleteTexture(room.pickerTexture);
  if (room.picker) SDL_FreeSurface(room.picker);
  if (exit != RoomExit::TextureFailed)
    WriteRoomSettings(room.settings, CurrentWallName(), settingsPath);
  SDL_SetCursor(console.pointer ? console.pointer : SDL_GetDefaultCursor());
  if (arrow) SDL_FreeCursor(arrow);
  return exit;
}

void EnterPaletteRoom() {
  if (!theFractal) return;
  if (EnterPaletteRoom(*theFractal) == RoomExit::Closed) quitRequested = 1;
}
