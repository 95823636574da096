/*
 * Renders the current fractal as a JPEG at the desktop's size and makes it the desktop wallpaper.
 * SetAsWallpaper picks the target file in the XDG data folder. RenderWallpaper asks for three
 * options and saves them, then renders through RenderPictureInSnapshot using work files under
 * Data, and keeps a numbered copy in Wallpapers. SetAsWallpaper then hands the file to the desktop
 * and turns the result code into a message.
 */
#include "tui/wallpaper_dialog.h"
#include "tui/render_to_file_dialog.h"

#include <SDL2/SDL.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "console/console.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "engine/fractal.h"
#include "output/external_tools.h"
#include "output/fractal_file.h"
#include "output/image_files.h"
#include "output/render_to_file.h"
#include "output/wallpaper.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "tui/widgets.h"

int RenderWallpaper(const std::string& target) {
  Fractal& f = *theFractal;
  // A stored index outside 0..count-1 falls back to the key's default; e.g. a stored 7 for six
  // supersampling choices gives the default, which keeps the list lookups below in range.
  auto choice = [](const SettingKey& key, int count) {
    const int v = SettingInt(key, settingsPath);
    return v >= 0 && v < count ? v : std::atoi(key.def);
  };
  std::vector<FormField> fields(3);
  const int aspect = choice(Setting::WallpaperCorrectAspectRatio, 2);
  const int aa = choice(Setting::WallpaperAntialiasing, 2);
  const int ss = choice(Setting::WallpaperMedianFilter, 6);
  SetFormField(fields[0], kFieldChoice, 0, "Correct Aspect Ratio", OffOnChoices()[aspect], 1, 0,
               &OffOnChoices());
  SetFormField(fields[1], kFieldChoice, 0, "Enable Anti Aliasing", OffOnChoices()[aa], 1, 0,
               &OffOnChoices());
  SetFormField(fields[2], kFieldChoice, 0, "Supersampling", SupersampleChoices()[ss], 1, 0,
               &SupersampleChoices());
  if (TuiForm(fields, 3, 1, "Set as Wallpaper", 0, 1, 15, 1, 15, 1, 15, 0, "OK", "CANCEL") != 0 ||
      console.consoleQuit)
    return -1;
  SetSettingInt(Setting::WallpaperCorrectAspectRatio, fields[0].intValue, settingsPath);
  SetSettingInt(Setting::WallpaperAntialiasing, fields[1].intValue, settingsPath);
  SetSettingInt(Setting::WallpaperMedianFilter, fields[2].intValue, settingsPath);
  // Data must be writable, because the bitmap and the partial JPEG are written there.
  if (!FolderWritable(programFolder + "Data/")) return -3;

  int dw = 0, dh = 0;
  DesktopSize(dw, dh);
  PictureRequest request;
  request.width = dw;
  request.height = dh;
  request.antialias = fields[1].intValue == 1;
  request.supersample = SupersampleFactor(fields[2].intValue);
  request.format = "jpg";
  request.wallpaperLine = true;
  PicturePaths paths;
  paths.workingFolder = programFolder;
  paths.bitmap = "Data/Temp.bmp";
  paths.partial = "Data/.mirabo-wallpaper.jpg";
  paths.target = target;

  int renderMs = 0;
  // Aspect correction goes in as a separate flag, not as part of the request.
  const int result = RenderPictureInSnapshot(f, request, paths, fields[0].intValue == 1, renderMs);
  ShowNotice("Tidying up...");
  // A failed archive copy only shows a box; the result stays 1, so the wallpaper is still set.
  if (result == 1) {
    ShowNotice("Copying Wallpaper to archive...");
    const std::string folder = programFolder + "Wallpapers/";
    MakeFolder(folder);
    const std::string name = NumberedName(folder, NumberedMatch::kExtension, ".jpg");
    // Never over an existing file: with all 999 numbers taken the copy fails.
    if (name.empty() || FileExists(folder + name + ".jpg") ||
        !CopyFile(target, folder + name + ".jpg"))
      TuiMessageBox("Could not copy the Wallpaper to Wallpaper-Archive", "", 1, 15, 4, 0, 0);
  }
  RedrawFromSnapshot();
  return result;
}

void SetAsWallpaper(Fractal& f) {
  const std::string folder = XdgDataFolder();
  const std::string target = folder + "Mirabo.jpg";
  // A folder that cannot be made or written skips the render and gives 0, the generic error.
  int r = MakeFolder(folder) && FolderWritable(folder) ? RenderWallpaper(target) : 0;
  // The explore view is redrawn after the form whatever the result, but only when the console has
  // columns.
  if (f.mode == kExploreMode && console.columns > 0) f.RenderExploreView();
  // A rendered file that the desktop refuses turns success into the generic error.
  if (r == 1 && !SetDesktopWallpaper(target)) r = 0;
  if (r == 1) {
    f.SetStatusMessage("Fractal set as Wallpaper");
    TuiMessageBox("Fractal set as Wallpaper", "", 1, 15, 2, 0, 0);
    return;
  }
  if (r == -1) {
    f.SetStatusMessage("Operation canceled");
    return;
  }
  // Codes without their own text, such as 0 and -6, get this generic message.
  const char* text = "Error while rendering to file";
  if (r == -2) text = "Out of Memory\n\nTry to disable anti aliasing";
  else if (r == -3) text = "Error while saving Bitmap file";
  TuiMessageBox(text, "", 1, 15, 4, 0, 0);
  f.SetStatusMessage("Error while rendering to file");
}
