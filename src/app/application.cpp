// Start-up and shutdown of the whole program, in the order the pieces depend on each other.
#include "app/application.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "console/console.h"
#include "core/program_state.h"
#include "core/qsdl.h"
#include "core/settings.h"
#include "core/ui_log.h"
#include "display/render_mode_picture.h"
#include "app/flight.h"
#include "engine/deep_render.h"
#include "engine/fractal.h"
#include "output/overlay_files.h"
#include "palette/palette_catalogue.h"
#include "palette_room/palette_room.h"
#include "palette_room/wall_catalogue.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/platform_log.h"
#include "platform/single_instance.h"
#include "app/intro.h"
#include "tui/modal_step.h"
#include "tui/overlay_choosers.h"
#include "tui/render_progress_box.h"

DisplayValues trialDisplay;

namespace {
constexpr const char* kCaption = "Mirabo ";

int ActivateRunningInstance() {
  if (AcquireInstanceLock(GetProgramFolder())) return 0;
  RaiseWindowByTitle(kCaption);
  return 1;
}

int Fail(int code, const std::string& paletteName, const std::string& fontName) {
  // A blank window (full screen by default) that will never be drawn must not cover the box
  // or stay behind it; the box needs no window of ours.
  qSDL_Shutdown();
  ShowSystemMessage(StartupFailureMessage(code, paletteName, fontName));
  return code;
}
}  // namespace

std::string StartupFailureMessage(int code, const std::string& paletteName,
                                  const std::string& fontName) {
  switch (code) {
    case -1:
      return "Can't initialize MFC.\n\nCheck if C:\\WINDOWS\\SYSTEM32\\MFC42.DLL is valid.";
    case -3:
      return "Can't initialize qSDL.\n\nCheck Display Settings in Mirabo.ini";
    case -4:
      return "Can't load Text Mode Palette ''" + programFolder + "Text_Mode_Palettes/" +
             paletteName +
             "'' for ASCII-Character rendering.\n\nMake sure that the file exists and has a "
             "valid format.";
    case -5:
      return "Can't initialize SDL_TTF.\n\nMake sure that all SDL_TTF-Dll's are valid.";
    case -6:
      return "Can't initialize screen buffer.\n\nMake sure that all settings in Mirabo.ini "
             "are valid.";
    case -7:
      return "Can't initialize font.\n\nMake sure that " + fontName +
             " is a valid bitmap font and has a fixed character width.";
    case -8:
      return "Error while qConsole::qConsole_Init().";
    default:
      return "";
  }
}

void SeedRandomFromClock() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  const auto bits = static_cast<unsigned long long>(ns);
  std::srand(static_cast<unsigned>(bits ^ (bits >> 32)));
}

int InitApplication() {
  // Step 1, the platform's UI framework, has nothing to start here.
  if (ActivateRunningInstance()) return -2;
  SeedRandomFromClock();

  programFolder = GetProgramFolder();
  settingsPath = programFolder + "Mirabo.ini";
  InstallOverlayLoaders();
  InstallOverlayChoosers();
  InstallRenderProgressBoxes();

  maxFpsSetting = SettingInt(Setting::MaxFps, settingsPath);
  const int fullscreen = SettingInt(Setting::Fullscreen, settingsPath);
  const int waitForRetrace = SettingInt(Setting::WaitForRetrace, settingsPath);
  const bool trial = trialDisplay.active;
  const int fullscreenMode = trial ? trialDisplay.fullscreen : fullscreen;
  const int bitDepth = trial ? trialDisplay.bitDepth : SettingInt(Setting::BitDepth, settingsPath);
  const int height = trial ? trialDisplay.height : SettingInt(Setting::ResolutionY, settingsPath);
  const int width = trial ? trialDisplay.width : SettingInt(Setting::ResolutionX, settingsPath);
  const std::string paletteName = SettingString(Setting::Palette, settingsPath);
  const std::string fontName = SettingString(Setting::FontName, settingsPath);

  if (!qSDL_Init(kCaption, programFolder + "Data/Mirabo.bmp", width, height, bitDepth,
                 fullscreenMode == 1 ? SDL_WINDOW_FULLSCREEN : 0, maxFpsSetting, waitForRetrace))
    return Fail(-3, paletteName, fontName);

  if ((trial ? fullscreenMode : SettingInt(Setting::Fullscreen, settingsPath)) == 0)
    CentreWindowAboveTaskbar();

  const int rows = SettingInt(Setting::CharsVert, settingsPath);
  const int columns = SettingInt(Setting::CharsHorz, settingsPath);
  const int method = SettingInt(Setting::CharResizingMethod, settingsPath);
  switch (qConsole_Init("Data/" + fontName, method, columns, rows, 0, 15, 0)) {
    case 1:
      break;
    case -1:
      return Fail(-4, paletteName, fontName);
    case -2:
      return Fail(-5, paletteName, fontName);
    case -3:
      return Fail(-6, paletteName, fontName);
    case -4:
      return Fail(-7, paletteName, fontName);
    default:
      return Fail(-8, paletteName, fontName);
  }

  qConsole_SetClearColor(SettingInt(Setting::BackgroundColor, settingsPath));
  qConsole_LoadPalette(paletteName);
  qConsole_WarpMouse(console.columns - 1, SettingInt(Setting::EnableTui, settingsPath));

  RecreateFractal();
  BuildPaletteCatalogue();
  BuildWallCatalogue();
  return 1;
}

void ShutdownApplication() {
  ReleaseWallTexture();
  delete theFractal;
  theFractal = nullptr;
  console.consoleQuit = 1;
  qConsole_Shutdown();
  qSDL_Shutdown();
}

namespace {
// For the UI log: the view's magnification as the top bar shows it, whenever its power of ten
// changes (a script holding a zoom key waits for a depth on it).
void LogDepth(const Fractal& f) {
  static std::string lastPower;
  const std::string text = MagnificationText(f);
  const size_t e = text.find('E');
  const std::string power = e == std::string::npos ? text : text.substr(e);
  if (power == lastPower) return;
  lastPower = power;
  UiLogLine("ui: view: magnification " + text);
}
}  // namespace

void RunFrame() {
  // For the UI log: a frame is work when it took input or it renders. The input counted is
  // what this frame's dispatch took, never a look at the queue before it: a key that comes
  // in between is handled all the same (Backspace even draws its view at once), and a frame
  // that took it without counting it would never say it waits again.
  const bool tookInput = PollInput();
  if (!theFractal) return;
  const bool rendering = theFractal->mode == kRenderMode && theFractal->IsRendering();
  // A fading palette bar is work too: the wait comes once it has gone.
  const bool fading = theFractal->mode == kRenderMode &&
                      PaletteBarAlpha(theFractal->cycleTimer, SDL_GetTicks()) >= 0;
  // (A stale Explore Mode picture is redrawn only in Explore Mode.)
  const bool exploring = theFractal->mode == kExploreMode && theFractal->exploreDirty;
  UpdateAndDraw(*theFractal);
  // Input that came while the frame was drawn is the next frame's: no wait before it.
  // A search for a minibrot and the flight there are work too (app/flight.h).
  const bool busy = tookInput || exploring || rendering || fading || FlightBusy() ||
                    ModalInputPending(true);
  UiLogFrame(busy, theFractal->mode == kExploreMode ? "Explore Mode" : "Render Mode");
  if (UiLogOn()) LogDepth(*theFractal);
}

void RecreateFractal() {
  delete theFractal;
  theFractal = new (std::nothrow) Fractal();
  if (!theFractal) return;
  theFractal->LoadTextGradient(programFolder + "Data/Text_Mode_Gradient.dat");
  theFractal->tuiForeground = SettingInt(Setting::TuiColorForeground, settingsPath);
  theFractal->tuiBackground = SettingInt(Setting::TuiColorBackground, settingsPath);
  theFractal->maxFps = maxFpsSetting;
  theFractal->paletteCatalogue = &paletteCatalogue;
  theFractal->currentPaletteIndex = &paletteCatalogue.current;
  theFractal->overlayFolder = programFolder + "Overlay_Images/";
  theFractal->randomBitsFolder = programFolder + "Random_Bits/";
  theFractal->renderThreads = renderThreadCount;
  theFractal->deepZoom = SettingInt(Setting::DeepZoom, settingsPath) != 0 ? 1 : 0;
  baseMoveStepX = theFractal->moveStepX;
  baseMoveStepY = theFractal->moveStepY;
  baseZoomStep = theFractal->zoomStep;
}

int RunApplication() {
  SetPlatformLog(UiLogDone);
  const int code = InitApplication();
  if (code != 1) return code;
  RunIntro();
  while (!quitRequested) RunFrame();
  ShutdownApplication();
  return exitCode;
}
