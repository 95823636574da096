// The start-up show with no window: the texts, the layout on the grid, the animation on a
// fake clock, the settings steps and the boxes driven by scripted keys.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL2/SDL_image.h>

#include "core/program_state.h"
#include "core/qsdl.h"
#include "core/settings.h"
#include "engine/fractal.h"
#include "output/fractal_file.h"
#include "gl_frame.h"
#include "test_support.h"
#include "console/char_block.h"
#include "console/console.h"
#include "tui/help_texts.h"
#include "app/intro.h"
#include "tui/modal_step.h"
#include "widget_harness.h"

namespace {

const std::string kHeart(1, static_cast<char>(3));

// Settings in a folder of their own; the program-wide values put back afterwards.
struct ProgramFolder {
  TempDir dir;
  std::string savedFolder = programFolder, savedSettings = settingsPath;
  ProgramFolder() {
    programFolder = dir.path();
    settingsPath = dir.file("Mirabo.ini");
  }
  ~ProgramFolder() {
    programFolder = savedFolder;
    settingsPath = savedSettings;
    userName.clear();
    runCount = 0;
    quitRequested = 0;
    SetProcessorCountSource(nullptr);
  }
  void Settings(const std::string& text) { dir.write("Mirabo.ini", text); }
  std::string Ini() const { return dir.read("Mirabo.ini"); }
};

bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text + "\n").find("\n" + line + "\n") != std::string::npos;
}

}  // namespace

// ---- texts -----------------------------------------------------------------------------------

TEST(IntroTexts, WelcomeTextByRunCount) {
  const std::string welcome = WelcomeText(1, "Neo");
  ASSERT_EQ(welcome.rfind("Welcome to Mirabo\n\nVersion ", 0), 0u) << welcome;
  EXPECT_NE(welcome.find("\n\nPress any key to continue"), std::string::npos);
  EXPECT_EQ(welcome.back(), 'e');  // no final line break
  const std::string donation = WelcomeText(100, "Neo");
  EXPECT_EQ(donation.find('\n'), std::string::npos) << "one line";
  struct Case {
    int count;
    std::string text;
  } cases[] = {
      {1, welcome},
      {10, "Thank you for the interest on Mirabo " + kHeart},
      {20, "Hello Neo!"},
      {30, welcome},
      {40, "Hello Neo " + kHeart},
      {50, welcome},
      {80, "Hello Neo " + kHeart},
      {100, donation},
      {120, "Hello Neo " + kHeart},
      {200, donation},
      {INT_MAX, welcome},
  };
  for (const Case& c : cases) EXPECT_EQ(WelcomeText(c.count, "Neo"), c.text) << c.count;
}

TEST(IntroTexts, GreetingByRunCountAndHour) {
  struct Case {
    int count, hour, minute;
    const char* text;
    int alert;
  } cases[] = {
      {1, 12, 0, "PRESS F1 FOR HELP", 1},     {5, 23, 59, "PRESS F1 FOR HELP", 1},
      {6, 6, 59, "Good morning Neo", 0},      {6, 0, 0, "Good morning Neo", 0},
      {7, 7, 0, "Hello Neo", 0},              {30, 17, 59, "Hello Neo", 0},
      {30, 18, 0, "Good evening Neo", 0},     {30, 23, 59, "Good evening Neo", 0},
  };
  for (const Case& c : cases) {
    std::tm t{};
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    std::string text = "unchanged";
    int alert = -1;
    ASSERT_TRUE(GreetingFor(c.count, "Neo", &t, text, alert)) << c.count << " " << c.hour;
    EXPECT_EQ(text, c.text) << c.count << " " << c.hour << ":" << c.minute;
    EXPECT_EQ(alert, c.alert) << c.count;
  }
  // Without a local time there is no greeting after the first five starts.
  std::string text = "unchanged";
  int alert = 7;
  EXPECT_FALSE(GreetingFor(6, "Neo", nullptr, text, alert));
  EXPECT_EQ(text, "unchanged");
  EXPECT_TRUE(GreetingFor(5, "Neo", nullptr, text, alert));
}

TEST(IntroTexts, SetsOfSevenLinesWithTheQuotedSpelling) {
  for (int set = 1; set <= 4; ++set) {
    ASSERT_EQ(IntroTextSet(set).size(), 7u) << set;
    for (const std::string& line : IntroTextSet(set)) EXPECT_LE(line.size(), 78u) << line;
  }
  EXPECT_EQ(IntroTextSet(4)[2], "Is there a secret forumla");
  EXPECT_EQ(IntroTextSet(1)[6], "<LOGO>");
  // Every line of the four sets, spelled as the intro shows it ("forumla" included).
  const std::vector<std::string> expected[4] = {
      {"take a journey", "into the beautiful world", "of math and nature", "",
       "explore and reflect", "with", "<LOGO>"},
      {"<LOGO>", "", "Mirabo lives in its source tree: see its README.md",
       "plz post your opinions and suggestions in the forum",
       "Copyright (c) 2026 the Mirabo developers",
       "Mirabo asks for no money: if you like it, show it a friend", "<LOGO>"},
      {"", "", "<LOGO>", "", "", "", "<LOGO>"},
      {"How life was created?", "", "Is there a secret forumla", "a formula of 'god'?", "",
       "Feel the endless loop of reflection", "with Mirabo"},
  };
  for (int set = 1; set <= 4; ++set)
    for (size_t line = 0; line < 7; ++line)
      EXPECT_EQ(IntroTextSet(set)[line], expected[set - 1][line]) << "set " << set << " line " << line;
  EXPECT_TRUE(IntroTextSet(0).empty());
  EXPECT_TRUE(IntroTextSet(5).empty());
}

// The line the animation draws when the frames come every 10 ms: a gap of 2 s, then each
// line for 3 s with 2 s of nothing between them.
TEST(IntroTextTimer, LineShownAtTime) {
  for (const IntroPace& pace : {IntroPace{}, IntroPaceFor(IntroKind::kFast)}) {
    IntroTextTimer timer(1000, pace);
    std::vector<int> shown;  // by 1 ms step from 1000
    for (Uint32 t = 1000; t <= 1000 + 40000; ++t) shown.push_back(timer.Step(t));
    auto at = [&](Uint32 ms) { return shown[ms]; };
    // Each phase starts at the frame after the deadline: a millisecond later per phase here.
    const Uint32 gap = pace.gapMs, show = pace.showMs, cycle = gap + show;
    struct Case {
      Uint32 ms;
      int line;
    } cases[] = {
        {0, -1},
        {gap, -1},
        {gap + 2, 0},
        {gap + show / 2, 0},
        {gap + show, 0},
        {gap + show + 3, -1},
        {cycle + gap / 2, -1},
        {cycle + gap + show / 2, 1},
        {6 * cycle + gap + show / 2, 6},
        {7 * cycle + gap + show / 2, 7},  // past the last line: the caller draws nothing
    };
    for (const Case& c : cases) {
      if (c.ms < shown.size()) {
        EXPECT_EQ(at(c.ms), c.line) << pace.gapMs << " " << c.ms;
      }
    }
  }
}

// ---- layout ----------------------------------------------------------------------------------

TEST(IntroLayout, PositionsOn80x50) {
  WidgetHarness h(80, 50);
  DrawIntroLine("take a journey");
  EXPECT_EQ(h.Text(33, 25, 14), "take a journey");
  EXPECT_EQ(h.Cell(33, 25).foreground, 15);
  EXPECT_EQ(h.Cell(33, 25).background, 0);
  EXPECT_EQ(h.Text(32, 25, 1), " ");
  EXPECT_EQ(h.Text(47, 25, 1), " ");

  h.Fill(0, 15, 0);
  DrawIntroLine("<LOGO>");
  for (int row = 1; row <= 4; ++row) {
    const std::string logo = BuildLogoRow(row);
    EXPECT_EQ(h.Text(29, 22 + row, static_cast<int>(logo.size())), logo) << row;
  }
  EXPECT_EQ(h.RowText(22), std::string(80, ' '));
  EXPECT_EQ(h.RowText(27), std::string(80, ' '));
  // 23 columns around the middle: 29 to 51, eleven either side of column 40.
  for (int row = 23; row <= 26; ++row) {
    const std::string text = h.RowText(row);
    EXPECT_EQ(text.find_first_not_of(' '), 29u) << row;
    EXPECT_LE(text.find_last_not_of(' '), 51u) << row;
  }
  EXPECT_EQ(h.RowText(24).find_last_not_of(' '), 51u);

  h.Fill(0, 15, 0);
  const std::string blank = h.Screen();
  DrawIntroLine("");
  EXPECT_EQ(h.Screen(), blank) << "an empty line draws nothing";

  DrawIntroPrompt();
  EXPECT_EQ(h.Text(28, 48, 25), "press any key to continue");
  EXPECT_EQ(h.Cell(28, 48).foreground, 8);
  EXPECT_EQ(h.Cell(28, 48).blink, 1);
}

TEST(IntroLayout, SmallGridsAreClipped) {
  {
    WidgetHarness h(40, 10);
    const std::string line = "plz post your opinions and suggestions in the forum";  // 51
    DrawIntroLine(line);  // from column 20 - 25 = -5
    EXPECT_EQ(h.RowText(5), line.substr(5, 40));
    DrawIntroLine("<LOGO>");
    EXPECT_EQ(h.Text(9, 3, static_cast<int>(BuildLogoRow(1).size())), BuildLogoRow(1));
    DrawIntroPrompt();
    EXPECT_EQ(h.Text(8, 8, 25), "press any key to continue");
    EXPECT_EQ(console.cells.size(), 400u);
  }
  // Smaller than the logo and the prompt: what fits is drawn, nothing outside (the sanitizers
  // watch the writes).
  for (auto [w, h] : {std::pair{10, 4}, std::pair{1, 1}, std::pair{3, 2}}) {
    WidgetHarness harness(w, h);
    DrawIntroLine("<LOGO>");
    DrawIntroLine("Feel the endless loop of reflection");
    DrawIntroPrompt();
    DrawLogo(-3);
    DrawLogo(h);
    EXPECT_EQ(console.cells.size(), static_cast<size_t>(w * h));
  }
}

// ---- the animation on a fake clock -----------------------------------------------------------

namespace {

// A clock that advances a fixed (not necessarily whole) number of milliseconds per frame.
double fakeNow = 1000.0;
double fakeStep = 1000.0 / 60.0;
Uint32 FakeClock() { return static_cast<Uint32>(fakeNow); }
void NoSleep(Uint32) {}

struct IntroFractal {
  Fractal f;
  IntroFractal() {
    f.renderThreads = 1;
    EXPECT_TRUE(LoadFractalFile(f, MIRABO_PROGRAM_FOLDER "Intros/Intro1.INI", false, false, true));
  }
};

// Runs the animation with frames of stepMs on a small grid with few iterations (the sweep's
// length does not depend on the picture).
IntroRun Sweep(WidgetHarness& h, double stepMs, const IntroPace& pace = {}) {
  fakeNow = 1000.0;
  fakeStep = stepMs;
  h.maxIdleFrames = 1 << 30;
  h.OnFrame([](int) { fakeNow += fakeStep; });
  SetModalClock(&FakeClock);
  IntroFractal intro;
  intro.f.SetIterations(4);
  return PlayIntroAnimation(intro.f, 1, pace);
}

}  // namespace

TEST(IntroAnimation, SweepLengthOnAFakeClock) {
  struct Case {
    double stepMs;
    int minFrames, maxFrames;
    double lastSpeed;
  } cases[] = {
      {1000.0 / 60.0, 2060, 2100, 1.0},  // 60 Hz: about 2,080 frames, 35 s
      {8.0, 4320, 4345, 0.48},           // 125 Hz: the step shrinks with the frame, M1 still moves
      {100.0, 347, 349, 6.0},            // 10 Hz: six 60 Hz frames a frame
      {1000.0, 104, 106, 20.0},          // 1 Hz: the speed stops at 20
  };
  for (const Case& c : cases) {
    WidgetHarness h(16, 8);
    const IntroRun run = Sweep(h, c.stepMs);
    EXPECT_GE(run.frames, c.minFrames) << c.stepMs;
    EXPECT_LE(run.frames, c.maxFrames) << c.stepMs;
    EXPECT_FALSE(run.stopped);
    EXPECT_LT(run.m1, -2.6);
    EXPECT_NEAR(run.speed, c.lastSpeed, 0.07) << c.stepMs;
    EXPECT_EQ(h.frames(), run.frames);
  }
}

TEST(IntroAnimation, FastPaceEndsInAboutTwoSeconds) {
  WidgetHarness h(16, 8);
  const IntroRun run = Sweep(h, 1000.0 / 60.0, IntroPaceFor(IntroKind::kFast));
  EXPECT_NEAR(run.frames * 1000.0 / 60.0, 1750.0, 100.0);
}

TEST(IntroAnimation, ModifierMovesAndTheViewTurnsAFixedStep) {
  WidgetHarness h(16, 8);
  fakeNow = 1000.0;
  h.OnFrame([](int) { fakeNow += 100.0; });
  SetModalClock(&FakeClock);
  IntroFractal intro;
  intro.f.SetIterations(4);
  const double rotation = intro.f.rotation;
  h.Script().Wait(9).Key(SDLK_SPACE);  // ten frames
  const IntroRun run = PlayIntroAnimation(intro.f, 1, {});
  ASSERT_EQ(run.frames, 10);
  // The modifier setter moved M1: 1 step at s = 1, then nine at s = 6.
  EXPECT_NEAR(intro.f.modifier1, 2.6 - 0.0025 * (1 + 9 * 6), 1e-9);
  EXPECT_NEAR(intro.f.rotation - rotation, 10 * 0.025 * -0.25, 1e-9);
}

// Each of these ends the animation in the frame it arrives; the close leaves the program
// running (the welcome box comes next). Mouse motion queued before the key does not delay it.
TEST(IntroAnimation, StopsOnAKeyAReleaseOrAClose) {
  struct Case {
    const char* what;
    SDL_EventType type;
    int motionsBefore;
  } cases[] = {
      {"key", SDL_KEYDOWN, 0},
      {"button release", SDL_MOUSEBUTTONUP, 0},
      {"close", SDL_QUIT, 0},
      {"key behind mouse motion", SDL_KEYDOWN, 40},
  };
  for (const Case& c : cases) {
    WidgetHarness h(16, 8);
    fakeNow = 1000.0;
    h.OnFrame([&c](int frame) {
      fakeNow += 1000.0 / 60.0;
      if (frame != 3) return;
      for (int i = 0; i < c.motionsBefore; ++i) {
        SDL_Event m{};
        m.type = SDL_MOUSEMOTION;
        m.motion.x = i;
        SDL_PushEvent(&m);
      }
      SDL_Event e{};
      e.type = c.type;
      if (c.type == SDL_KEYDOWN) e.key.keysym.sym = SDLK_a;
      if (c.type == SDL_MOUSEBUTTONUP) e.button.button = SDL_BUTTON_LEFT;
      SDL_PushEvent(&e);
    });
    SetModalClock(&FakeClock);
    IntroFractal intro;
    intro.f.SetIterations(4);
    const IntroRun run = PlayIntroAnimation(intro.f, 2, {});
    EXPECT_TRUE(run.stopped) << c.what;
    EXPECT_EQ(run.frames, 3) << c.what;
    EXPECT_EQ(console.consoleQuit, 0) << c.what;
  }
}

TEST(IntroAnimation, TextAndPromptOverThePicture) {
  WidgetHarness h(80, 50);
  fakeNow = 1000.0;
  std::string lineAt2500, rowAt1000;
  int promptBlink = -1;
  h.OnFrame([&](int) {
    fakeNow += 100.0;
    if (static_cast<int>(fakeNow) == 1000 + 2600) lineAt2500 = h.Text(33, 25, 14);
    if (static_cast<int>(fakeNow) == 1000 + 1100) rowAt1000 = h.Text(33, 25, 14);
    promptBlink = h.Cell(28, 48).blink;
  });
  SetModalClock(&FakeClock);
  IntroFractal intro;
  h.Script().Wait(30).Key(SDLK_RETURN);
  PlayIntroAnimation(intro.f, 1, {});
  EXPECT_EQ(lineAt2500, "take a journey");
  EXPECT_NE(rowAt1000, "take a journey");
  EXPECT_EQ(promptBlink, 1);
}

TEST(LogoSlide, FromTheMiddleUpToAFifthIn13StepsOn80x50) {
  WidgetHarness h(80, 50);
  SetIntroSleep(&NoSleep);
  IntroFractal intro;
  std::vector<int> tops;
  h.OnFrame([&](int) {
    for (int y = 0; y < 50; ++y)
      if (h.Text(29, y, static_cast<int>(BuildLogoRow(2).size())) == BuildLogoRow(2)) {
        tops.push_back(y - 1);
        break;
      }
  });
  EXPECT_EQ(LogoSlide(intro.f), 13);
  SetIntroSleep(nullptr);
  ASSERT_EQ(tops.size(), 13u);
  EXPECT_EQ(tops.front(), 23);
  EXPECT_EQ(tops.back(), 11);
  for (size_t i = 1; i < tops.size(); ++i) EXPECT_EQ(tops[i], tops[i - 1] - 1);
  // The picture stays under the logo's last place: the row below it is the fractal's.
  const CharBlock& picture = intro.f.exploreSnapshot;
  EXPECT_EQ(h.Cell(0, 20).character, picture.cells[20 * 80].character);
}

namespace {
// Every cell's character, colours and blink of the grid shown, in one 64-bit FNV-1a value.
std::uint64_t ScreenSum() {
  std::uint64_t sum = 1469598103934665603ull;
  for (const ConsoleCell& cell : console.cells)
    for (std::int32_t v : {cell.character, cell.foreground, cell.background, cell.blink})
      for (int byte = 0; byte < 4; ++byte) {
        sum ^= static_cast<std::uint64_t>((v >> (8 * byte)) & 0xff);
        sum *= 1099511628211ull;
      }
  return sum;
}

std::string Hex(const std::vector<std::uint64_t>& sums) {
  std::string text;
  char one[32];
  for (std::uint64_t s : sums) {
    std::snprintf(one, sizeof one, "0x%016llx, ", static_cast<unsigned long long>(s));
    text += one;
  }
  return text;
}
}  // namespace

// What the animation shows, frame by frame, on a clock of 100 ms frames: the picture of the
// intro fractal under its text gradient, the text lines (from frame 21) and the prompt. The
// sums were taken from the animation computing each frame after the one before on a single
// thread; however the frames are computed now (threads, ahead of time), they must be these.
TEST(IntroAnimation, FramesOnAFixedStepArePinned) {
  struct Case {
    int columns, rows, threads, frames;
    std::vector<std::uint64_t> sums;  // of every fifth frame, from the first
  } cases[] = {
      {80, 50, 1, 41,
       {0x0933b2adbf6d7410, 0xbf71b9ec4e1892dd, 0xfbf1b391b255f4be, 0xf01348409a67c140,
         0x5f2b869c5e69347e, 0xc8d0eb8e816f5a9e, 0x820cbefbda729ba4, 0xcef1c2876d1eb0f1,
         0x05abe6131bd1fb01}},
      {80, 50, 2, 41,
       {0x0933b2adbf6d7410, 0xbf71b9ec4e1892dd, 0xfbf1b391b255f4be, 0xf01348409a67c140,
         0x5f2b869c5e69347e, 0xc8d0eb8e816f5a9e, 0x820cbefbda729ba4, 0xcef1c2876d1eb0f1,
         0x05abe6131bd1fb01}},
      {320, 256, 2, 11, {0x3409f05458888fc0, 0x52bddd028bc827d2, 0x3e39284b31d23852}},
  };
  for (const Case& c : cases) {
    WidgetHarness h(c.columns, c.rows);
    fakeNow = 1000.0;
    std::vector<std::uint64_t> sums;
    h.OnFrame([&](int frame) {
      fakeNow += 100.0;
      if ((frame - 1) % 5 == 0) sums.push_back(ScreenSum());
    });
    SetModalClock(&FakeClock);
    IntroFractal intro;
    intro.f.renderThreads = c.threads;
    intro.f.LoadTextGradient(MIRABO_PROGRAM_FOLDER "Data/Text_Mode_Gradient_Intro.dat");
    h.Script().Wait(c.frames - 1).Key(SDLK_SPACE);
    const IntroRun run = PlayIntroAnimation(intro.f, 1, {});
    ASSERT_EQ(run.frames, c.frames);
    EXPECT_EQ(sums, c.sums) << c.columns << " x " << c.rows << ", " << c.threads
                            << " threads: " << Hex(sums);
  }
}

// ---- settings steps --------------------------------------------------------------------------

namespace {
int detected = 4;
int Detect() { return detected; }
}  // namespace

TEST(RunSettings, RenderThreadsDetectedWrittenOrKept) {
  struct Case {
    const char* stored;  // nullptr: no key
    int detect;
    int threads;
    const char* written;  // the key's value afterwards
    bool message;
  } cases[] = {
      {nullptr, 4, 4, "4", false},
      {"0", 4, 4, "4", false},
      {"-2", 4, 4, "4", false},
      {"lots", 2, 2, "2", false},
      {"3", 4, 3, "3 # mine", false},  // kept and not written: the comment stays
      {"0", -1, 1, "1", true},         // detection failed
      {"0", 0, 1, "1", true},
  };
  for (const Case& c : cases) {
    ProgramFolder folder;
    std::string ini = "[GENERAL]\n";
    if (c.stored) ini += std::string("RENDER_THREADS=") + c.stored + (std::string(c.stored) == "3" ? " # mine" : "") + "\n";
    folder.Settings(ini);
    detected = c.detect;
    SetProcessorCountSource(&Detect);
    WidgetHarness h;
    bool sawMessage = false;
    h.OnFrame([&](int) {
      for (int y = 0; y < 50; ++y)
        if (h.RowText(y).find("Unable to detect the amount of CPU cores.") != std::string::npos)
          sawMessage = h.Cell(static_cast<int>(h.RowText(y).find("Unable")), y).background == 4;
    });
    if (c.message) h.Script().Key(SDLK_RETURN);
    Fractal f;
    theFractal = &f;
    ApplyRunSettings();
    theFractal = nullptr;
    EXPECT_EQ(renderThreadCount, c.threads) << (c.stored ? c.stored : "none");
    EXPECT_EQ(f.renderThreads, c.threads);
    EXPECT_TRUE(HasLine(folder.Ini(), std::string("RENDER_THREADS=") + c.written)) << folder.Ini();
    EXPECT_EQ(sawMessage, c.message) << (c.stored ? c.stored : "none");
  }
}

TEST(RunSettings, RunCountCountsAndStopsAtTheIntMaximum) {
  struct Case {
    const char* stored;
    int count;
  } cases[] = {
      {nullptr, 1},     {"0", 1},           {"41", 42},          {"junk", 1},
      {"2147483646", INT_MAX}, {"2147483647", INT_MAX}, {"99999999999999", INT_MAX},
  };
  for (const Case& c : cases) {
    ProgramFolder folder;
    folder.Settings(std::string("[GENERAL]\nRENDER_THREADS=2\nUSER_NAME=Neo\n") +
                    (c.stored ? std::string("RUN_COUNT=") + c.stored + "\n" : ""));
    ApplyRunSettings();
    EXPECT_EQ(runCount, c.count) << (c.stored ? c.stored : "none");
    EXPECT_TRUE(HasLine(folder.Ini(), "RUN_COUNT=" + std::to_string(c.count))) << folder.Ini();
    EXPECT_EQ(userName, "Neo");
  }
}

TEST(RunSettings, AVeryLongNameIsReadWhole) {
  ProgramFolder folder;
  const std::string name(10000, 'n');
  folder.Settings("[GENERAL]\nRENDER_THREADS=1\nUSER_NAME=" + name + "\n");
  ApplyRunSettings();
  EXPECT_EQ(userName, name);
  WidgetHarness h;
  for (int page = 0; page < 10; ++page) h.Script().Wait(3).Key(SDLK_RETURN);
  runCount = 20;
  ShowWelcomeBox();  // "Hello " + the long name, wrapped and paged
  EXPECT_FALSE(h.ranAway());
}

// ---- the nickname ------------------------------------------------------------------------------

namespace {
// Rows of the console that hold the text, in any frame.
struct Seen {
  std::vector<std::string> texts;
  void Watch(WidgetHarness& h, std::vector<std::string> wanted) {
    h.OnFrame([&h, this, wanted](int) {
      const std::string screen = h.Screen();
      for (const std::string& w : wanted)
        if (screen.find(w) != std::string::npos &&
            (texts.empty() || texts.back() != w))
          texts.push_back(w);
    });
  }
};
const char* const kPromptLabel = "Please choose a Nickname";
const char* const kReminder = "Please fill in a Nickname.";
}  // namespace

TEST(Nickname, EscapeAndBlanksRemindThenANameIsWritten) {
  ProgramFolder folder;
  folder.Settings("[GENERAL]\nRUN_COUNT=0\n");
  WidgetHarness h;
  Seen seen;
  seen.Watch(h, {kPromptLabel, kReminder});
  h.Script()
      .Keys("{ESC}")
      .Key(SDLK_RETURN)   // the reminder
      .Keys("   {RET}")  // only blanks
      .Key(SDLK_SPACE)    // the reminder again
      .Keys("#  Neo #{RET}");  // "#" is not taken, the blanks at both ends go
  ASSERT_TRUE(AskNickname());
  EXPECT_FALSE(h.ranAway());
  EXPECT_EQ(userName, "Neo");
  EXPECT_TRUE(HasLine(folder.Ini(), "USER_NAME=Neo")) << folder.Ini();
  EXPECT_EQ(seen.texts, (std::vector<std::string>{kPromptLabel, kReminder, kPromptLabel,
                                                  kReminder, kPromptLabel}));
}

TEST(Nickname, AFileThatCannotBeReplacedGivesTheMessageAndKeepsTheName) {
  ProgramFolder folder;
  std::filesystem::create_directory(folder.dir.file("Mirabo.ini"));  // fails even as root
  WidgetHarness h;
  bool red = false;
  h.OnFrame([&](int) {
    for (int y = 0; y < 50; ++y) {
      const size_t x = h.RowText(y).find("Error while writing to Mirabo.ini");
      if (x != std::string::npos) red = h.Cell(static_cast<int>(x), y).background == 4;
    }
  });
  h.Script().Keys("Trin{RET}").Wait(8).Key(SDLK_RETURN);
  ASSERT_TRUE(AskNickname());
  EXPECT_TRUE(red);
  EXPECT_EQ(userName, "Trin");
  EXPECT_FALSE(h.ranAway()) << h.frames() << "\n" << h.Screen();
}

TEST(Nickname, AWindowCloseAtThePromptOrTheReminderEndsIt) {
  for (bool atReminder : {false, true}) {
    ProgramFolder folder;
    folder.Settings("[GENERAL]\nRUN_COUNT=1\n");
    WidgetHarness h;
    if (atReminder) h.Script().Keys("{ESC}");
    h.Script().Quit();
    EXPECT_FALSE(AskNickname());
    EXPECT_FALSE(h.ranAway()) << "the prompt came back after the close";
    EXPECT_EQ(folder.Ini().find("USER_NAME"), std::string::npos);
  }
}

// ---- the whole start-up ------------------------------------------------------------------------

namespace {
struct StartUp : ::testing::Test {
  ProgramFolder folder;
  void SetUp() override {
    namespace fs = std::filesystem;
    for (const char* d : {"Data", "Intros", "Fractal_Types"})
      fs::copy(std::string(MIRABO_PROGRAM_FOLDER) + d, folder.dir.file(d),
               fs::copy_options::recursive);
    fs::create_directories(folder.dir.file("My_Fractals"));
    folder.dir.write("Fractal_Types/Old.cache", "thumbnail");
    folder.dir.write("My_Fractals/Mine.cache", "thumbnail");
    SetIntroSleep(&NoSleep);
  }
  void TearDown() override {
    SetIntroSleep(nullptr);
    unsetenv("MIRABO_INTRO");
    theFractal = nullptr;
  }
};
}  // namespace

TEST_F(StartUp, FirstStartWithTheFastIntro) {
  setenv("MIRABO_INTRO", "fast", 1);
  folder.Settings("[GENERAL]\nRENDER_THREADS=2\n");
  WidgetHarness h;
  Fractal f;
  theFractal = &f;
  Seen seen;
  seen.Watch(h, {"press any key to continue", "Welcome to Mirabo", kPromptLabel,
                 "Clearing cache...", "Main Menu"});
  // The animation ends by itself (about 200 frames at 10 ms), then the slide; the boxes each
  // get their key once they show (the script waits long enough for the show).
  h.Script().Wait(400).Key(SDLK_RETURN).Wait(2).Keys("Neo{RET}").Wait(20).Key(SDLK_ESCAPE);
  RunIntro();
  EXPECT_FALSE(h.ranAway()) << h.Screen();
  EXPECT_EQ(quitRequested, 0);
  EXPECT_EQ(seen.texts, (std::vector<std::string>{"press any key to continue",
                                                  "Welcome to Mirabo", kPromptLabel,
                                                  "Clearing cache...", "Main Menu"}));
  const std::string ini = folder.Ini();
  EXPECT_TRUE(HasLine(ini, "RUN_COUNT=1")) << ini;
  EXPECT_TRUE(HasLine(ini, "USER_NAME=Neo")) << ini;
  EXPECT_TRUE(HasLine(ini, "CLEAR_CACHE=0")) << ini;
  EXPECT_FALSE(folder.dir.exists("Fractal_Types/Old.cache"));
  EXPECT_FALSE(folder.dir.exists("My_Fractals/Mine.cache"));
  EXPECT_EQ(f.statusMessage, "PRESS F1 FOR HELP");
  EXPECT_EQ(f.statusMessageAlert, 1);
  EXPECT_EQ(f.showStatusBars, 1);
  EXPECT_EQ(f.record.name, "Classic Set");
}

TEST_F(StartUp, LaterStartWithoutTheIntroAsksNothingAndKeepsTheCaches) {
  setenv("MIRABO_INTRO", "skip", 1);
  folder.Settings(
      "[GENERAL]\nRENDER_THREADS=2\nRUN_COUNT=6\nUSER_NAME=Neo\n"
      "[EXPLORE_MODE]\nCLEAR_CACHE=0\nENABLE_TUI=0\n");
  WidgetHarness h;
  Fractal f;
  theFractal = &f;
  Seen seen;
  seen.Watch(h, {"press any key to continue", kPromptLabel, "Welcome to Mirabo", "Main Menu"});
  h.Script().Key(SDLK_SPACE).Wait(2).Key(SDLK_ESCAPE);
  RunIntro();
  EXPECT_FALSE(h.ranAway());
  EXPECT_EQ(seen.texts, (std::vector<std::string>{"Welcome to Mirabo", "Main Menu"}));
  EXPECT_TRUE(HasLine(folder.Ini(), "RUN_COUNT=7"));
  EXPECT_TRUE(folder.dir.exists("Fractal_Types/Old.cache"));
  EXPECT_NE(f.statusMessage, "PRESS F1 FOR HELP");
  EXPECT_EQ(f.showStatusBars, 0);
}

TEST_F(StartUp, ACloseAtTheNicknamePromptEndsTheProgram) {
  setenv("MIRABO_INTRO", "skip", 1);
  folder.Settings("[GENERAL]\nRENDER_THREADS=2\n");
  WidgetHarness h;
  Fractal f;
  theFractal = &f;
  h.Script().Key(SDLK_RETURN).Wait(2).Quit();
  RunIntro();
  EXPECT_FALSE(h.ranAway());
  EXPECT_EQ(quitRequested, 1);
  EXPECT_EQ(folder.Ini().find("USER_NAME"), std::string::npos);
  EXPECT_TRUE(HasLine(folder.Ini(), "RUN_COUNT=1"));
}

// Missing intro files, gradients and start-up fractal: the show goes on without them.
TEST_F(StartUp, MissingFilesDoNotStopTheStart) {
  namespace fs = std::filesystem;
  fs::remove_all(folder.dir.file("Intros"));
  fs::remove_all(folder.dir.file("Data"));
  setenv("MIRABO_INTRO", "fast", 1);
  folder.Settings("[GENERAL]\nRENDER_THREADS=abc\nRUN_COUNT=x\nUSER_NAME=Neo\n");
  WidgetHarness h;
  Fractal f;
  theFractal = &f;
  Seen seen;
  seen.Watch(h, {"press any key to continue", "Welcome to Mirabo", "Main Menu"});
  h.Script().Wait(20).Key(SDLK_RETURN).Wait(2).Key(SDLK_ESCAPE);
  RunIntro();
  EXPECT_FALSE(h.ranAway());
  EXPECT_EQ(seen.texts, (std::vector<std::string>{"Welcome to Mirabo", "Main Menu"}));
  EXPECT_TRUE(HasLine(folder.Ini(), "RUN_COUNT=1"));
}

// ---- pictures to look at -----------------------------------------------------------------------

namespace {
int shotFrame = 0;
std::vector<int> shotFrames;
std::string shotPrefix;

void SaveFrame(const std::string& name) {
  qConsole_Render(255);
  GlFrame frame;
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, screenWidth, screenHeight, 32, SDL_PIXELFORMAT_ABGR8888);
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) {
      const Rgb c = frame.At(x, y);
      Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
      p[0] = static_cast<Uint8>(c.r);
      p[1] = static_cast<Uint8>(c.g);
      p[2] = static_cast<Uint8>(c.b);
      p[3] = 255;
    }
  EXPECT_EQ(IMG_SavePNG(s, (shotPrefix + name + ".png").c_str()), 0);
  SDL_FreeSurface(s);
}

void ShotStep() {
  ++shotFrame;
  fakeNow += 100.0;
  for (int wanted : shotFrames)
    if (shotFrame == wanted) SaveFrame("intro_frame_" + std::to_string(wanted));
}
}  // namespace

// MIRABO_CONSOLE_SHOTS=<folder> writes the animation on a fake clock of 100 ms frames (a text
// line at frame 25, the logo at frame 345, the prompt on both) and the slide's last step.
TEST(IntroPictures, Screenshots) {
  const char* out = std::getenv("MIRABO_CONSOLE_SHOTS");
  if (!out) GTEST_SKIP() << "set MIRABO_CONSOLE_SHOTS to a folder to write the pictures";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const std::string savedFolder = programFolder;
  programFolder = MIRABO_PROGRAM_FOLDER;
  ASSERT_EQ(qSDL_Init("Mirabo intro test", "", 1024, 768, 0, 0, 60, 0), 1);
  ASSERT_EQ(qConsole_Init("Data/ASCII.fon", 3, 80, 50, 0, 15, 0), 1);
  qConsole_LoadPalette("EGA.dat");
  qConsole_StopPointerAndTimers();
  console.blinkPhase = 0;
  shotPrefix = std::string(out) + "/";
  {
    Fractal f;
    f.renderThreads = 2;
    ASSERT_TRUE(LoadFractalFile(f, programFolder + "Intros/Intro1.INI", false, false, true));
    f.LoadTextGradient(programFolder + "Data/Text_Mode_Gradient_Intro.dat");
    fakeNow = 1000.0;
    shotFrame = 0;
    shotFrames = {25, 345};
    SetModalClock(&FakeClock);
    SetModalDisplayStep(&ShotStep);
    const IntroRun run = PlayIntroAnimation(f, 1, {});
    EXPECT_GT(run.frames, 345);
    shotFrames.clear();
    SetIntroSleep(&NoSleep);
    LogoSlide(f);
    SaveFrame("intro_slide_last_step");
    SetIntroSleep(nullptr);
    SetModalDisplayStep(nullptr);
    SetModalClock(nullptr);
  }
  qConsole_Shutdown();
  qSDL_Shutdown();
  programFolder = savedFolder;
}
