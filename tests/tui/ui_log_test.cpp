// The UI log that end-to-end scripts wait on: which screens say what, once, in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/ui_log.h"
#include "tui/modal_step.h"
#include "tui/widgets.h"
#include "widget_harness.h"

namespace {

using Lines = std::vector<std::string>;

// The lines printed on standard output while run() runs, with the log switched on by name.
template <typename Run>
Lines LogOf(Run run, const char* switchName = "MIRABO_UI_LOG") {
  setenv(switchName, "1", 1);
  testing::internal::CaptureStdout();
  run();
  const std::string out = testing::internal::GetCapturedStdout();
  unsetenv(switchName);
  Lines lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The log of a screen that is sent the keys one at a time, each after idle frames (a poll of
// SDL's may come back empty once after new events): it waits when it opens and after every
// key but the last (which ends it).
Lines WaitsFor(const std::string& kind_title, int keys) {
  Lines log{"ui: open " + kind_title};
  for (int i = 0; i < keys; ++i) log.push_back("ui: wait " + kind_title);
  log.push_back("ui: close " + kind_title);
  return log;
}

TEST(UiLog, ScreensWaitWhenOpenAndAfterEachInputWhileTheirPartsStaySilent) {
  WidgetHarness h;
  auto script = [&](const std::vector<std::string>& keys) {
    for (const std::string& k : keys) h.Script().Wait(3).Keys(k);
  };
  struct Case {
    const char* name;
    std::function<void()> run;
    Lines log;
  } cases[] = {
      {"question (its button row is a part)",
       [&] {
         script({"{RIGHT}", "{LEFT}", "{RET}"});
         TuiQuestion("Really?", 1, 0, "Change Display Mode", 15, 1, -1, -1, -1, -1);
       },
       WaitsFor("question: Change Display Mode", 3)},
      {"form (editors and buttons are parts)",
       [&] {
         std::vector<FormField> fields(2);
         SetFormField(fields[0], kFieldText, 8, "Name", "a", 0, 0);
         SetFormField(fields[1], kFieldInteger, 3, "Count", "1", 0, 0);
         script({"b", "{RET}", "2", "{RET}", "{RET}"});
         TuiForm(fields, 2, 1, "Options", 0, 1, 15, 1, 15, 1, 15, 0, "OK", "CANCEL");
       },
       WaitsFor("form: Options", 5)},
      {"list box (its list is a part)",
       [&] {
         script({"{DOWN}", "{RET}"});
         TuiListBox({"one", "two"}, "Main Menu", 1, 0, 10, 15, 1, 0, 15, 15, 1, 0, 10, 0);
       },
       WaitsFor("list: Main Menu", 2)},
      {"a list box without a title is named by its first item",
       [&] {
         script({"{RET}"});
         TuiListBox({"USE BRIGHTNESS", "USE HEIGHTMAP"}, "", 1, 0, 14, 15, 1, 0, 15, 15, 1, 0, 10, 0);
       },
       WaitsFor("list: USE BRIGHTNESS", 1)},
      {"an editor alone is a screen of its own",
       [&] {
         std::string text, value;
         script({"x", "{RET}"});
         TuiEditLine(text, value, 8, 2, 2, 15, 1, 0, 0, -1, kFieldText, 1, kExitEnter);
       },
       WaitsFor("edit: ", 2)},
      {"an untitled input box is named by its label",
       [&] {
         std::string result;
         script({"7", "{RET}"});
         TuiInputBox(result, "", "", "Iterations", 5, 0, 0, kFieldInteger, 1, 15, 1, 15, 1);
       },
       WaitsFor("input: Iterations", 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(LogOf(c.run), c.log) << c.name;
  EXPECT_FALSE(h.ranAway());
}

TEST(UiLog, KeysQueuedTogetherGiveOneWaitOnceTheyAreAllHandled) {
  // A form sent its keys at once is never idle before the last one closes it: no wait may
  // tell a test that it is ready while keys are still queued.
  WidgetHarness h;
  std::vector<FormField> fields(1);
  SetFormField(fields[0], kFieldText, 8, "Name", "a", 0, 0);
  h.PushKeys("bc{RET}{RET}");
  const Lines log = LogOf(
      [&] { TuiForm(fields, 1, 1, "Options", 0, 1, 15, 1, 15, 1, 15, 0, "OK", "CANCEL"); });
  EXPECT_EQ(log, (Lines{"ui: open form: Options", "ui: close form: Options"}));
  EXPECT_EQ(fields[0].value, "bc");
  EXPECT_FALSE(h.ranAway());
}

TEST(UiLog, AMessageWaitsOnEveryPageAndIsTitledByItsFirstLine) {
  // 10 rows leave 6 text rows: eight lines are two pages, each answered by its own key (the
  // box forgets keys typed before a page waits).
  WidgetHarness h(80, 10);
  h.Script().Wait(2).Key(SDLK_RETURN).Wait(2).Key(SDLK_RETURN);
  const Lines log = LogOf([] {
    TuiMessageBox("First\xfa line\n2\n3\n4\n5\n6\n7\n8", "", 0, 15, 1, 0, 0);
  });
  const std::string title = "First. line";
  EXPECT_EQ(log, (Lines{"ui: open message: " + title, "ui: wait message: " + title,
                        "ui: wait message: " + title, "ui: close message: " + title}));
  EXPECT_FALSE(h.ranAway());
}

TEST(UiLog, ScreensNestAndTheOlderSwitchStillWorks) {
  WidgetHarness h(80, 25);
  // A question asked while a list box is open (as a browser asks before deleting): the
  // question's lines come between the list's wait and its close.
  h.Script().Wait(2).Key(SDLK_RETURN).Wait(2).Key(SDLK_RETURN);
  const Lines log = LogOf(
      [] {
        const UiScreen outer("browser", "My Fractals");
        UiLogWaiting();
        TuiQuestion("Delete?", 1, 0, "", 15, 1, -1, -1, -1, -1);
        UiLogWaiting();  // the browser has waited before: nothing more
      },
      "MIRABO_STARTUP_LOG");
  EXPECT_EQ(log, (Lines{"ui: open browser: My Fractals", "ui: wait browser: My Fractals",
                        "ui: open question: Delete?", "ui: wait question: Delete?",
                        "ui: close question: Delete?", "ui: close browser: My Fractals"}));
}

TEST(UiLog, AMouseButtonPressIsAnsweredByAWaitLikeItsRelease) {
  // A screen that acts while a button is held (the Palette Room's picker) has taken the press
  // once it waits again; the release is an input of its own.
  WidgetHarness h;
  const Lines log = LogOf([] {
    const UiScreen room("room", "Palette Room");
    UiLogWaiting();
    ModalKeys keys;
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event event{};
      event.type = type;
      event.button.button = SDL_BUTTON_LEFT;
      SDL_PushEvent(&event);
      UiLogWaiting();  // queued, not yet taken: the last wait stands
      ReadModalInput(keys);
      UiLogWaiting();
    }
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    SDL_PushEvent(&motion);
    ReadModalInput(keys);
    UiLogWaiting();  // a move is no input the screen answers
  });
  EXPECT_EQ(log, (Lines{"ui: open room: Palette Room", "ui: wait room: Palette Room",
                        "ui: wait room: Palette Room", "ui: wait room: Palette Room",
                        "ui: close room: Palette Room"}));
  EXPECT_FALSE(h.ranAway());
}

TEST(UiLog, SilentWhenOffOrSwitchedOffByZero) {
  WidgetHarness h;
  for (const char* value : {"", "0"}) {
    setenv("MIRABO_UI_LOG", value, 1);
    testing::internal::CaptureStdout();
    h.PushKeys("{RET}");
    TuiQuestion("Really?", 1, 0, "Title", 15, 1, -1, -1, -1, -1);
    UiLogDone("write", "x");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << '"' << value << '"';
  }
  unsetenv("MIRABO_UI_LOG");
}

}  // namespace
