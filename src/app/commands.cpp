// The command tables: one row per key, every key of both tables. A row whose action is
// nullptr is a key whose feature is not built yet: it is known here (so no other table
// claims it) and does nothing until its feature fills the row in.
#include "app/commands.h"

#include <SDL2/SDL.h>

#include "core/program_state.h"
#include "engine/fractal.h"
#include "engine/location_history.h"
#include "app/application.h"
#include "app/mode_input.h"
#include "engine/navigation.h"
#include "palette/palette_load.h"
#include "library/save_dialogs.h"
#include "output/render_to_file.h"
#include "tui/screenshot.h"
#include "output/wallpaper.h"
#include "output/video.h"
#include "output/waypoints.h"
#include "palette/palette_catalogue.h"
#include "console/console.h"
#include "tui/colouring_dialog.h"
#include "tui/help_texts.h"
#include "app/main_menu.h"
#include "tui/parameter_dialogs.h"
#include "tui/render_to_file_dialog.h"
#include "tui/video_dialog.h"
#include "tui/wallpaper_dialog.h"
#include "tui/waypoint_commands.h"
#include "tui/overlay_choosers.h"
#include "tui/status_bars.h"
#include "tui/widgets.h"

namespace {
struct Command {
  int key;
  void (*run)(Fractal& f);
};

void ChangeModifier(Fractal& f, int k, double by) {
  double m[4] = {f.modifier1, f.modifier2, f.modifier3, f.modifier4};
  m[k] += by;
  SetModifiers(f, m[0], m[1], m[2], m[3]);
}

void ChangeOverlay(Fractal& f, double zoomBy, double strengthBy, int injectionBy) {
  SetOverlayParameters(f, f.overlayZoom + zoomBy, f.overlayStrength + strengthBy,
                       f.overlayInjection + injectionBy);
}

void Help(Fractal& f) {
  // Render Mode has no character picture behind the box; Explore Mode shows its last one
  // without the overlays.
  if (f.mode == kRenderMode)
    qConsole_Clear(0, 15, 0, 0);
  else
    f.exploreSnapshot.Paste(0, 0);
  ShowHelpBox();
}

void Credits(Fractal& f) {
  f.exploreSnapshot.Paste(0, 0);
  TuiMessageBox(BuildCreditsText(), "Credits", 1, 15, 6, 0, 0);
}

void ChangeMagnifyFactor(Fractal& f, int by) {
  if (!f.magnifier) return;
  f.magnifyFactor += by;
  ReportMagnifierZoom(f);
}

// Both modes.
const Command kGlobalCommands[] = {
    {SDLK_F1, Help},
    {SDLK_F3, Credits},
    // Keypad Enter is not this key: in Render Mode it switches colour cycling.
    {SDLK_RETURN,
     [](Fractal& f) {
       if (f.mode == kExploreMode) {
         f.SetMode(kRenderMode);
         ShowRenderNotice();
       } else {
         f.SetMode(kExploreMode);
       }
     }},
    // The one-value boxes show the coming render whatever the user did in them.
    {SDLK_i, [](Fractal& f) { AskIterations(f, true); ShowRenderNotice(); }},
    {SDLK_b, [](Fractal& f) { AskBailout(f, true); ShowRenderNotice(); }},
    {SDLK_r, [](Fractal& f) { AskRotation(f); ShowRenderNotice(); }},
    {SDLK_p, ParametersDialog},
    {SDLK_m, ModifiersDialog},
    {SDLK_u, ColouringDialog},
    {SDLK_t, ChangeTransitionTime},
    {SDLK_y, AddWaypoint},  // Y and Z: the key between T and U differs by layout
    {SDLK_z, AddWaypoint},
    {SDLK_d, DeleteWaypoint},
    {SDLK_F5, JumpToFirstWaypoint},
    {SDLK_F6, JumpToPreviousWaypoint},
    {SDLK_F7, JumpToNextWaypoint},
    {SDLK_F8, JumpToLastWaypoint},
    {SDLK_s, [](Fractal& f) { SaveFractalDialog(f); }},
    {SDLK_n, [](Fractal&) { BrowseFractals("Fractal_Types/", "Select Fractal Function", 0); }},
    {SDLK_l, [](Fractal&) { BrowseFractals("My_Fractals/", "Load Fractal", 1); }},
    {SDLK_o, [](Fractal&) { ShowOptions(); }},
    {SDLK_f, RenderToFileCommand},
    {SDLK_v, CreateVideoCommand},
    {SDLK_F12, SetAsWallpaper},
    {SDLK_PRINTSCREEN, [](Fractal&) { TakeScreenshot(false); }},
    {SDLK_F9,
     [](Fractal& f) {
       if (f.mode == kRenderMode)
         qConsole_Clear(0, 15, 0, 0);
       else
         f.exploreSnapshot.Paste(0, 0);
       SelectOverlayCommand(f);
     }},
    {SDLK_F10, [](Fractal&) { ExploreTerrain(); }},
    {SDLK_F4, [](Fractal&) { CharacterTestScreen(); }},
    {SDLK_KP_0,
     [](Fractal& f) {
       if (f.mode == kExploreMode) {
         f.ToggleGradientInversion();
         f.SetStatusMessage("Text Mode Gradient reversed");
       } else {
         InvertPalette(f);
       }
     }},
};

// Explore Mode only. The steps are those chosen from Ctrl and Shift in this frame.
const Command kExploreCommands[] = {
    {SDLK_ESCAPE, [](Fractal&) { MainMenu(); }},
    {SDLK_TAB, [](Fractal& f) { f.SetShowStatusBars(f.showStatusBars ? 0 : 1); }},
    {SDLK_F2, [](Fractal& f) { SetVerboseInfo(f, f.verboseInfo ? 0 : 1); }},
    {SDLK_KP_MULTIPLY, [](Fractal& f) { SetMagnifier(f, f.magnifier ? 0 : 1); }},
    {SDLK_KP_PLUS, [](Fractal& f) { ChangeMagnifyFactor(f, 1); }},
    {SDLK_KP_MINUS, [](Fractal& f) { ChangeMagnifyFactor(f, -1); }},
    {SDLK_SPACE, [](Fractal& f) { Randomize(f); }},
    {SDLK_1, [](Fractal& f) { ChangeModifier(f, 0, -parameterStep); }},
    {SDLK_2, [](Fractal& f) { ChangeModifier(f, 0, parameterStep); }},
    {SDLK_3, [](Fractal& f) { ChangeModifier(f, 1, -parameterStep); }},
    {SDLK_4, [](Fractal& f) { ChangeModifier(f, 1, parameterStep); }},
    {SDLK_5, [](Fractal& f) { ChangeModifier(f, 2, -parameterStep); }},
    {SDLK_6, [](Fractal& f) { ChangeModifier(f, 2, parameterStep); }},
    {SDLK_7, [](Fractal& f) { ChangeModifier(f, 3, -parameterStep); }},
    {SDLK_8, [](Fractal& f) { ChangeModifier(f, 3, parameterStep); }},
    // The injection iteration stays within the iterations a point can run.
    {SDLK_9, [](Fractal& f) { if (f.overlayInjection >= 1) ChangeOverlay(f, 0, 0, -1); }},
    {SDLK_0,
     [](Fractal& f) { if (f.overlayInjection < f.iterations - 1) ChangeOverlay(f, 0, 0, 1); }},
    {SDLK_g, [](Fractal& f) { ChangeOverlay(f, -parameterStep, 0, 0); }},
    {SDLK_h, [](Fractal& f) { ChangeOverlay(f, parameterStep, 0, 0); }},
    {SDLK_j, [](Fractal& f) { ChangeOverlay(f, 0, -parameterStep, 0); }},
    {SDLK_k, [](Fractal& f) { ChangeOverlay(f, 0, parameterStep, 0); }},
    {SDLK_BACKSPACE, [](Fractal& f) { if (StepBackInHistory(f)) UpdateAndDraw(f); }},
    {SDLK_KP_5, AspectRatioDialog},
    {SDLK_c, PreviewMovieCommand},
};

template <size_t N>
void RunCommand(const Command (&table)[N], int key) {
  for (const Command& c : table) {
    if (c.key != key) continue;
    if (c.run) c.run(*theFractal);
    // A window closed inside a dialog was seen by the dialog, not by the frame loop, and
    // every later dialog would return at once: the user asked to leave, so we do.
    if (console.consoleQuit) quitRequested = 1;
    return;
  }
}
}  // namespace

void GlobalCommand(int key) {
  if (!theFractal) return;
  RunCommand(kGlobalCommands, key);
}

void ExploreCommand(int key) {
  if (!theFractal || theFractal->mode != kExploreMode) return;
  RunCommand(kExploreCommands, key);
}
