#include "app/intro.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "console/char_block.h"
#include "console/console.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "core/ui_log.h"
#include "core/version.h"
#include "engine/explore_ahead.h"
#include "engine/fractal.h"
#include "engine/location_history.h"
#include "engine/navigation.h"
#include "core/worker_pool.h"
#include "output/fractal_file.h"
#include "platform/processor_count.h"
#include "tui/help_texts.h"
#include "app/main_menu.h"
#include "tui/modal_step.h"
#include "app/options_dialog.h"
#include "tui/widgets.h"

namespace {

void (*sleepFn)(Uint32) = nullptr;
int (*processorCountFn)() = nullptr;

constexpr const char* kLogoLine = "<LOGO>";
constexpr const char* kPrompt = "press any key to continue";
constexpr double kM1Start = 2.6;
constexpr double kM1Step = 0.0025;
constexpr double kSpeedCap = 20.0;

// Our own lines where the show names its maker.
constexpr const char* kCopyrightLine = "Copyright (c) 2026 the Mirabo developers";
constexpr const char* kHomeLine = "Mirabo lives in its source tree: see its README.md";
constexpr const char* kDonationLine = "Mirabo asks for no money: if you like it, show it a friend";

void IntroSleep(Uint32 ms) {
  if (sleepFn)
    sleepFn(ms);
  else
    SDL_Delay(ms);
}

// Keys and clicks made before a box opened must not close it unseen; a pending close stays.
void ForgetEarlierInput() {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
}

// Every event waiting now: true at the first key press, button release or close. Reading
// them all keeps a moving mouse from holding the key back for many frames.
bool IntroStopRequested() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONUP || event.type == SDL_QUIT)
      return true;
  }
  return false;
}

}  // namespace

// ---- the animation ---------------------------------------------------------------------------

IntroKind IntroKindFromEnvironment() {
  const char* value = std::getenv("MIRABO_INTRO");
  if (!value) return IntroKind::kReal;
  if (std::strcmp(value, "skip") == 0) return IntroKind::kSkip;
  if (std::strcmp(value, "fast") == 0) return IntroKind::kFast;
  return IntroKind::kReal;
}

IntroPace IntroPaceFor(IntroKind kind) {
  IntroPace pace;
  if (kind == IntroKind::kFast) {
    pace.m1StepScale = 20.0;
    pace.gapMs = 100;
    pace.showMs = 150;
  }
  return pace;
}

const std::vector<std::string>& IntroTextSet(int set) {
  static const std::vector<std::string> kSets[4] = {
      {"take a journey", "into the beautiful world", "of math and nature", "",
       "explore and reflect", "with", kLogoLine},
      {kLogoLine, "", kHomeLine, "plz post your opinions and suggestions in the forum",
       kCopyrightLine, kDonationLine, kLogoLine},
      {"", "", kLogoLine, "", "", "", kLogoLine},
      {"How life was created?", "", "Is there a secret forumla", "a formula of 'god'?", "",
       "Feel the endless loop of reflection", "with Mirabo"},
  };
  static const std::vector<std::string> kNone;
  if (set < 1 || set > 4) return kNone;
  return kSets[set - 1];
}

IntroTextTimer::IntroTextTimer(Uint32 start, const IntroPace& pace)
    : pace_(pace), deadline_(start + pace.gapMs) {}

int IntroTextTimer::Step(Uint32 now) {
  if (static_cast<Sint32>(now - deadline_) > 0) {
    if (!showing_) {
      showing_ = true;
      ++index_;
      deadline_ = now + pace_.showMs;
    } else {
      showing_ = false;
      deadline_ = now + pace_.gapMs;
    }
  }
  return showing_ ? index_ : -1;
}

void DrawLogo(int top) {
  // qConsole_Print clips: a hand-made grid smaller than the logo shows what fits.
  for (int row = 1; row <= 4; ++row)
    qConsole_Print(BuildLogoRow(row), console.columns / 2 - 11, top + row - 1, 15, 0, 0);
}

void DrawIntroLine(const std::string& line) {
  if (line == kLogoLine) {
    DrawLogo(console.rows / 2 - 2);
    return;
  }
  const int length = static_cast<int>(line.size());
  qConsole_Print(line, console.columns / 2 - length / 2, console.rows / 2, 15, 0, 0);
}

void DrawIntroPrompt() {
  const int length = static_cast<int>(std::strlen(kPrompt));
  qConsole_Print(kPrompt, console.columns / 2 - length / 2, console.rows - 2, 8, 0, 1);
}

namespace {
// What a frame of the animation changes in the engine, to go back to the frame shown when
// the one computed ahead is not shown.
struct IntroFrameState {
  double rotation, rotationCos, rotationSin;
  double modifiers[4];
  std::string statusMessage;
  int statusMessageAlert;

  explicit IntroFrameState(const Fractal& f)
      : rotation(f.rotation),
        rotationCos(f.rotationCos),
        rotationSin(f.rotationSin),
        modifiers{f.modifier1, f.modifier2, f.modifier3, f.modifier4},
        statusMessage(f.statusMessage),
        statusMessageAlert(f.statusMessageAlert) {}

  void Restore(Fractal& f) const {
    f.rotation = rotation;
    f.rotationCos = rotationCos;
    f.rotationSin = rotationSin;
    f.modifier1 = modifiers[0];
    f.modifier2 = modifiers[1];
    f.modifier3 = modifiers[2];
    f.modifier4 = modifiers[3];
    f.statusMessage = statusMessage;
    f.statusMessageAlert = statusMessageAlert;
    f.Invalidate();
  }
};

// With MIRABO_FRAME_LOG set, the number of frames shown in each second of the animation, as
// the frame loop reports its own, so scripts can read the intro's frame rate; and where the
// main thread spent those frames: waiting for the picture computed ahead (and putting it into
// the console), and drawing, pacing and presenting the frame.
class IntroFrameLog {
 public:
  IntroFrameLog() : on_(std::getenv("MIRABO_FRAME_LOG") != nullptr), deadline_(SDL_GetTicks() + 1000) {}
  bool On() const { return on_; }
  static double Ms(Uint64 from, Uint64 to) {
    const auto frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(to - from) * 1000.0 / frequency;
  }
  void Count(double pictureMs, double presentMs) {
    if (!on_) return;
    ++frames_;
    pictureMs_ += pictureMs;
    presentMs_ += presentMs;
    const Uint32 now = SDL_GetTicks();
    if (static_cast<Sint32>(now - deadline_) < 0) return;
    std::printf("intro frames per second: %d\n", frames_);
    std::printf("intro main thread a frame: %.1f ms waiting for the picture, %.1f ms presenting\n",
                pictureMs_ / frames_, presentMs_ / frames_);
    std::fflush(stdout);
    frames_ = 0;
    pictureMs_ = presentMs_ = 0.0;
    deadline_ = now + 1000;
  }

 private:
  bool on_;
  Uint32 deadline_;
  int frames_ = 0;
  double pictureMs_ = 0.0, presentMs_ = 0.0;
};

// The engine set to the next frame: M1 one step on, the view turned.
void AdvanceIntroFrame(Fractal& f, double m1) {
  // The intro leaves speedFactor alone, so the view turns the same angle every frame.
  Rotate(f, -0.25);
  SetModifiers(f, m1, f.modifier2, f.modifier3, f.modifier4);
}
}  // namespace

// Each frame's picture is computed on the workers while the frame before it is drawn and
// shown, so M1 moves by the length of the last frame shown in full when the computation
// starts: the first frame by one 60 Hz frame, the second (computed once the first is shown)
// by the first's length, every later one by the length of the frame before the one drawn
// meanwhile. On a steady clock that is the length of the frame before, as ever.
IntroRun PlayIntroAnimation(Fractal& f, int textSet, const IntroPace& pace) {
  const std::vector<std::string>& lines = IntroTextSet(textSet);
  IntroRun run;
  double s = 1.0;
  double m1 = kM1Start;
  IntroTextTimer timer(ModalTicks(), pace);
  ExploreViewAhead view;
  IntroFrameLog frameLog;
  Uint32 frameStart = ModalTicks();
  m1 -= s * kM1Step * pace.m1StepScale;
  AdvanceIntroFrame(f, m1);
  view.Start(f);
  for (;;) {
    const Uint64 waitStart = frameLog.On() ? SDL_GetPerformanceCounter() : 0;
    view.Show();
    const Uint64 shownAt = frameLog.On() ? SDL_GetPerformanceCounter() : 0;
    const double shownM1 = m1;
    const bool last = shownM1 < -kM1Start;
    // The next frame, computed while this one is drawn, once a frame's length is known.
    std::optional<IntroFrameState> shown;
    if (!last && run.frames > 0) {
      shown.emplace(f);
      m1 -= s * kM1Step * pace.m1StepScale;
      AdvanceIntroFrame(f, m1);
      view.Start(f);
    }
    const int line = timer.Step(ModalTicks());
    if (line >= 0 && line < static_cast<int>(lines.size()))
      DrawIntroLine(lines[static_cast<size_t>(line)]);
    DrawIntroPrompt();
    const Uint64 presentStart = frameLog.On() ? SDL_GetPerformanceCounter() : 0;
    ModalStep();
    ++run.frames;
    if (frameLog.On())
      frameLog.Count(IntroFrameLog::Ms(waitStart, shownAt),
                     IntroFrameLog::Ms(presentStart, SDL_GetPerformanceCounter()));
    const bool stop = IntroStopRequested();
    if (last) break;
    // The frame's length in 60 Hz frames, in real division: at high frame rates a frame
    // lasts less than one 60 Hz frame, and whole numbers would stop M1 there.
    const Uint32 now = ModalTicks();
    s = std::min(kSpeedCap, static_cast<double>(now - frameStart) / (1000.0 / 60.0));
    frameStart = now;
    if (stop) {
      // The frame computed ahead is never shown: the engine goes back to the one that was.
      view.Discard();
      if (shown) shown->Restore(f);
      m1 = shownM1;
      run.stopped = true;
      break;
    }
    if (!shown) {
      m1 -= s * kM1Step * pace.m1StepScale;
      AdvanceIntroFrame(f, m1);
      view.Start(f);
    }
  }
  run.m1 = m1;
  run.speed = s;
  return run;
}

int LogoSlide(Fractal& f) {
  f.RenderExploreView();
  CharBlock picture;
  picture.CaptureScreen();
  int row = console.rows / 2 - 2;
  const int target = console.rows / 5;
  int steps = 0;
  while (row > target) {
    picture.Paste(0, 0);
    DrawLogo(row);
    ModalStep();
    IntroSleep(25);
    --row;
    ++steps;
  }
  return steps;
}

void SetIntroSleep(void (*sleep)(Uint32 ms)) { sleepFn = sleep; }

// ---- the start-up steps ----------------------------------------------------------------------

void SetProcessorCountSource(int (*detect)()) { processorCountFn = detect; }

void ApplyRunSettings() {
  const int stored = SettingInt(Setting::RunCount, settingsPath);
  runCount = stored < INT_MAX ? stored + 1 : INT_MAX;

  int threads = SettingInt(Setting::RenderThreads, settingsPath);
  if (threads < 1) {
    threads = processorCountFn ? processorCountFn() : DetectProcessorCount();
    if (threads < 1) {
      threads = 1;
      TuiMessageBox(
          "Unable to detect the amount of CPU cores.\nThe 'Render Threads'-Value will be set "
          "to 1.\nIf you want to correct this value go to the options menu.",
          "", 1, 15, 4, 0, 0);
    }
    threads = ClampThreadCount(threads);
    SetSettingInt(Setting::RenderThreads, threads, settingsPath);
  }
  renderThreadCount = ClampThreadCount(threads);
  if (theFractal) theFractal->renderThreads = renderThreadCount;

  SetSettingInt(Setting::RunCount, runCount, settingsPath);
  userName = SettingString(Setting::UserName, settingsPath);
}

std::string WelcomeText(int count, const std::string& name) {
  const std::string heart(1, static_cast<char>(3));
  if (count == 10) return "Thank you for the interest on Mirabo " + heart;
  if (count == 20) return "Hello " + name + "!";
  if (count % 100 == 0) return kDonationLine;
  if (count % 40 != 0) {
    return std::string("Welcome to Mirabo\n\nVersion ") + kMiraboVersion + "\n" +
           kCopyrightLine +
           "\nSee \"Licenses\"-Folder for Licensing details\n\n"
           "Updates and support: see the README.md of the Mirabo source tree\n\n"
           "Press any key to continue";
  }
  return "Hello " + name + " " + heart;
}

void ShowWelcomeBox() {
  ForgetEarlierInput();
  StartupLog("welcome box");
  TuiMessageBox(WelcomeText(runCount, userName), "", 1, 15, 1, 0, 0);
}

bool AskNickname() {
  for (;;) {
    ForgetEarlierInput();
    StartupLog("nickname");
    std::string typed;
    // "#" would start a comment in Mirabo.ini and cut the name there.
    const int confirmed = TuiInputBox(typed, "", "", "Please choose a Nickname", 16, 0, 1,
                                      kFieldText, 1, 15, 1, 15, 0, "#");
    // Closed at the prompt: every box would return at once from now on, and asking again
    // would never end.
    if (console.consoleQuit) return false;
    std::string name;
    if (confirmed == 1 && CleanUserName(typed, name)) {
      userName = name;
      break;
    }
    StartupLog("nickname reminder");
    TuiMessageBox(
        "Please fill in a Nickname.\n\nIt is used as the default 'SAVED BY'-Attribute when "
        "you save a fractal to a file.",
        "", 1, 15, 1, 0, 0);
    if (console.consoleQuit) return false;
  }
  if (!SetSetting(Setting::UserName, userName, settingsPath)) {
    TuiMessageBox(
        "Error while writing to Mirabo.ini\n\nThis is probably caused by missing write "
        "permissions on the application Folder.\nIf you don't fix this problem this software "
        "will not work properly.",
        "", 1, 15, 4, 0, 0);
  }
  return true;
}

void ClearCachesIfAsked() {
  if (SettingInt(Setting::ClearCache, settingsPath) == 0) return;
  TuiInfoBox("Clearing cache...", 15, 1, 1);
  // Once more, so the notice stands on both buffers while the files go.
  ModalStep();
  ClearFractalCaches();
  SetSettingInt(Setting::ClearCache, 0, settingsPath);
}

void LoadStartupFractal() {
  if (!theFractal) return;
  LoadFractalFile(*theFractal, programFolder + "Data/Standard.INI", true, false, true);
  // The entry that Backspace returns to.
  PushLocation(*theFractal);
}

bool GreetingFor(int count, const std::string& name, const std::tm* localTime,
                 std::string& text, int& alert) {
  if (count < 6) {
    text = "PRESS F1 FOR HELP";
    alert = 1;
    return true;
  }
  if (!localTime) return false;
  const int hour = localTime->tm_hour;
  alert = 0;
  if (hour >= 0 && hour <= 6)
    text = "Good morning " + name;
  else if (hour >= 7 && hour <= 17)
    text = "Hello " + name;
  else if (hour >= 18 && hour <= 23)
    text = "Good evening " + name;
  else
    return false;
  return true;
}

void RunIntro() {
  if (!theFractal) return;
  Fractal& f = *theFractal;
  const IntroKind kind = IntroKindFromEnvironment();

  f.SetShowStatusBars(0);
  f.LoadTextGradient(programFolder + "Data/Text_Mode_Gradient_Intro.dat");
  if (kind != IntroKind::kSkip) {
    char path[64];
    std::snprintf(path, sizeof path, "Intros/Intro%i.INI", std::rand() % 5 + 1);
    if (LoadFractalFile(f, programFolder + path, false, false, true)) {
      StartupLog("intro animation");
      PlayIntroAnimation(f, std::rand() % 4 + 1, IntroPaceFor(kind));
    }
    StartupLog("logo slide");
    LogoSlide(f);
  }

  ApplyRunSettings();
  ShowWelcomeBox();
  if (userName.empty() && !AskNickname()) {
    // The window was closed at the prompt: end in order, with nothing more asked.
    quitRequested = 1;
    return;
  }
  ClearCachesIfAsked();
  LoadStartupFractal();
  f.LoadTextGradient(programFolder + "Data/Text_Mode_Gradient.dat");
  MainMenu();

  // The menu may have rebuilt the engine (options) or chosen another fractal.
  if (!theFractal) return;
  std::string greeting;
  int alert = 0;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  const bool haveTime = now != static_cast<std::time_t>(-1) && localtime_r(&now, &local);
  if (GreetingFor(runCount, userName, haveTime ? &local : nullptr, greeting, alert))
    theFractal->SetStatusMessage(greeting, alert);
  theFractal->SetShowStatusBars(SettingInt(Setting::EnableTui, settingsPath) != 0 ? 1 : 0);
  StartupLog("ready");
}

void StartupLog(const char* what) { UiLogLine(std::string("startup: ") + what); }
