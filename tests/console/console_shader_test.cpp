// The console grid drawn by the shader pass against the quad batches, in a real OpenGL context
// (SDL's offscreen driver), read back pixel for pixel.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "core/qsdl.h"
#include "gl_frame.h"
#include "test_support.h"
#include "console/console.h"
#include "console/console_shader.h"

namespace {

const char* const kEga =
    "0,0,0\n0,0,170\n0,170,0\n0,170,170\n170,0,0\n170,0,170\n170,85,0\n170,170,170\n"
    "85,85,85\n85,85,255\n85,255,85\n85,255,255\n255,85,85\n255,85,255\n255,255,85\n"
    "255,255,255\n";

struct Pixels {
  std::vector<Uint8> bytes;
  ConsoleDrawPath path;
};

// A fresh frame (nothing kept from the frame before) by the way of drawing MIRABO_CONSOLE asks
// for ("quads", "shader", "image"; nullptr asks for none).
Pixels Draw(const char* way) {
  // Sets the variable before invalidating and rendering, then clears it at once, so the choice
  // reaches only this one frame and never a later bare qConsole_Render call.
  if (way) setenv("MIRABO_CONSOLE", way, 1);
  else unsetenv("MIRABO_CONSOLE");
  // Without the invalidation the console may reuse the frame before as a copy, and the path
  // compared would not be the one asked for.
  qConsole_InvalidateFrameCache();
  glClear(GL_COLOR_BUFFER_BIT);  // what the frame before left must not show through
  qConsole_Render(255);
  unsetenv("MIRABO_CONSOLE");
  // Reader only exists to move GlFrame's protected pixels_ out; the temporary's bytes are taken
  // before it goes away.
  struct Reader : GlFrame {
    std::vector<Uint8> Take() { return std::move(pixels_); }
  };
  return {Reader().Take(), qConsole_LastDrawPath()};
}

// false passes nullptr, the pass the context picks by itself, not "shader"; true asks for the
// quads. Draw("...") still picks the const char* overload, as an exact match beats the conversion
// to bool.
Pixels Draw(bool quads) { return Draw(quads ? "quads" : nullptr); }

bool SoftwareRasteriser() {
  // A null GL_RENDERER string counts as not llvmpipe.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return renderer && std::string(renderer).find("llvmpipe") != std::string::npos;
}

// The single pass this context draws with when none is asked for.
ConsoleDrawPath UnaskedPass() {
  return ConsoleImagePreferred() ? ConsoleDrawPath::kImage : ConsoleDrawPath::kShader;
}

// "" when both frames are the same; else how many pixels differ, the largest difference of a
// channel and where the first difference is.
std::string Difference(const std::vector<Uint8>& a, const std::vector<Uint8>& b) {
  // Bytes are taken four to a pixel. A byte is counted when it starts a pixel or its pixel's first
  // byte matched, so a pixel with a matching first byte counts once per differing later byte,
  // hence "about".
  if (a.size() != b.size()) return "different sizes";
  size_t pixels = 0, first = a.size();
  int largest = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // The Uint8 operands promote to int, so the subtraction can go negative before abs.
    const int d = std::abs(a[i] - b[i]);
    if (d == 0) continue;
    if (first == a.size()) first = i;
    largest = std::max(largest, d);
    if (i % 4 == 0 || a[i - i % 4] == b[i - i % 4]) ++pixels;
  }
  if (first == a.size()) return "";
  // The first row read back is the bottom one, so y is flipped. With 1024x768 and first byte 4100:
  // pixel 1025, x 1, row 1 from the bottom, y 766 from the top, channel 0.
  const size_t p = first / 4;
  std::ostringstream out;
  out << "about " << pixels << " pixels differ, by up to " << largest << "; first at x "
      << p % static_cast<size_t>(screenWidth) << ", y from the top "
      << screenHeight - 1 - static_cast<int>(p / static_cast<size_t>(screenWidth)) << " channel "
      << first % 4;
  return out.str();
}

// Every code (0 and 32 draw nothing), every colour pair, about one cell in six blinking.
void FillVaried(unsigned seed) {
  // Linear congruential step in a comma expression: seed advances, then bits 16 to 30 are returned
  // (0 to 32767). A given seed always gives the same grid, so every pass can be drawn from it
  // again.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (int y = 0; y < console.rows; ++y)
    for (int x = 0; x < console.columns; ++x)
      qConsole_PutChar(static_cast<int>(next() % 256), x, y, static_cast<int>(next() % 16),
                       static_cast<int>(next() % 16), next() % 6 == 0 ? 1 : 0);
}

class ConsoleShaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The offscreen driver has to be chosen before qSDL_Init opens the context, and MIRABO_CONSOLE
    // is cleared so no pass is forced from outside.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    unsetenv("MIRABO_CONSOLE");
    // One temporary program folder for the whole suite, holding the palette and the font that
    // qConsole_Init reads relative to programFolder.
    folder_ = new TempDir;
    folder_->write("Text_Mode_Palettes/EGA.dat", kEga);
    std::filesystem::create_directories(folder_->file("Data"));
    std::filesystem::copy_file(MIRABO_SOURCE_DIR "/data/Data/ASCII.fon",
                               folder_->file("Data/ASCII.fon"));
    // programFolder is swapped for the suite and put back in TearDownTestSuite.
    savedFolder_ = programFolder;
    programFolder = folder_->path();
    ASSERT_EQ(qSDL_Init("Mirabo console shader test", "", 1024, 768, 0, 0, 60, 0), 1);
  }
  static void TearDownTestSuite() {
    qSDL_Shutdown();
    programFolder = savedFolder_;
    delete folder_;
    folder_ = nullptr;
  }
  void TearDown() override {
    // Drops any fragment source a test set, so the next test builds the pass from the console's
    // own source again.
    qConsole_SetFragmentShaderSource(nullptr);
    qConsole_Shutdown();
  }

  // Init with the phases held still (the timers would flip them while we look).
  static int InitConsole(int method, int columns, int rows) {
    const int result = qConsole_Init("Data/ASCII.fon", method, columns, rows, 0, 15, 0);
    // Three frames are compared per look; a timer flipping a phase between them would make them
    // differ for reasons other than the pass.
    qConsole_StopPointerAndTimers();
    console.blinkPhase = 0;
    console.cursorPhase = 0;
    return result;
  }

  // The shader pass and the image give the same bytes as the quads for the present grid, and
  // each did draw.
  static void ExpectSamePixels(const std::string& what) {
    // The quads are drawn last as the reference. The path asserts matter: a pass that fell back to
    // the quads would match them trivially.
    const Pixels shader = Draw("shader");
    const Pixels image = Draw("image");
    const Pixels quads = Draw(true);
    ASSERT_EQ(shader.path, ConsoleDrawPath::kShader) << what << ": " << qConsole_ShaderBuildLog();
    ASSERT_EQ(image.path, ConsoleDrawPath::kImage) << what;
    ASSERT_EQ(quads.path, ConsoleDrawPath::kQuads) << what;
    EXPECT_EQ(Difference(shader.bytes, quads.bytes), "") << what << ", shader";
    EXPECT_EQ(Difference(image.bytes, quads.bytes), "") << what << ", image";
  }

  static TempDir* folder_;
  static std::string savedFolder_;
};
TempDir* ConsoleShaderTest::folder_ = nullptr;
std::string ConsoleShaderTest::savedFolder_;

TEST_F(ConsoleShaderTest, SamePixelsAsTheQuadsOnEveryGridMethodAndLook) {
  struct Look {
    const char* what;
    // Looks accumulate in order; e.g. the full-block cursor relies on the cursor shown by the look
    // before it.
    std::function<void()> apply;  // applied on top of the looks before it
  };
  const std::vector<Look> looks = {
      {"plain", [] {}},
      {"blink phase 1", [] { console.blinkPhase = 1; }},
      {"cursor on a glyph",
       [] {
         // Same cell as the 'A' put there before the looks, so the cursor is drawn over a glyph of
         // its own.
         qConsole_SetCursorPos(console.columns / 3, console.rows / 2);
         qConsole_SetCursorGlyph(95);
         qConsole_ShowCursor(1);
         console.cursorPhase = 1;
       }},
      {"cursor as a full block", [] { qConsole_SetCursorGlyph(219); }},
      {"mouse highlight",
       [] {
         // The pointer goes onto the blinking cell placed at columns - 2, row 1; SDL_PumpEvents
         // gathers the input events pending, among them the warp's motion, before the draw.
         qConsole_SetMouseHighlight(1);
         qConsole_WarpMouse(console.columns - 2, 1);
         SDL_PumpEvents();
       }},
      {"mouse on the cursor's cell",
       [] {
         // Pointer onto the cursor's cell, so highlight and cursor overlap on one cell.
         qConsole_WarpMouse(console.columns / 3, console.rows / 2);
         SDL_PumpEvents();
       }},
      {"blink phase 0 with highlight and cursor", [] { console.blinkPhase = 0; }},
      {"the cursor hidden again", [] { qConsole_ShowCursor(0); }},
      {"the cursor back on a row of its own",
       [] {
         qConsole_SetCursorPos(1, console.rows - 1);
         qConsole_ShowCursor(1);
       }},
      {"a changed palette",
       [] {
         // Colours changed after init. Entry 15 comes out as (2, 55, 175): 17 * 15 + 3 = 258 wraps
         // to 2 in the Uint8 cast.
         for (int i = 0; i < 16; ++i)
           console.palette[static_cast<size_t>(i)] =
               SDL_Color{static_cast<Uint8>(17 * i + 3), static_cast<Uint8>(250 - 13 * i),
                         static_cast<Uint8>((i * 97) % 256), 255};
       }},
  };
  struct Grid {
    int columns, rows;
  };
  // Five grids times three methods times ten looks give 150 comparisons; 33x17 has sizes that are
  // not round numbers, 320x256 is the largest.
  for (const Grid grid : {Grid{80, 25}, Grid{80, 50}, Grid{160, 100}, Grid{320, 256},
                          Grid{33, 17}}) {
    for (int method = 1; method <= 3; ++method) {
      const std::string name = std::to_string(grid.columns) + "x" + std::to_string(grid.rows) +
                               " method " + std::to_string(method);
      SCOPED_TRACE(name);
      ASSERT_EQ(InitConsole(method, grid.columns, grid.rows), 1);
      qConsole_SetMouseHighlight(0);
      qConsole_SetClearColor(5);
      // The seed differs per grid and method, e.g. 80x25 with method 1 seeds 561.
      FillVaried(static_cast<unsigned>(grid.columns * 7 + method));
      // The cursor's cell holds a glyph of its own, the mouse cell a blinking one.
      qConsole_PutChar('A', grid.columns / 3, grid.rows / 2, 14, 1, 0);
      qConsole_PutChar(177, grid.columns - 2, 1, 10, 4, 1);
      for (const Look& look : looks) {
        look.apply();
        ExpectSamePixels(name + ", " + look.what);
        // An ASSERT inside ExpectSamePixels only leaves that helper, so the test checks and stops
        // here itself.
        if (HasFatalFailure()) return;
      }
      // Shut down before the next grid initialises the console again.
      qConsole_Shutdown();
    }
  }
}

// The atlas is drawn in colour 15 of the palette loaded at init. With an ink other than white
// the glyph colour is a product of two bytes, and among the products some round one way as a
// fragment colour and the other way in blending (152 * 229, 169 * 212, 188 * 196).
TEST_F(ConsoleShaderTest, SamePixelsWithATintedInk) {
  TempDir tinted;
  std::string palette = kEga;
  // rfind picks the sixteenth line, colour 15, the one the atlas is drawn in; 11 is the length of
  // "255,255,255".
  palette.replace(palette.rfind("255,255,255"), 11, "152,169,188");
  tinted.write("Text_Mode_Palettes/EGA.dat", palette);
  std::filesystem::create_directories(tinted.file("Data"));
  std::filesystem::copy_file(folder_->file("Data/ASCII.fon"), tinted.file("Data/ASCII.fon"));
  // Init reads the tinted palette from here; the suite folder is set back after the loop.
  programFolder = tinted.path();
  for (const auto& [columns, rows] : {std::pair{80, 50}, std::pair{33, 17}}) {
    const std::string name = std::to_string(columns) + "x" + std::to_string(rows);
    ASSERT_EQ(InitConsole(3, columns, rows), 1) << name;
    qConsole_SetMouseHighlight(0);
    FillVaried(static_cast<unsigned>(columns));
    // Channel by channel these meet the ink in the products named above: 152 * 229 / 255 =
    // 136.502, 169 * 212 / 255 = 140.502, 188 * 196 / 255 = 144.502, each just past a half, where
    // the two roundings part. Colour 9 takes the same bytes rotated.
    console.palette[3] = SDL_Color{229, 212, 196, 255};
    console.palette[9] = SDL_Color{196, 229, 212, 255};
    ExpectSamePixels(name + " tinted ink");
    qConsole_Shutdown();
  }
  programFolder = folder_->path();
}

TEST_F(ConsoleShaderTest, ChangedRowsReachTheCellTexture) {
  ASSERT_EQ(InitConsole(3, 80, 50), 1);
  qConsole_SetMouseHighlight(0);
  FillVaried(5);
  ExpectSamePixels("first frame");
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"top row", [] { qConsole_PutChar('X', 0, 0, 12, 3, 0); }},
      {"bottom row", [] { qConsole_PutChar('Y', 79, 49, 9, 2, 1); }},
      {"two rows far apart",
       [] {
         qConsole_PutChar('1', 10, 3, 1, 14, 0);
         qConsole_PutChar('2', 70, 44, 2, 13, 0);
       }},
      {"only the blink flag", [] { console.cells[40 + 20 * 80].blink ^= 1; }},
      {"only a background", [] { qConsole_SetColors(5, 5, qConsole_GetForeground(5, 5), 7); }},
      {"everything", [] { FillVaried(77); }},
      {"a grid of other proportions with the same cells",
       [] { ASSERT_EQ(qConsole_AllocateCells(50, 80, 219, 3, 4), 1); }},
      {"a smaller grid", [] { ASSERT_EQ(qConsole_AllocateCells(20, 10, 'Z', 11, 1), 1); }},
  };
  for (const auto& [what, change] : changes) {
    // Set before each change so cells with the blink flag are drawn in the phase where they
    // differ.
    console.blinkPhase = 1;
    change();
    ExpectSamePixels(what);
  }
}

TEST_F(ConsoleShaderTest, AFailedCompileFallsBackToTheQuads) {
  ASSERT_EQ(InitConsole(3, 80, 50), 1);
  FillVaried(11);
  // The reference is drawn before the broken source is set.
  const Pixels quads = Draw(true);
  qConsole_SetFragmentShaderSource("#version 120\nvoid main() { gl_FragColor = notDeclared; }\n");
  const Pixels fallback = Draw("shader");
  EXPECT_EQ(fallback.path, ConsoleDrawPath::kQuads);
  EXPECT_NE(std::string(qConsole_ShaderBuildLog()).find("fragment shader"), std::string::npos)
      << qConsole_ShaderBuildLog();
  EXPECT_EQ(Difference(fallback.bytes, quads.bytes), "");
  // And the idle frames of the fallback are copies as before.
  setenv("MIRABO_CONSOLE", "shader", 1);
  // Several frames with nothing changed between them, so the last of them is an idle frame of the
  // fallback.
  qConsole_Render(255);
  qSDL_SwapBuffers();
  qConsole_Render(255);
  qSDL_SwapBuffers();
  qConsole_Render(255);
  unsetenv("MIRABO_CONSOLE");
  EXPECT_EQ(qConsole_LastFrameKind(), ConsoleFrameKind::kCopied);
  EXPECT_EQ(qConsole_LastDrawPath(), ConsoleDrawPath::kQuads);
  // The image needs no shader: it still draws, and as the quads do.
  const Pixels image = Draw("image");
  EXPECT_EQ(image.path, ConsoleDrawPath::kImage);
  EXPECT_EQ(Difference(image.bytes, quads.bytes), "");
  // Dropping the source builds the pass again: the shader path comes back and the log empties.
  qConsole_SetFragmentShaderSource(nullptr);
  const Pixels again = Draw("shader");
  EXPECT_EQ(again.path, ConsoleDrawPath::kShader);
  EXPECT_EQ(std::string(qConsole_ShaderBuildLog()), "");
  EXPECT_EQ(Difference(again.bytes, quads.bytes), "");
}

// The GL state a frame leaves, as far as the picture drawing after the console relies on it.
struct StateAfter {
  GLint program, activeUnit, unit0, unit1, unit2, blendSource, blendDestination, envMode;
  GLboolean blend, texture2d;
  GLfloat colour[4];
  // Every field counts, the current colour compared as four floats.
  bool operator==(const StateAfter& o) const {
    return program == o.program && activeUnit == o.activeUnit && unit0 == o.unit0 &&
           unit1 == o.unit1 && unit2 == o.unit2 && blendSource == o.blendSource &&
           blendDestination == o.blendDestination && envMode == o.envMode && blend == o.blend &&
           texture2d == o.texture2d && std::equal(colour, colour + 4, o.colour);
  }
};

StateAfter ReadState() {
  StateAfter s{};
  // glActiveTexture is fetched at runtime through SDL.
  auto activeTexture = reinterpret_cast<PFNGLACTIVETEXTUREPROC>(
      SDL_GL_GetProcAddress("glActiveTexture"));
  glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeUnit);
  activeTexture(GL_TEXTURE1);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.unit1);
  activeTexture(GL_TEXTURE2);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.unit2);
  // The unit active before the reads is restored, so reading leaves the state as found; unit0 is
  // thus the binding on whichever unit was active, not unit 0 as such.
  activeTexture(static_cast<GLenum>(s.activeUnit));
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.unit0);
  glGetIntegerv(GL_BLEND_SRC, &s.blendSource);
  glGetIntegerv(GL_BLEND_DST, &s.blendDestination);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.envMode);
  s.blend = glIsEnabled(GL_BLEND);
  s.texture2d = glIsEnabled(GL_TEXTURE_2D);
  glGetFloatv(GL_CURRENT_COLOR, s.colour);
  return s;
}

TEST_F(ConsoleShaderTest, LeavesTheStateAsTheQuadsDo) {
  ASSERT_EQ(InitConsole(3, 80, 50), 1);
  FillVaried(3);
  auto activeTexture = reinterpret_cast<PFNGLACTIVETEXTUREPROC>(
      SDL_GL_GetProcAddress("glActiveTexture"));
  ASSERT_NE(activeTexture, nullptr);
  // Textures of other drawing code left on the other units, and texturing on or off.
  GLuint others[2] = {0, 0};
  glGenTextures(2, others);
  for (const bool textureOn : {true, false}) {
    SCOPED_TRACE(textureOn ? "texturing on" : "texturing off");
    activeTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, others[0]);
    activeTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, others[1]);
    activeTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, console.atlasSmooth);
    if (textureOn) glEnable(GL_TEXTURE_2D); else glDisable(GL_TEXTURE_2D);
    // The quads' frame and the state it leaves are the reference for both other passes.
    const Pixels quads = Draw(true);
    const StateAfter afterQuads = ReadState();
    for (const auto& [way, path] : {std::pair{"shader", ConsoleDrawPath::kShader},
                                    std::pair{"image", ConsoleDrawPath::kImage}}) {
      SCOPED_TRACE(way);
      // Bound and enabled again before each pass, so each starts from the state the quads started
      // from.
      glBindTexture(GL_TEXTURE_2D, console.atlasSmooth);
      if (textureOn) glEnable(GL_TEXTURE_2D); else glDisable(GL_TEXTURE_2D);
      const Pixels pass = Draw(way);
      const StateAfter after = ReadState();
      EXPECT_EQ(pass.path, path);
      EXPECT_TRUE(after == afterQuads);
      EXPECT_EQ(after.program, 0);
      EXPECT_EQ(after.unit1, static_cast<GLint>(others[0]));
      EXPECT_EQ(after.unit2, static_cast<GLint>(others[1]));
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
  }
  // Unbinds and frees the extra textures and turns texturing back on, the state the other tests
  // draw in.
  activeTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  activeTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, 0);
  activeTexture(GL_TEXTURE0);
  glDeleteTextures(2, others);
  glEnable(GL_TEXTURE_2D);
}

TEST_F(ConsoleShaderTest, StateTheShaderDoesNotReproduceIsLeftToTheQuads) {
  ASSERT_EQ(InitConsole(3, 80, 50), 1);
  FillVaried(9);
  struct Case {
    const char* what;
    std::function<void()> set, reset;
    // true: the pass asked for still draws in this state and must match the quads; false: the
    // console has to pick the quads.
    bool onePass;  // false: left to the quads
  };
  const std::vector<Case> cases = {
      {"blending off", [] { glDisable(GL_BLEND); }, [] { glEnable(GL_BLEND); }, true},
      {"additive blending", [] { glBlendFunc(GL_SRC_ALPHA, GL_ONE); },
       [] { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }, false},
      {"texture environment replace",
       [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); },
       [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); }, false},
      {"alpha test",
       [] {
         glAlphaFunc(GL_GREATER, 0.5f);
         glEnable(GL_ALPHA_TEST);
       },
       [] { glDisable(GL_ALPHA_TEST); }, false},
      {"the view moved", [] { glMatrixMode(GL_MODELVIEW); glPushMatrix(); glTranslatef(7, -3, 0); },
       [] { glMatrixMode(GL_MODELVIEW); glPopMatrix(); }, true},
  };
  using Way = std::pair<const char*, ConsoleDrawPath>;
  for (const Case& c : cases) {
    for (const auto& [way, path] : {Way{"shader", ConsoleDrawPath::kShader},
                                    Way{"image", ConsoleDrawPath::kImage},
                                    Way{nullptr, UnaskedPass()}}) {
      SCOPED_TRACE(std::string(c.what) + ", " + (way ? way : "nothing asked"));
      c.set();
      // The reference quads are drawn under the same altered state, before it is reset.
      const Pixels chosen = Draw(way);
      const Pixels quads = Draw(true);
      c.reset();
      EXPECT_EQ(chosen.path, c.onePass ? path : ConsoleDrawPath::kQuads);
      EXPECT_EQ(Difference(chosen.bytes, quads.bytes), "");
    }
  }
  // Translucent grids are the quads' too.
  unsetenv("MIRABO_CONSOLE");
  // An alpha below 255 is drawn by the quads even with nothing asked.
  qConsole_Render(128);
  EXPECT_EQ(qConsole_LastDrawPath(), ConsoleDrawPath::kQuads);
}

// Mesa's software rasteriser draws with the image unless asked otherwise; a translucent grid
// and a grid too wide for a texture are the quads' or the shader's.
TEST_F(ConsoleShaderTest, SoftwareRasteriserDrawsTheImage) {
  if (!SoftwareRasteriser()) GTEST_SKIP() << "not llvmpipe";
  ASSERT_EQ(InitConsole(3, 160, 100), 1);
  FillVaried(21);
  EXPECT_TRUE(ConsoleImagePreferred());
  EXPECT_EQ(Draw(nullptr).path, ConsoleDrawPath::kImage);
  // A translucent frame goes to the quads even here.
  qConsole_Render(200);
  EXPECT_EQ(qConsole_LastDrawPath(), ConsoleDrawPath::kQuads);
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  // One column more than fits: with a limit of 16384 and cells 8 wide, 2049 columns need 16392
  // pixels, wider than any texture may be.
  const int columns = largest / console.cellWidth + 1;
  ASSERT_EQ(qConsole_AllocateCells(columns, 2, 'W', 15, 1), 1);
  const Pixels wide = Draw("image");
  // Either the quads or the shader may draw it, so only the image is ruled out; the bytes must
  // still match the quads.
  EXPECT_NE(wide.path, ConsoleDrawPath::kImage);
  EXPECT_EQ(Difference(wide.bytes, Draw(true).bytes), "");
}

}  // namespace
