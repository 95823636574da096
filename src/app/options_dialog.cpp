// The options dialog: page list, General, Graphics Mode and Text Mode pages, and the rebuilds
// that apply them.
//
// Every rebuild keeps the user's fractal through the Data/Temp.ini snapshot, and no choice may
// leave a program that shows nothing or cannot start again: a display or console that fails
// to come up is brought back with the values it had, and a new video mode is written to
// Mirabo.ini only once the user has seen it and said so.
#include "app/options_dialog.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "app/application.h"
#include "core/ini_file.h"
#include "core/settings.h"
#include "engine/fractal.h"
#include "output/fractal_file.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "console/console.h"
#include "app/main_menu.h"
#include "tui/widgets.h"

namespace {

constexpr int kBoxForeground = 15, kBoxBackground = 1, kActiveBackground = 0;

const char* const kWriteError =
    "Error while writing to Mirabo.ini\n\nThis is probably caused by missing write permissions "
    "on the application Folder.\nIf you don't fix this problem this software will not work "
    "properly.";

const std::vector<std::string> kOffOn = {"Off", "On"};
const std::vector<std::string> kResizingMethods = {"Simple 1", "Simple 2", "Smooth"};

std::string IntText(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%i", n);
  return text;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The files of a folder with this extension (letter case ignored), in name order.
std::vector<std::string> FilesEndingIn(const std::string& folder, const std::string& extension) {
  std::vector<std::string> found;
  for (const std::string& name : ListFolder(folder, false)) {
    if (name.size() > extension.size() &&
        Lower(name.substr(name.size() - extension.size())) == extension)
      found.push_back(name);
  }
  return found;
}

FormField Field(int kind, int width, const std::string& label, const std::string& value,
                const std::vector<std::string>* choices = nullptr, int allowSpace = 0,
                int allowEmpty = 1) {
  FormField field;
  SetFormField(field, kind, width, label, value, allowSpace, allowEmpty, choices);
  return field;
}

// One page's form: 0 OK, 1 CANCEL, -1 Escape; a window closed inside it counts as cancelled.
int RunPage(std::vector<FormField>& fields, const std::string& title) {
  const int result = TuiForm(fields, static_cast<int>(fields.size()), 1, title, 0, 1,
                             kBoxForeground, kBoxBackground, kBoxForeground, kBoxBackground,
                             kBoxForeground, kActiveBackground, "OK", "CANCEL");
  return console.consoleQuit ? -1 : result;
}

void ShowWriteError() { TuiMessageBox(kWriteError, "", 1, 15, 4, 0, 0); }

// The snapshot that keeps the fractal through a rebuild could not be written.
void ShowSnapshotError() {
  TuiMessageBox(
      "Error while writing to Data\\Temp.ini\n\nThis is probably caused by missing write "
      "permissions on the application Folder.\nIf you don't fix this problem this software "
      "will not work properly.",
      "", 1, 15, 4, 0, 0);
}

using Clock = std::chrono::steady_clock;

// For the benchmark: MIRABO_REBUILD_LOG=1 prints how long a rebuild took from OK to the first
// frame with the fractal restored.
void LogRebuild(const char* what, Clock::time_point okAt) {
  if (!std::getenv("MIRABO_REBUILD_LOG")) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - okAt);
  std::printf("%s %i x %i: %lld ms\n", what, console.columns, console.rows,
              static_cast<long long>(ms.count()));
  std::fflush(stdout);
}

// The engine is new after a rebuild: it takes the status bars as start-up leaves them.
void ApplyStatusBarSetting() {
  if (theFractal)
    theFractal->SetShowStatusBars(SettingInt(Setting::EnableTui, settingsPath) != 0 ? 1 : 0);
}

// Writes every pair; false at the first that could not be written.
bool WriteAll(const std::vector<std::pair<SettingKey, std::string>>& values) {
  for (const auto& [key, value] : values)
    if (!SetSetting(key, value, settingsPath)) return false;
  return true;
}

// ---- General --------------------------------------------------------------------------------

void GeneralPage() {
  std::string name = userName.empty() ? SettingString(Setting::UserName, settingsPath) : userName;
  // The field shows "1" for a missing key (the stored default means "detect at start").
  std::string threads =
      ReadString(Setting::RenderThreads.section, Setting::RenderThreads.key, "1", settingsPath);
  if (threads.empty()) threads = "1";
  std::vector<FormField> fields = {
      Field(kFieldText, 16, "User Name", name, nullptr, 1, 0),
      Field(kFieldInteger, 2, "Render Threads", threads),
  };
  for (;;) {
    if (RunPage(fields, "General Options") != 0) return;
    std::string clean;
    if (!CleanUserName(fields[0].value, clean)) {
      TuiMessageBox("The User Name can't be blank or contain the character #.", "", 1, 15, 6,
                    0, 0);
      if (console.consoleQuit) return;
      continue;
    }
    if (!SetSetting(Setting::UserName, clean, settingsPath)) {
      ShowWriteError();
      return;
    }
    userName = clean;
    const int count = std::atoi(fields[1].value.c_str());
    if (count >= 1 && count <= kMaxRenderThreads) {
      if (!SetSettingInt(Setting::RenderThreads, count, settingsPath)) {
        ShowWriteError();
        return;
      }
      renderThreadCount = count;
      if (theFractal) theFractal->renderThreads = count;
      ClearFractalCaches();
    }
    return;
  }
}

// ---- Graphics Mode ----------------------------------------------------------------------------

std::vector<ModeSize> DisplaySizes() {
  std::vector<ModeSize> sizes;
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) == 0) sizes.push_back({mode.w, mode.h});
  }
  // For the end-to-end tests only: a virtual X server offers a single mode, and changing to
  // another one needs a second. MIRABO_EXTRA_DISPLAY_MODE=WxH adds it.
  if (const char* extra = std::getenv("MIRABO_EXTRA_DISPLAY_MODE")) {
    int w = 0, h = 0;
    if (!sizes.empty() && std::sscanf(extra, "%dx%d", &w, &h) == 2 && w > 0 && h > 0)
      sizes.push_back({w, h});
  }
  return sizes;
}

// Tears the display, console and engine down and brings them up with the settings, or with
// trial display values that are not written yet. 1, or the failing step's code (its message
// has been shown).
int RestartDisplay(const DisplayValues* trial) {
  ShutdownApplication();
  trialDisplay = trial ? *trial : DisplayValues{};
  const int code = InitApplication();
  trialDisplay = DisplayValues{};
  if (code != 1 || !theFractal) return code == 1 ? -8 : code;
  ApplyStatusBarSetting();
  RestoreFractal();
  theFractal->SetStatusMessage("Graphics Mode changed");
  UpdateAndDraw(*theFractal);
  if (std::getenv("MIRABO_REBUILD_LOG")) {
    std::printf("display restarted: %i x %i\n", screenWidth, screenHeight);
    std::fflush(stdout);
  }
  return 1;
}

// Back to what Mirabo.ini holds; when even that cannot start, the program ends in order with
// that failure's code.
bool RestartWithSettings() {
  const int code = RestartDisplay(nullptr);
  if (code == 1) return true;
  quitRequested = 1;
  exitCode = code;
  return false;
}

constexpr int kModeConfirmSeconds = 15;
constexpr Sint32 kTimeoutMark = 0x4d697261;  // marks the key event of the time-out

Uint32 AnswerNo(Uint32, void*) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = SDLK_ESCAPE;
  event.key.windowID = static_cast<Uint32>(kTimeoutMark);
  SDL_PushEvent(&event);
  return 0;
}

int DropTimeoutAnswer(void*, SDL_Event* event) {
  return !(event->type == SDL_KEYDOWN &&
           event->key.windowID == static_cast<Uint32>(kTimeoutMark));
}

// Nobody can answer on a screen that shows nothing: without an answer in 15 s it is NO.
bool UserSeesTheNewMode() {
  const SDL_TimerID timer = SDL_AddTimer(kModeConfirmSeconds * 1000, AnswerNo, nullptr);
  const int answer = TuiQuestion(
      "The display mode was changed.\n\nDo you see something on the screen?", 1, 0,
      "Change Display Mode", 15, 1, -1, -1, -1, -1);
  if (timer) SDL_RemoveTimer(timer);
  SDL_FilterEvents(DropTimeoutAnswer, nullptr);
  return answer == 0 && !console.consoleQuit;
}

// False when the whole dialog must end.
bool GraphicsPage() {
  const std::vector<std::string> modes = GraphicsModeTexts(DisplaySizes());
  if (modes.empty()) {
    TuiMessageBox("Error while fetching display modes", "", 1, 15, 4, 0, 0);
    return false;
  }
  const int current = FindModeText(modes, screenWidth, screenHeight, screenBitDepth);
  const int retrace = SettingInt(Setting::WaitForRetrace, settingsPath) != 0 ? 1 : 0;
  const int fullscreen = SettingInt(Setting::Fullscreen, settingsPath) == 1 ? 1 : 0;
  std::vector<FormField> fields = {
      Field(kFieldChoice, 18, "Screen Resolution", modes[static_cast<size_t>(current)], &modes),
      Field(kFieldChoice, 0, "Wait for Retrace", kOffOn[static_cast<size_t>(retrace)], &kOffOn),
      Field(kFieldInteger, 3, "Maximum FPS", IntText(maxFpsSetting)),
      Field(kFieldChoice, 0, "Fullscreen Mode", kOffOn[static_cast<size_t>(fullscreen)],
            &kOffOn),
  };
  if (RunPage(fields, "Graphics Mode Options") != 0) return true;
  const Clock::time_point okAt = Clock::now();

  const int fps = std::atoi(fields[2].value.c_str());
  std::vector<std::pair<SettingKey, std::string>> now = {
      {Setting::WaitForRetrace, IntText(fields[1].intValue == 1 ? 1 : 0)}};
  if (fps >= 1) now.push_back({Setting::MaxFps, IntText(fps)});
  if (!WriteAll(now)) {
    ShowWriteError();
    return true;
  }

  std::string width, height, depth;
  SplitModeText(fields[0].value, width, height, depth);
  const std::string newFullscreen = IntText(fields[3].intValue == 1 ? 1 : 0);
  const bool sameMode = width == SettingString(Setting::ResolutionX, settingsPath) &&
                        height == SettingString(Setting::ResolutionY, settingsPath) &&
                        depth == SettingString(Setting::BitDepth, settingsPath) &&
                        newFullscreen == IntText(fullscreen);

  // Without a snapshot the rebuilt display would come back with a stale fractal.
  if (!StashFractal()) {
    ShowSnapshotError();
    return true;
  }
  const DisplayValues trial{true, std::atoi(width.c_str()), std::atoi(height.c_str()),
                            std::atoi(depth.c_str()), fields[3].intValue == 1 ? 1 : 0};
  // A mode that cannot be set has shown its start-up message: back to the one that worked.
  if (RestartDisplay(&trial) != 1) return RestartWithSettings();
  LogRebuild("graphics restart, console", okAt);
  // The same mode needs no confirmation; anything else is written only once it is seen.
  if (sameMode) return true;
  if (UserSeesTheNewMode()) {
    if (!WriteAll({{Setting::ResolutionX, width},
                   {Setting::ResolutionY, height},
                   {Setting::BitDepth, depth},
                   {Setting::Fullscreen, newFullscreen}}))
      ShowWriteError();
    ClearFractalCaches();
    return true;
  }
  if (console.consoleQuit) return false;
  return RestartWithSettings();
}

// ---- Text Mode ------------------------------------------------------------------------------

const SettingKey kTextKeys[] = {Setting::CharsHorz,          Setting::CharsVert,
                                Setting::EnableTui,          Setting::TuiColorForeground,
                                Setting::TuiColorBackground, Setting::BackgroundColor,
                                Setting::CharResizingMethod, Setting::FontName,
                                Setting::Palette};

// The console from the settings, then a new engine with the stashed fractal. 1, or the
// console's failure code.
int RebuildTextMode() {
  qConsole_Shutdown();
  const int result = qConsole_Init("Data/" + SettingString(Setting::FontName, settingsPath),
                                   SettingInt(Setting::CharResizingMethod, settingsPath),
                                   SettingInt(Setting::CharsHorz, settingsPath),
                                   SettingInt(Setting::CharsVert, settingsPath), 0, 15, 0);
  if (result != 1) return result;
  qConsole_SetClearColor(SettingInt(Setting::BackgroundColor, settingsPath));
  qConsole_LoadPalette(SettingString(Setting::Palette, settingsPath));
  RecreateFractal();
  if (!theFractal) return -3;
  ApplyStatusBarSetting();
  RestoreFractal();
  theFractal->SetStatusMessage("Text Mode changed");
  UpdateAndDraw(*theFractal);
  ClearFractalCaches();
  return 1;
}

// The start-up message of a console failure code.
std::string ConsoleFailureMessage(int result, const std::string& palette,
                                  const std::string& font) {
  const int code = result >= -4 && result <= -1 ? result - 3 : -8;
  return StartupFailureMessage(code, palette, font);
}

// False when the whole dialog must end.
bool TextPage() {
  int shown = 0;
  const std::vector<std::string> grids =
      TextModeChoices(SettingInt(Setting::CharsHorz, settingsPath),
                      SettingInt(Setting::CharsVert, settingsPath), shown);
  const std::vector<std::string> fonts = FilesEndingIn(programFolder + "Data/", ".fon");
  const std::vector<std::string> palettes =
      FilesEndingIn(programFolder + "Text_Mode_Palettes/", ".dat");
  const int statusBars = SettingInt(Setting::EnableTui, settingsPath) != 0 ? 1 : 0;
  const int method =
      std::clamp(SettingInt(Setting::CharResizingMethod, settingsPath), 1, 3) - 1;
  std::vector<FormField> fields = {
      Field(kFieldChoice, 0, "Text Mode Resolution", grids[static_cast<size_t>(shown)], &grids),
      Field(kFieldChoice, 0, "Enable Status Bars", kOffOn[static_cast<size_t>(statusBars)],
            &kOffOn),
      Field(kFieldColor, 2, "Status Bar FG-Color",
            SettingString(Setting::TuiColorForeground, settingsPath)),
      Field(kFieldColor, 2, "Status Bar BG-Color",
            SettingString(Setting::TuiColorBackground, settingsPath)),
      Field(kFieldColor, 2, "Background Color",
            SettingString(Setting::BackgroundColor, settingsPath)),
      Field(kFieldChoice, 0, "Font File", SettingString(Setting::FontName, settingsPath), &fonts),
      Field(kFieldChoice, 0, "Character resizing method",
            kResizingMethods[static_cast<size_t>(method)], &kResizingMethods),
      Field(kFieldChoice, 0, "Text Mode Palette", SettingString(Setting::Palette, settingsPath),
            &palettes),
  };
  if (RunPage(fields, "Text Mode Options") != 0) return true;
  const Clock::time_point okAt = Clock::now();

  std::vector<std::pair<SettingKey, std::string>> before;
  for (const SettingKey& key : kTextKeys) before.push_back({key, SettingString(key, settingsPath)});

  int columns = 0, rows = 0;
  SplitGridText(fields[0].value, columns, rows);
  std::vector<std::pair<SettingKey, std::string>> chosen;
  if (columns >= 80) chosen.push_back({Setting::CharsHorz, IntText(columns)});
  if (rows >= 25) chosen.push_back({Setting::CharsVert, IntText(rows)});
  chosen.push_back({Setting::EnableTui, IntText(fields[1].intValue == 1 ? 1 : 0)});
  chosen.push_back({Setting::TuiColorForeground, fields[2].value});
  chosen.push_back({Setting::TuiColorBackground, fields[3].value});
  chosen.push_back({Setting::BackgroundColor, fields[4].value});
  chosen.push_back({Setting::CharResizingMethod, IntText(fields[6].intValue + 1)});
  // Without files to choose from the fields keep the names they had.
  chosen.push_back({Setting::FontName, fields[5].value});
  chosen.push_back({Setting::Palette, fields[7].value});
  if (!WriteAll(chosen)) {
    WriteAll(before);
    ShowWriteError();
    return true;
  }

  if (!StashFractal()) {
    WriteAll(before);
    ShowSnapshotError();
    return true;
  }
  const int result = RebuildTextMode();
  if (result == 1) {
    LogRebuild("text rebuild", okAt);
    return true;
  }
  // The chosen font or grid cannot be shown: the previous text settings come back.
  const std::string message =
      ConsoleFailureMessage(result, SettingString(Setting::Palette, settingsPath),
                            SettingString(Setting::FontName, settingsPath));
  WriteAll(before);
  const int again = RebuildTextMode();
  if (again != 1) {
    ShowSystemMessage(ConsoleFailureMessage(again, SettingString(Setting::Palette, settingsPath),
                                            SettingString(Setting::FontName, settingsPath)));
    quitRequested = 1;
    exitCode = again >= -4 && again <= -1 ? again - 3 : -8;
    return false;
  }
  TuiMessageBox(message, "", 1, 15, 4, 0, 0);
  return true;
}

}  // namespace

// ---- tables ---------------------------------------------------------------------------------

const std::vector<std::string>& TextModePresets() {
  static const std::vector<std::string> presets = [] {
    const struct {
      const char* family;
      int sizes[4][2];
    } families[] = {
        {"CGA", {{80, 25}, {120, 38}, {160, 50}, {320, 100}}},
        {"EGA", {{80, 43}, {120, 65}, {160, 86}, {320, 172}}},
        {"VGA/8:5", {{80, 50}, {120, 75}, {160, 100}, {320, 200}}},
        {"5:4", {{80, 64}, {120, 96}, {160, 128}, {320, 256}}},
        {"4:3", {{80, 60}, {120, 90}, {160, 120}, {320, 240}}},
        {"16:9", {{80, 45}, {120, 68}, {160, 90}, {320, 200}}},
        {"5:3", {{80, 48}, {120, 72}, {160, 96}, {320, 192}}},
        {"3:2", {{80, 53}, {120, 80}, {160, 106}, {320, 212}}},
    };
    static const char* const kDetail[4] = {"low", "medium", "high", "super"};
    std::vector<std::string> list;
    for (const auto& f : families)
      for (int i = 0; i < 4; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%i x %i (%s %s detail)", f.sizes[i][0],
                      f.sizes[i][1], f.family, kDetail[i]);
        list.push_back(text);
      }
    return list;
  }();
  return presets;
}

std::vector<std::string> TextModeChoices(int columns, int rows, int& shown) {
  std::vector<std::string> choices = TextModePresets();
  char size[48];
  std::snprintf(size, sizeof size, "%i x %i (", columns, rows);
  for (size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].compare(0, std::string(size).size(), size) == 0) {
      shown = static_cast<int>(i);
      return choices;
    }
  }
  std::snprintf(size, sizeof size, "%i x %i (Custom)", columns, rows);
  choices.push_back(size);
  shown = static_cast<int>(choices.size()) - 1;
  return choices;
}

bool SplitGridText(const std::string& text, int& columns, int& rows) {
  const std::string size = text.substr(0, text.find('('));
  const size_t x = size.find('x');
  if (x == std::string::npos) return false;
  char* end = nullptr;
  const long c = std::strtol(size.c_str(), &end, 10);
  if (end == size.c_str()) return false;
  const char* after = size.c_str() + x + 1;
  const long r = std::strtol(after, &end, 10);
  if (end == after) return false;
  columns = static_cast<int>(std::clamp(c, 0L, 100000L));
  rows = static_cast<int>(std::clamp(r, 0L, 100000L));
  return true;
}

std::vector<std::string> GraphicsModeTexts(const std::vector<ModeSize>& sizes) {
  std::vector<ModeSize> distinct;
  for (const ModeSize& s : sizes) {
    const bool seen = std::any_of(distinct.begin(), distinct.end(), [&](const ModeSize& d) {
      return d.width == s.width && d.height == s.height;
    });
    if (!seen && s.width > 0 && s.height > 0) distinct.push_back(s);
  }
  std::vector<std::string> texts;
  for (int depth : {32, 24, 16})
    for (const ModeSize& s : distinct) {
      char text[64];
      std::snprintf(text, sizeof text, "%i x %i x %i", s.width, s.height, depth);
      texts.push_back(text);
    }
  std::reverse(texts.begin(), texts.end());
  return texts;
}

int FindModeText(const std::vector<std::string>& texts, int width, int height, int depth) {
  char text[64];
  std::snprintf(text, sizeof text, "%i x %i x %i", width, height, depth);
  const auto it = std::find(texts.begin(), texts.end(), text);
  return it == texts.end() ? 0 : static_cast<int>(it - texts.begin());
}

bool SplitModeText(const std::string& text, std::string& width, std::string& height,
                   std::string& depth) {
  const size_t a = text.find(" x ");
  if (a == std::string::npos) return false;
  const size_t b = text.find(" x ", a + 3);
  if (b == std::string::npos) return false;
  width = text.substr(0, a);
  height = text.substr(a + 3, b - a - 3);
  depth = text.substr(b + 3);
  return true;
}

bool CleanUserName(const std::string& typed, std::string& name) {
  if (typed.find('#') != std::string::npos) return false;
  const size_t first = typed.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const size_t last = typed.find_last_not_of(" \t");
  name = typed.substr(first, last - first + 1);
  return true;
}

// ---- the dialog -----------------------------------------------------------------------------

void OptionsDialog() {
  static const std::vector<std::string> kPages = {"General", "Graphics Mode", "Text Mode", "",
                                                  "< back"};
  // In Render Mode the console holds no picture of its own, only what the last box left.
  if (theFractal && theFractal->mode == kRenderMode) qConsole_Clear(0, 15, 0, 0);
  int page = 0;
  for (;;) {
    page = TuiListBox(kPages, "Program Options", 1, page, 17, kBoxForeground, kBoxBackground,
                      kBoxBackground, kBoxForeground, kBoxForeground, kBoxBackground, 1, 20,
                      kAlignCentre);
    if (console.consoleQuit || page < 0 || page > 2) return;
    bool goOn = true;
    if (page == 0) GeneralPage();
    else if (page == 1) goOn = GraphicsPage();
    else goOn = TextPage();
    if (!goOn || console.consoleQuit || quitRequested) return;
    // The page's box stays on the console; the list comes back over the picture.
    if (theFractal && theFractal->mode == kExploreMode) theFractal->exploreSnapshot.Paste(0, 0);
  }
}

void ShowOptions() { OptionsDialog(); }
