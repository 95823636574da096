// The viewer drawn into a real OpenGL context (SDL's offscreen driver) and read back: lighting
// and vertex colours, greyscale, fog, wireframe, culling, the overlay, the display lists, the
// screenshot of the frame as shown, and a picture rendered to file with its heightmap.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_opengl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "core/qsdl.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "output/image_files.h"
#include "output/render_to_file.h"
#include "tui/screenshot.h"
#include "terrain/terrain_command.h"
#include "terrain/terrain_viewer.h"
#include "gl_frame.h"
#include "test_support.h"
#include "console/console.h"

namespace {

const char* const kEga =
    "0,0,0\n0,0,170\n0,170,0\n0,170,170\n170,0,0\n170,0,170\n170,85,0\n170,170,170\n"
    "85,85,85\n85,85,255\n85,255,85\n85,255,255\n255,85,85\n255,85,255\n255,255,85\n"
    "255,255,255\n";

constexpr Rgb kRed{200, 40, 40}, kBlue{40, 40, 200};

class TerrainGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    folder_ = new TempDir;
    folder_->write("Text_Mode_Palettes/EGA.dat", kEga);
    std::filesystem::create_directories(folder_->file("Data"));
    std::filesystem::copy_file(MIRABO_SOURCE_DIR "/data/Data/ASCII.fon",
                               folder_->file("Data/ASCII.fon"));
    saved_ = programFolder;
    programFolder = folder_->path();
    ASSERT_EQ(qSDL_Init("Mirabo ", "", 320, 240, 0, 0, 1000, 0), 1);
    ASSERT_EQ(qConsole_Init("Data/ASCII.fon", 3, 40, 20, 0, 15, 0), 1);
    qConsole_StopPointerAndTimers();
  }
  static void TearDownTestSuite() {
    qConsole_Shutdown();
    qSDL_Shutdown();
    programFolder = saved_;
    delete folder_;
  }

  // A flat 100 x 100 terrain: picture rows 0..49 red, the rest blue.
  void SetUp() override {
    terrainHeight = kInitialTerrainHeight;
    std::vector<uint8_t> rgb(100 * 100 * 3);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        const Rgb c = y < 50 ? kRed : kBlue;
        uint8_t* p = &rgb[(static_cast<size_t>(y) * 100 + x) * 3];
        p[0] = static_cast<uint8_t>(c.r);
        p[1] = static_cast<uint8_t>(c.g);
        p[2] = static_cast<uint8_t>(c.b);
      }
    ASSERT_TRUE(TerrainFromPixels(theTerrain, 100, 100, rgb.data(), nullptr));
    NormaliseTerrain(theTerrain, 0, terrainHeight, 2);
    // Lit from straight above, no ambient or specular light: the lit colour is the vertex's.
    terrainView = TerrainView{};
    TerrainView& v = terrainView;
    v.ambientLevel = 0.0f;
    v.specularLevel = 0.0f;
    v.lightPosition[0] = 0.0f;
    v.lightPosition[1] = 1.0f;
    v.lightPosition[2] = 0.0f;
    v.lightPosition[3] = 0.0f;
    v.showHelp = 0;
    Look(60.0f, 1.57f);
  }
  void TearDown() override {
    FreeTerrainAndLists();
    Leave3DView(terrainView);
  }

  // From above the middle of the terrain at height y, looking down (pitch > 0) or up.
  void Look(float y, float pitch) {
    TerrainView& v = terrainView;
    v.eye[0] = 0.0f;
    v.eye[1] = y;
    v.eye[2] = 0.0f;
    v.yaw = 0.0f;
    v.pitch = pitch;
    TurnCamera(v, 0, 0);
  }
  // Two frames, as the viewer's loop draws them (the clear colour follows the fog a frame late).
  GlFrame Draw() {
    SetUp3DView(terrainView, theTerrain);
    RenderTerrainScene(terrainView, theTerrain);
    RenderTerrainScene(terrainView, theTerrain);
    return GlFrame();
  }
  static int Count(const GlFrame& f, Rgb c, int x0 = 0, int y0 = 0, int x1 = 320, int y1 = 240) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += f.Is(x, y, c);
    return n;
  }

  static TempDir* folder_;
  static std::string saved_;
};
TempDir* TerrainGl::folder_ = nullptr;
std::string TerrainGl::saved_;

}  // namespace

TEST_F(TerrainGl, LitFromAboveShowsTheVertexColoursAndGGreysThem) {
  // A texture the 2D state left bound and enabled must not tint the terrain.
  GLuint texture = 0;
  const uint8_t dark[4] = {10, 10, 10, 255};
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, dark);
  glEnable(GL_TEXTURE_2D);
  GlFrame f = Draw();
  glDeleteTextures(1, &texture);
  // Picture row 0 lies towards +z, which is the bottom of a view looking down with -z ahead.
  EXPECT_TRUE(f.Is(160, 200, kRed)) << f.At(160, 200).r << "," << f.At(160, 200).g;
  EXPECT_TRUE(f.Is(160, 40, kBlue)) << f.At(160, 40).r << "," << f.At(160, 40).b;
  EXPECT_EQ(Count(f, {0, 0, 0}), 0) << "the terrain fills the view";
  terrainView.coloursOn = 0;
  GlFrame grey = Draw();
  EXPECT_TRUE(grey.Is(160, 200, {255, 255, 255}));
  EXPECT_TRUE(grey.Is(160, 40, {255, 255, 255}));
}

TEST_F(TerrainGl, FogGreysTheDistanceAndTheSky) {
  terrainView.fogOn = 1;
  GlFrame near = Draw();  // 60 units away: before the fog starts (100 / 1.5)
  EXPECT_TRUE(near.Is(160, 200, kRed));
  Look(200.0f, 1.57f);  // past the fog's end (125)
  GlFrame far = Draw();
  EXPECT_TRUE(far.Is(160, 120, {128, 128, 128})) << far.At(160, 120).r;
  Look(60.0f, -1.0f);  // the sky
  EXPECT_EQ(Count(Draw(), {128, 128, 128}), 320 * 240);
  terrainView.fogOn = 0;
  EXPECT_EQ(Count(Draw(), {0, 0, 0}), 320 * 240);
}

TEST_F(TerrainGl, WireframeShowsTheBackgroundAndTheUndersideIsCulled) {
  Look(10.0f, 1.57f);
  GlFrame filled = Draw();
  EXPECT_EQ(Count(filled, {0, 0, 0}), 0);
  terrainView.wireframe = 1;
  GlFrame wire = Draw();
  EXPECT_GT(Count(wire, {0, 0, 0}), 320 * 240 / 2) << "background between the lines";
  EXPECT_GT(Count(wire, kRed) + Count(wire, kBlue), 320 * 2) << "and the lines themselves";
  terrainView.wireframe = 0;
  Look(-60.0f, -1.57f);  // from below, looking up at the underside
  EXPECT_EQ(Count(Draw(), {0, 0, 0}), 320 * 240);
}

TEST_F(TerrainGl, F1HidesTheOverlay) {
  Look(60.0f, -1.0f);  // black sky behind the text
  terrainView.showHelp = 1;
  GlFrame shown = Draw();
  const int text = 320 * 240 - Count(shown, {0, 0, 0}, 0, 0, 320, 240);
  EXPECT_GT(Count(shown, {0, 0, 0}, 0, 0, 15, 240), 15 * 240 - 1) << "lines start at x = 15";
  EXPECT_GT(text, 500);
  terrainView.showHelp = 0;
  EXPECT_EQ(Count(Draw(), {0, 0, 0}), 320 * 240);
}

TEST_F(TerrainGl, DisplayListsForEveryRow) {
  const struct {
    int width, height, meshMode;
    long long vertices;
    size_t lists;
  } cases[] = {
      {640, 480, 1, 613120, 1},  {640, 480, 2, 1224324, 1}, {2, 2048, 1, 2047 * 4, 2},
      {2, 2049, 1, 2048 * 4, 2}, {2, 2050, 1, 2049 * 4, 3},
      // Past 16 lists of 1024 row pairs: no row is dropped.
      {2, 16386, 1, 16385 * 4, 17},
  };
  for (const auto& c : cases) {
    Terrain t;
    std::vector<uint8_t> rgb(static_cast<size_t>(c.width) * c.height * 3, 90);
    ASSERT_TRUE(TerrainFromPixels(t, c.width, c.height, rgb.data(), nullptr));
    NormaliseTerrain(t, 0, 64, 2);
    TerrainView v;
    v.meshMode = c.meshMode;
    BuildTerrainLists(v, t);
    EXPECT_EQ(v.vertexCount, c.vertices) << c.width << "x" << c.height << " mode " << c.meshMode;
    EXPECT_EQ(v.lists.size(), c.lists) << c.width << "x" << c.height;
    for (unsigned id : v.lists) EXPECT_TRUE(glIsList(id));
    const std::vector<unsigned> ids = v.lists;
    DeleteTerrainLists(v);
    DeleteTerrainLists(v);  // harmless twice
    EXPECT_TRUE(v.lists.empty());
    for (unsigned id : ids) EXPECT_FALSE(glIsList(id));
  }
}

TEST_F(TerrainGl, TheScreenshotHoldsTheFrameAsShown) {
  SetUp3DView(terrainView, theTerrain);
  DrawTerrainFrame(terrainView, theTerrain);
  // The swap leaves the back buffer undefined; the screenshot draws the frame again.
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_TRUE(ReadScreenToBmp(folder_->file("shot.bmp"), [] {
    RenderTerrainScene(terrainView, theTerrain, false);
  }));
  SDL_Surface* s = SDL_LoadBMP(folder_->file("shot.bmp").c_str());
  ASSERT_NE(s, nullptr);
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
  auto at = [&](int x, int y) {
    const uint8_t* p = static_cast<const uint8_t*>(c->pixels) + y * c->pitch + 4 * x;
    return Rgb{p[0], p[1], p[2]};
  };
  EXPECT_TRUE(GlFrame::Same(at(160, 200), kRed));
  EXPECT_TRUE(GlFrame::Same(at(160, 40), kBlue));
  SDL_FreeSurface(c);
  SDL_FreeSurface(s);
}

// A picture rendered to file with its heightmap (the real render-to-file job and converter)
// becomes a terrain whose heights follow the heightmap and whose colours are the picture's.
TEST_F(TerrainGl, RenderedPictureAndHeightmapRoundTrip) {
  Fractal f;
  f.renderWidth = 40;
  f.renderHeight = 30;
  f.AllocateIterationBuffer();
  f.renderThreads = 2;
  f.SetMode(kRenderMode);
  f.SetFractal(1, 64, 100.0, 0.3, 1234, -2.2, 0.8, -1.5, 1.5, 1.0, 2.0, 0.25, 0.5, 1, 0.14, 1.0,
               2);
  for (int i = 0; i < 256; ++i)
    f.palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                         static_cast<uint8_t>(i * 3), 0};
  PictureRequest request;
  request.width = 40;
  request.height = 30;
  request.heightmap = true;
  request.format = "png";
  PicturePaths paths;
  paths.workingFolder = programFolder;
  paths.bitmap = "Data/Temp.bmp";
  paths.partial = "Render_To_File/.mirabo-converting.png";
  paths.target = programFolder + "Render_To_File/Mirabo_001.png";
  paths.heightmap = HeightmapPathFor(paths.target);
  std::vector<uint8_t> indices;  // bottom row first
  PictureHooks hooks;
  hooks.prepare = [&f](int W, int H) {
    f.renderWidth = W;
    f.renderHeight = H;
    f.SetMode(kRenderMode);
    return 1;
  };
  hooks.indices = [&](const uint8_t* p, int W, int H) { indices.assign(p, p + W * H); };
  std::filesystem::create_directories(folder_->file("Render_To_File"));
  int ms = 0;
  bool prepared = false;
  ASSERT_EQ(RenderPictureFile(f, request, paths, hooks, ms, prepared), 1);
  ASSERT_EQ(indices.size(), 40u * 30u);
  // The terrain's own rule finds the heightmap beside the picture.
  ASSERT_EQ(HeightmapPathOf(paths.target), paths.heightmap);

  Heightmap hm;
  ASSERT_EQ(ReadHeightmapFile(paths.heightmap, hm), 0);
  ASSERT_TRUE(TerrainFromImage(paths.target, &hm));
  const Terrain& t = theTerrain;
  ASSERT_EQ(t.width, 40);
  ASSERT_EQ(t.height, 30);
  int distinct = 0;
  for (int r = 0; r < 30; ++r)
    for (int c = 0; c < 40; ++c) {
      const int x = 39 - c;
      const int v = indices[static_cast<size_t>(29 - r) * 40 + x];
      distinct += v != indices[0];
      EXPECT_FLOAT_EQ(t.H(c, r), 1.0f - v / 255.0f) << c << "," << r;
      const size_t i = (static_cast<size_t>(r) * 40 + c) * 3;
      EXPECT_FLOAT_EQ(t.colours[i], v / 255.0f) << c << "," << r;
      EXPECT_FLOAT_EQ(t.colours[i + 1], (255 - v) / 255.0f) << c << "," << r;
    }
  EXPECT_GT(distinct, 100) << "a picture with some relief";
}

namespace {
class ShotFrame : public GlFrame {
 public:
  void Save(const std::string& path) const {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, screenWidth, screenHeight, 32,
                                                    SDL_PIXELFORMAT_ABGR8888);
    for (int y = 0; y < screenHeight; ++y)
      std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch,
                  &pixels_[static_cast<size_t>(screenHeight - 1 - y) * screenWidth * 4],
                  static_cast<size_t>(screenWidth) * 4);
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
  }
};
}  // namespace

// Not a check: with MIRABO_TERRAIN_SHOTS=DIR, pictures of a fractal's terrain in each drawing
// mode, for looking at.
TEST_F(TerrainGl, Screenshots) {
  const char* dir = std::getenv("MIRABO_TERRAIN_SHOTS");
  if (!dir) GTEST_SKIP() << "set MIRABO_TERRAIN_SHOTS to a folder";
  Fractal f;
  f.renderWidth = 320;
  f.renderHeight = 240;
  f.AllocateIterationBuffer();
  f.renderThreads = 2;
  f.SetMode(kRenderMode);
  f.SetFractal(1, 128, 100.0, 0.0, 1234, -2.2, 0.8, -1.2, 1.2, 1.0, 2.0, 0.0, 0.0, 1, 0.14, 1.0,
               2);
  for (int i = 0; i < 256; ++i)
    f.palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i * 5), static_cast<uint8_t>(i * 2),
                                         static_cast<uint8_t>(255 - i), 0};
  RenderPicture(f, 0);
  ASSERT_TRUE(TerrainFromFractal(f));
  NormaliseTerrain(theTerrain, 0, terrainHeight, 2);
  terrainView = TerrainView{};
  TerrainView& v = terrainView;
  v.eye[0] = 0;
  v.eye[1] = 160;
  v.eye[2] = 260;
  v.yaw = 0;
  v.pitch = 0.55f;
  v.showHelp = 0;
  TurnCamera(v, 0, 0);
  const std::string out = std::string(dir) + "/";
  auto shot = [&](const char* name) {
    SetUp3DView(v, theTerrain);
    RenderTerrainScene(v, theTerrain);
    RenderTerrainScene(v, theTerrain);
    ShotFrame().Save(out + name);
  };
  shot("terrain.png");
  v.fogOn = 1;
  shot("terrain_fog.png");
  v.fogOn = 0;
  v.wireframe = 1;
  shot("terrain_wireframe.png");
  v.wireframe = 0;
  v.meshMode = 2;
  DeleteTerrainLists(v);
  shot("terrain_quads.png");
  v.meshMode = 1;
  DeleteTerrainLists(v);
  v.smoothShading = kGlFlat;
  shot("terrain_flat.png");
  v.smoothShading = kGlSmooth;
  v.coloursOn = 0;
  shot("terrain_grey.png");
  v.coloursOn = 1;
  for (int i = 0; i < 3; ++i) SmoothTerrain(theTerrain, 2);
  DeleteTerrainLists(v);
  shot("terrain_smoothed.png");
  v.showHelp = 1;
  shot("terrain_help.png");
}
