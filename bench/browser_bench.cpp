// What opening the fractal browser costs: from OpenFractalLibrary to the first frame it
// shows, with the shipped fractal types in a temporary copy, 2 threads, an 80 x 50 grid and
// a 1920 x 1080 screen for the estimates. Cold is without any ".cache" file (every first
// preview rendered), warm with them. Listing and first preview are also timed apart.
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "core/ini_file.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "output/fractal_file.h"
#include "library/fractal_browser.h"
#include "console/console.h"
#include "tui/modal_step.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
Clock::time_point firstFrame;
bool frameSeen = false;

// The browser's first frame: note the time and leave with Escape.
void FirstFrame() {
  if (frameSeen) return;
  frameSeen = true;
  firstFrame = Clock::now();
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&e);
}

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

void DropCaches(const std::string& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".cache") fs::remove(e.path());
}

struct Figures {
  std::vector<double> open, listing, preview;
};

void Report(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("%-34s median %8.2f ms   min %8.2f ms   max %8.2f ms\n", what, v[v.size() / 2],
              v.front(), v.back());
}
}  // namespace

int main() {
  SDL_SetMainReady();
  SDL_InitSubSystem(SDL_INIT_EVENTS);
  qConsole_AllocateCells(80, 50, 0, 15, 0);
  const fs::path work = fs::temp_directory_path() / ("mirabo-browser-bench-" + std::to_string(::getpid()));
  fs::create_directories(work);
  const std::string source = MIRABO_PROGRAM_FOLDER;
  fs::copy(source + "Data", work / "Data", fs::copy_options::recursive);
  fs::copy(source + "Fractal_Types", work / "Fractal_Types", fs::copy_options::recursive);
  DropCaches((work / "Fractal_Types").string());
  programFolder = work.string() + "/";
  settingsPath = programFolder + "Mirabo.ini";
  screenWidth = 1920;
  screenHeight = 1080;
  renderThreadCount = 2;
  Fractal main;
  main.renderThreads = 2;
  theFractal = &main;
  SetModalDisplayStep(FirstFrame);
  SetModalPresentStep([] {});

  const std::string folder = programFolder + "Fractal_Types/";
  const int files = static_cast<int>(std::count_if(
      fs::directory_iterator(folder), fs::directory_iterator(),
      [](const fs::directory_entry& e) { return e.path().extension() == ".ini"; }));
  std::printf("%d files, 80 x 50, 2 threads\n", files);
  for (bool cold : {true, false}) {
    Figures f;
    for (int run = 0; run < 7; ++run) {
      if (cold) DropCaches(folder);
      FractalLibrary() = FractalLibraryState{};
      frameSeen = false;
      const auto t0 = Clock::now();
      OpenFractalLibrary(folder, "Select Fractal Function", true);
      f.open.push_back(Ms(t0, firstFrame));

      if (cold) DropCaches(folder);
      const auto t1 = Clock::now();
      SortedTable list = ReadFractalFolder(folder);
      const auto t2 = Clock::now();
      int found = 0;
      SortFractalList(list, 0, "", found);
      auto preview = MakePreviewFractal();
      const auto t3 = Clock::now();
      FractalPreview(list.CellText(0, kListPath), preview, 42, 4, 35, 42, true);
      const auto t4 = Clock::now();
      f.listing.push_back(Ms(t1, t2));
      f.preview.push_back(Ms(t3, t4));
    }
    std::printf("== %s ==\n", cold ? "cold (no .cache files)" : "warm (.cache files present)");
    Report("OpenFractalLibrary to first frame", f.open);
    Report("listing the folder", f.listing);
    Report("first preview", f.preview);
  }

  // The preview's estimate beside the real computation of the Render Mode picture (one
  // sample per pixel, 1920 x 1080, the same 2 threads).
  std::printf("== render time estimate (TTR) against the Render Mode computation ==\n");
  for (const char* name : {"Classic_Set", "Seahorse_Spiral", "Random_Power_Corals", "Tangent_Storm"}) {
    const std::string path = folder + name + ".ini";
    auto preview = MakePreviewFractal();
    FractalPreview(path, preview, 42, 4, 35, 42, false);
    const double ttr = ReadDouble("FRACTAL", "TIME_TO_RENDER", "-1", path);
    Fractal picture;
    picture.renderWidth = 1920;
    picture.renderHeight = 1080;
    picture.renderThreads = 2;
    picture.AllocateIterationBuffer();
    LoadFractalFile(picture, path, true, false, true);
    picture.SetMode(kRenderMode);
    const auto t0 = Clock::now();
    RenderPicture(picture, 0);
    const double real = Ms(t0, Clock::now()) / 1000.0;
    std::printf("%-22s TTR %7.3f s   Render Mode %7.3f s   ratio %.2f\n", name, ttr, real,
                real > 0 ? ttr / real : 0.0);
  }
  theFractal = nullptr;
  fs::remove_all(work);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  return 0;
}
