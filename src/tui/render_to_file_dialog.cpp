/*
 * Runs the render-to-file command. RenderToFileCommand calls RenderToFile, which fills a ten-field
 * form from the saved settings and shows it again until the size, name and overwrite checks pass.
 * It then stores the choices, checks that both folders can be written, and builds a PictureRequest
 * and PicturePaths for RenderPictureInSnapshot. That function puts the fractal into render size
 * and mode for the job and afterwards restores it. The outcome travels as an integer code (1, -1,
 * -2, -3, -6), which the command turns into a message box and a status message; ShowNotice and
 * RedrawFromSnapshot paint those boxes over the explore snapshot.
 */
#include "tui/render_to_file_dialog.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL2_rotozoom.h>
#include <SDL2/SDL_image.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "console/console.h"
#include "core/ini_file.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "core/ui_log.h"
#include "engine/fractal.h"
#include "output/external_tools.h"
#include "output/fractal_file.h"
#include "output/image_files.h"
#include "output/picture_texts.h"
#include "output/render_to_buffer.h"
#include "output/render_to_file.h"
#include "output/streamed_picture.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "tui/widgets.h"

namespace {
std::string Lower(std::string s) {
  // The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative values,
  // which it does not accept.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

// ---- the dialog ------------------------------------------------------------------------------------------

std::string SuggestOutputName() {
  // A file of any extension takes a number, so the suggestion stays free whichever image format
  // the form ends up with.
  return NumberedName(programFolder + "Render_To_File/", NumberedMatch::kAnyExtension);
}

void RedrawFromSnapshot() {
  // With no fractal, or no console columns as in the headless renderer, there is nothing to paste.
  if (theFractal && console.columns > 0) theFractal->exploreSnapshot.Paste(0, 0);
}

void ShowNotice(const std::string& text) {
  // Repainting first puts each notice on the clean picture instead of on top of the previous box.
  RedrawFromSnapshot();
  TuiInfoBox(text, 15, 1, 1);
}

// True when a file can be created in the folder (which is made when missing).
bool FolderWritable(const std::string& folder) {
  if (!MakeFolder(folder)) return false;
  // Making the folder is not enough: the probe file is created and removed again, so a folder that
  // exists but refuses writes also returns false.
  const std::string probe = folder + ".mirabo-write-test";
  std::FILE* f = std::fopen(probe.c_str(), "wb");
  if (!f) return false;
  std::fclose(f);
  std::remove(probe.c_str());
  return true;
}

int RenderPictureInSnapshot(Fractal& f, const PictureRequest& request, const PicturePaths& paths,
                            bool correctAspect, int& renderMs) {
  // Kept before the prepare hook changes them, so the render's size and mode never outlive the
  // job.
  const int oldWidth = f.renderWidth, oldHeight = f.renderHeight, oldMode = f.mode;
  PictureHooks hooks;
  hooks.notice = ShowNotice;
  hooks.service = ServiceWindow;
  // RenderPictureFile calls this with the picture's size; -6 leaves the fractal unchanged when the
  // stash fails, and 1 lets the render go on.
  hooks.prepare = [&](int W, int H) {
    if (!StashFractal(f)) return -6;
    f.renderWidth = W;
    f.renderHeight = H;
    f.SetMode(kRenderMode);
    if (correctAspect) f.CorrectAspectRatio(W, H);
    return 1;
  };
  bool prepared = false;
  const int result = RenderPictureFile(f, request, paths, hooks, renderMs, prepared);
  // The fractal is put back only when prepared comes back true, so an unprepared fractal is never
  // overwritten with stale values.
  if (prepared) {
    f.renderWidth = oldWidth;
    f.renderHeight = oldHeight;
    RestoreFractal(f);
    // Clears whatever status text the render left behind.
    f.SetStatusMessage("");
    f.SetMode(oldMode);
  }
  return result;
}

int RenderToFile(std::string& name, std::string& format, int& renderMs, int& shutdown) {
  Fractal& f = *theFractal;
  const RenderFileSettings s = ReadRenderFileSettings(settingsPath);
  // Every later read goes by index (0 width, 1 height, 2 aspect, 3 anti aliasing, 4 supersampling,
  // 5 logo, 6 shutdown, 7 name, 8 format, 9 heightmap), so reordering fields means changing every
  // read below.
  std::vector<FormField> fields(10);
  SetFormField(fields[0], kFieldInteger, 6, "Bitmap Width (pixel)", IniIntText(s.width), 0, 1);
  SetFormField(fields[1], kFieldInteger, 6, "Bitmap Height (pixel)", IniIntText(s.height), 0, 1);
  auto choice = [&](FormField& field, const char* label, const std::vector<std::string>& list,
                    int index) {
    // The field starts on list[index], so each stored index must lie inside its list.
    SetFormField(field, kFieldChoice, 0, label, list[static_cast<size_t>(index)], 0, 0, &list);
  };
  choice(fields[2], "Correct Aspect Ratio", OffOnChoices(), s.correctAspect);
  choice(fields[3], "Enable Anti Aliasing", OffOnChoices(), s.antialias);
  choice(fields[4], "Supersampling", SupersampleChoices(), s.supersampleIndex);
  choice(fields[5], "Enable Logo", OffOnChoices(), s.logo);
  // Shutdown always starts off and is not stored below.
  choice(fields[6], "Shutdown when done", OffOnChoices(), 0);
  SetFormField(fields[7], kFieldText, 32, "File Name", name, 1, 0);
  choice(fields[8], "Image Format", ImageFormatChoices(), s.formatIndex);
  choice(fields[9], "Save Heightmap", OffOnChoices(), s.saveHeightmap);

  const std::string outputFolder = programFolder + "Render_To_File/";
  std::string target, replaced;
  // After a failed check the form is shown again with the user's entries kept; CANCEL or a console
  // quit returns -1.
  for (;;) {
    if (TuiForm(fields, 10, 1, "Render Fractal to file", 0, 1, 15, 1, 15, 1, 15, 0, "OK",
                "CANCEL") != 0 ||
        console.consoleQuit)
      return -1;
    const int width = fields[0].intValue, height = fields[1].intValue;
    // Both sides must lie in 10..16383: 10 x 10 passes, 16384 x 100 is sent back to the form.
    if (width < 10 || width > 16383 || height < 10 || height > 16383) {
      TuiMessageBox(
          "Minimum Image Size is 10 x 10\nMaximum Image Size is 16383 x 16383\n\nIf you're "
          "interested in making bigger images, let me know.",
          "", 1, 15, 6, 0, 0);
      continue;
    }
    name = fields[7].value;
    // The name goes straight into a path, so separators and dot names are refused.
    if (!IsSafeFileName(name)) {
      TuiMessageBox("A file name must not contain \"/\" or \"\\\",\nnor be \".\" or \"..\".", "",
                    1, 15, 6, 0, 0);
      continue;
    }
    format = Lower(ImageFormatChoices()[static_cast<size_t>(fields[8].intValue)]);
    target = outputFolder + name + "." + format;
    // Names are the same without regard to letter case: "Sky" replaces "SKY.jpg".
    replaced = ResolveCaseInsensitive(target);
    // Any answer other than the first returns to the form, where another name can be chosen.
    if (FileExists(replaced) &&
        TuiQuestion("The file name\n\n" + name + "\n\nalready exists.\n\nDo you want to "
                    "overwrite the file?",
                    0, 0, "", 15, 6, -1, -1, -1, -1) != 0) {
      if (console.consoleQuit) return -1;
      continue;
    }
    break;
  }

  // The settings are stored once the checks pass and before the render, so a failed render still
  // remembers them; the name and shutdown choice are not stored.
  SetSettingInt(Setting::RenderBitmapWidth, fields[0].intValue, settingsPath);
  SetSettingInt(Setting::RenderBitmapHeight, fields[1].intValue, settingsPath);
  SetSettingInt(Setting::RenderCorrectAspectRatio, fields[2].intValue, settingsPath);
  SetSettingInt(Setting::RenderAntialiasing, fields[3].intValue, settingsPath);
  SetSettingInt(Setting::RenderMedianFilter, fields[4].intValue, settingsPath);
  SetSettingInt(Setting::RenderLogo, fields[5].intValue, settingsPath);
  SetSettingInt(Setting::RenderImageFormat, fields[8].intValue, settingsPath);
  SetSettingInt(Setting::RenderSaveHeightmap, fields[9].intValue, settingsPath);

  // A folder we cannot write to fails now, not after a render of many minutes.
  if (!FolderWritable(outputFolder) || !FolderWritable(programFolder + "Data/")) return -3;

  PictureRequest request;
  request.width = fields[0].intValue;
  request.height = fields[1].intValue;
  // Choice fields hold the chosen index; with the off/on lists, 1 means on.
  request.antialias = fields[3].intValue == 1;
  request.supersample = SupersampleFactor(fields[4].intValue);
  request.logo = fields[5].intValue == 1;
  request.heightmap = fields[9].intValue == 1;
  request.format = format;
  // The picture carries its fractal as it is before the render widens its view.
  request.texts = PictureTexts(f, fields[2].intValue == 1 ? 0 : 1);

  PicturePaths paths;
  paths.workingFolder = programFolder;
  // bitmap and partial are relative to workingFolder, while target and logo are full paths.
  paths.bitmap = "Data/Temp.bmp";
  // The converter's scratch file lives in Data/, out of the way of every name the user
  // may give a picture.
  paths.partial = "Data/.mirabo-converting." + format;
  paths.target = target;
  paths.heightmap = HeightmapPathFor(target);
  paths.logo = programFolder + "Data/Logo.gif";

  const int result = RenderPictureInSnapshot(f, request, paths, fields[2].intValue == 1, renderMs);
  if (result == 1) {
    // Shutdown is handed out only after a successful render.
    shutdown = fields[6].intValue;
    // The old picture spelt otherwise was the one the user chose to overwrite.
    if (replaced != target && FileExists(replaced)) RemovePartialFile(replaced);
  }
  // The notice is shown and at once painted over from the snapshot, so the closing text flashes
  // while the temporary state is cleared.
  ShowNotice("Tidying up...");
  RedrawFromSnapshot();
  return result;
}

void RenderToFileCommand(Fractal& f) {
  std::string name = SuggestOutputName();
  std::string format;
  int renderMs = 0, shutdown = 0;
  int result = RenderToFile(name, format, renderMs, shutdown);
  const std::string path = programFolder + "Render_To_File/" + name + "." + format;
  // A reported success without the file on disk is turned into 0 and falls through to the generic
  // error box.
  if (result == 1 && !FileExists(path)) result = 0;
  if (result == 1) {
    // When StartShutdown succeeds the program quits at once and shows no report; when it fails,
    // the normal report follows.
    if (shutdown && StartShutdown()) {
      quitRequested = 1;
      return;
    }
    // The size is measured by seeking to the end; if the file cannot be opened it stays 0 and
    // prints as 0.0MB.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    long long size = 0;
    if (file) {
      std::fseek(file, 0, SEEK_END);
      size = std::ftell(file);
      std::fclose(file);
    }
    // For example, renderMs 90000 prints as 90.000 secs / 1.5 mins / 0.0 hrs, and 3145728 bytes
    // print as 3.0MB.
    const double s = renderMs / 1000.0;
    char text[512];
    std::snprintf(text, sizeof text,
                  "Fractal successfully rendered to file:\n\nRender_To_File\\%s\n\nFile size: "
                  "%.1fMB\n\nRendered in in %.3f secs / %.1f mins / %.1f hrs",
                  (name + "." + format).c_str(), size / 1048576.0, s, s / 60, s / 3600);
    TuiMessageBox(text, "", 1, 15, 2, 0, 0);
    f.SetStatusMessage("Fractal rendered successfully to file");
    if (TuiQuestion("Do you want to open the image now?", 0, 0, "", 15, 1, -1, -1, -1, -1) == 0 &&
        !OpenWithDesktop(path))
      TuiMessageBox("The image could not be opened: no program to show it was found.\n\nThe "
                    "picture is saved as Render_To_File\\" + name + "." + format + ".",
                    "", 1, 15, 4, 0, 0);
    return;
  }
  if (result == -1) {
    f.SetStatusMessage("Operation canceled");
    return;
  }
  // The generic text covers 0, -6 and any other code not named below.
  const char* text = "Error while rendering to file";
  if (result == -2)
    text = "Out of Memory\n\nTry lower image resolution or disable anti aliasing";
  else if (result == -3)
    text =
        "Error while saving Bitmap file\n\nCheck disk space and access rights of folder "
        "Render_To_File";
  TuiMessageBox(text, "", 1, 15, 4, 0, 0);
  f.SetStatusMessage("Error while rendering to file");
}
