/*
 * Saves the window as the next free numbered JPEG in Screenshots/. The screen is read into a
 * temporary bitmap, an external tool converts it to a scratch file, and that file is moved into
 * place only when the target name is still free. The temporary files are removed in every case.
 * Unless silent, a notice follows.
 */
#include "tui/screenshot.h"

#include <SDL2/SDL.h>

#include "core/program_state.h"
#include "output/external_tools.h"
#include "output/image_files.h"
#include "output/render_to_file.h"
#include "platform/paths.h"
#include "console/console.h"
#include "tui/last_key.h"
#include "tui/widgets.h"

namespace {
// The longest the converter is waited for, in seconds.
constexpr double kScreenshotSeconds = 15;

// The notice after Print Screen closes with any key. Return, Escape and Space only close it;
// any other key (F1, F9, a letter ...) goes on to do what it does, so it is never pressed
// twice.
void ScreenshotNotice(const std::string& text, int background) {
  TuiMessageBox(text, "", 1, 15, background, 0, 0);
  const LastKeyPress closedBy = qConsole_LastKeyPress();
  const SDL_Keycode key = closedBy.sym;
  if (key == 0 || key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE ||
      key == SDLK_SPACE || console.consoleQuit)
    return;
  // The closing key is sent again as a key press with its modifiers, so the main loop handles it
  // as if freshly pressed.
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = key;
  event.key.keysym.mod = closedBy.mod;
  SDL_PushEvent(&event);
}
}  // namespace

bool TakeScreenshot(bool silent, void (*redraw)()) {
  const std::string bitmap = programFolder + "Data/Temp.bmp";
  const std::string folder = programFolder + "Screenshots/";
  const std::string partial = "Screenshots/.mirabo-converting.jpg";
  MakeFolder(folder);
  // Only .jpg files take a number here; an empty name, when all are taken, skips the capture.
  const std::string name = NumberedName(folder, NumberedMatch::kExtension, ".jpg");
  const std::string target = folder + name + ".jpg";
  bool saved = false;
  if (!name.empty() && ReadScreenToBmp(bitmap, redraw)) {
    const ToolLaunch launch = JpegConversion(programFolder, false, "Data/Temp.bmp", partial);
    // The target is checked again just before the move, so an existing screenshot is never
    // replaced.
    saved = RunToolAndWait(launch, partial, kScreenshotSeconds, ServiceWindow) &&
            !FileExists(target) && MoveIntoPlace(programFolder + partial, target);
  }
  RemovePartialFile(bitmap);
  RemovePartialFile(programFolder + partial);
  if (silent) return saved;
  if (saved)
    ScreenshotNotice("Screenshot saved:\n\nScreenshots\\" + name + ".jpg", 2);
  else
    ScreenshotNotice("Error while saving screenshot", 4);
  return saved;
}
