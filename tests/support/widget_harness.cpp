/*
 * Drives SDL event input and reads the global console for widget tests with no window. The
 * constructor installs static hooks for the modal display step, present step and clock, plus the
 * console's modal step hook. Each hook reaches the live harness through a file-scope pointer,
 * which is why only one harness may exist at a time. Frame() runs on every modal frame: it
 * advances the fake clock, calls OnFrame, pushes the next script step and counts idle frames
 * toward a forced quit. Event builders turn characters and brace-named keys into press, text and
 * release events, and the reading methods turn the console grid into text.
 */
#include "widget_harness.h"

#include <stdexcept>

#include "output/fractal_file.h"
#include "tui/modal_step.h"
#include "tui/overlay_choosers.h"

namespace {
// The harness the static hooks forward to. While it is null the hooks do nothing and the clock
// reads 0.
WidgetHarness* current = nullptr;
}

WidgetHarness::WidgetHarness(int columns, int rows) {
  // The static hooks can serve only one harness, so a second one is refused before any state is
  // touched.
  if (current) throw std::logic_error("one WidgetHarness at a time");
  SDL_SetMainReady();
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) throw std::runtime_error(SDL_GetError());
  if (!qConsole_AllocateCells(columns, rows, 0, 15, 0))
    throw std::runtime_error("console cells");
  // The console is global, so its quit flag, cursor and frame characters are reset for every
  // harness.
  console.consoleQuit = 0;
  console.cursorVisible = 0;
  console.cursorX = console.cursorY = 0;
  console.cursorGlyph = 95;
  console.frameChars = FrameCharSet{};
  console.mouseHighlight = 1;
  // Pumping and then flushing drops any events already waiting, so the widget sees only the test's
  // own events.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  // current is set before the hooks are installed, so no hook can run for this harness while
  // current is still null.
  current = this;
  SetModalDisplayStep(&WidgetHarness::FrameStep);
  SetModalPresentStep(&WidgetHarness::PresentStep);
  SetModalClock(&WidgetHarness::Clock);
  qConsole_SetModalStepHook([] { WidgetHarness::FrameStep(); });
  // An interactive load asks for the custom text as in the program.
  askCustomText = AskCustomText;
}

WidgetHarness::~WidgetHarness() {
  SetModalDisplayStep(nullptr);
  SetModalPresentStep(nullptr);
  SetModalClock(nullptr);
  // An empty function clears the console's hook.
  qConsole_SetModalStepHook({});
  askCustomText = nullptr;
  // Leftover events are flushed so they cannot reach the next test's widget.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  console.consoleQuit = 0;
  current = nullptr;
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// ---- events --------------------------------------------------------------------------------

SDL_Event WidgetHarness::KeyEvent(Uint32 type, SDL_Keycode sym, Uint16 mod) {
  SDL_Event e{};
  e.type = type;
  // The key state is kept consistent with the type, whichever of the two a widget checks.
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  // The scancode is derived from the keycode so code that reads scancodes sees the same key.
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event WidgetHarness::TextEvent(char c) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.text[0] = c;
  e.text.text[1] = 0;
  return e;
}

// What a keyboard sends for one typed character: the key (a letter's key is its small
// letter, shifted for capitals), the text, the release.
std::vector<SDL_Event> WidgetHarness::Typed(char c) {
  // The cast through unsigned char keeps bytes above 127 positive. Example: 'A' becomes sym 'a'
  // with left shift held.
  SDL_Keycode sym = static_cast<unsigned char>(c);
  Uint16 mod = KMOD_NONE;
  if (c >= 'A' && c <= 'Z') {
    sym = c - 'A' + 'a';
    mod = KMOD_LSHIFT;
  }
  return {KeyEvent(SDL_KEYDOWN, sym, mod), TextEvent(c), KeyEvent(SDL_KEYUP, sym, mod)};
}

void WidgetHarness::PushKey(SDL_Keycode sym, Uint16 mod) {
  PushKeyDown(sym, mod);
  PushKeyUp(sym);
}

void WidgetHarness::PushKeyDown(SDL_Keycode sym, Uint16 mod) {
  SDL_Event e = KeyEvent(SDL_KEYDOWN, sym, mod);
  SDL_PushEvent(&e);
}

void WidgetHarness::PushKeyUp(SDL_Keycode sym) {
  SDL_Event e = KeyEvent(SDL_KEYUP, sym, KMOD_NONE);
  SDL_PushEvent(&e);
}

void WidgetHarness::PushText(const std::string& characters) {
  for (char c : characters)
    for (SDL_Event& e : Typed(c)) SDL_PushEvent(&e);
}

std::vector<std::vector<SDL_Event>> WidgetHarness::ParseKeys(const std::string& keys) {
  static const struct {
    const char* name;
    SDL_Keycode sym;
  } kNamed[] = {{"RET", SDLK_RETURN}, {"KPENTER", SDLK_KP_ENTER}, {"ESC", SDLK_ESCAPE},
                {"BS", SDLK_BACKSPACE}, {"DEL", SDLK_DELETE},     {"TAB", SDLK_TAB},
                {"UP", SDLK_UP},        {"DOWN", SDLK_DOWN},      {"LEFT", SDLK_LEFT},
                {"RIGHT", SDLK_RIGHT},  {"HOME", SDLK_HOME},      {"END", SDLK_END},
                {"PGUP", SDLK_PAGEUP},  {"PGDN", SDLK_PAGEDOWN}};
  std::vector<std::vector<SDL_Event>> steps;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '{') {
      steps.push_back(Typed(keys[i]));
      continue;
    }
    // For "1-{BS}{RET}" this yields four steps. Afterwards i jumps to the closing brace so the
    // loop's ++i resumes after it, and "{}" matches no name and throws.
    const size_t close = keys.find('}', i);
    if (close == std::string::npos) throw std::invalid_argument("unclosed key name: " + keys);
    const std::string name = keys.substr(i + 1, close - i - 1);
    SDL_Keycode sym = SDLK_UNKNOWN;
    for (const auto& named : kNamed)
      if (name == named.name) sym = named.sym;
    if (sym == SDLK_UNKNOWN) throw std::invalid_argument("unknown key name: " + name);
    steps.push_back({KeyEvent(SDL_KEYDOWN, sym, KMOD_NONE), KeyEvent(SDL_KEYUP, sym, KMOD_NONE)});
    i = close;
  }
  return steps;
}

void WidgetHarness::PushKeys(const std::string& keys) {
  for (auto& step : ParseKeys(keys))
    for (SDL_Event& e : step) SDL_PushEvent(&e);
}

void WidgetHarness::PushQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

void WidgetHarness::PushMouseUp() {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_RELEASED;
  SDL_PushEvent(&e);
}

int WidgetHarness::pendingEvents() const {
  // With no buffer and SDL_PEEKEVENT, PeepEvents only counts the queued events without removing
  // them.
  SDL_PumpEvents();
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// ---- script --------------------------------------------------------------------------------

WidgetHarness::ScriptBuilder& WidgetHarness::ScriptBuilder::Key(SDL_Keycode sym) {
  h_.script_.push_back({KeyEvent(SDL_KEYDOWN, sym, KMOD_NONE), KeyEvent(SDL_KEYUP, sym, KMOD_NONE)});
  return *this;
}

WidgetHarness::ScriptBuilder& WidgetHarness::ScriptBuilder::KeyDown(SDL_Keycode sym) {
  h_.script_.push_back({KeyEvent(SDL_KEYDOWN, sym, KMOD_NONE)});
  return *this;
}

WidgetHarness::ScriptBuilder& WidgetHarness::ScriptBuilder::KeyUp(SDL_Keycode sym) {
  h_.script_.push_back({KeyEvent(SDL_KEYUP, sym, KMOD_NONE)});
  return *this;
}

WidgetHarness::ScriptBuilder& WidgetHarness::ScriptBuilder::Text(const std::string& characters) {
  for (char c : characters) h_.script_.push_back(Typed(c));
  return *this;
}

WidgetHarness::ScriptBuilder& WidgetHarness::ScriptBuilder::Keys(const std::string& keys) {
  for (auto& step : ParseKeys(keys)) h_.script_.push_back(std::move(step));
  return *this;
}

WidgetHarness::ScriptBuilder& WidgetHarness::ScriptBuilder::Quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  h_.script_.push_back({e});
  return *this;
}

WidgetHarness::ScriptBuilder& WidgetHarness::ScriptBuilder::MouseUp() {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_RELEASED;
  h_.script_.push_back({e});
  return *this;
}

WidgetHarness::ScriptBuilder& WidgetHarness::ScriptBuilder::Wait(int frames) {
  // An empty step pushes nothing, but it still uses up a frame and counts as activity in Frame().
  for (int i = 0; i < frames; ++i) h_.script_.push_back({});
  return *this;
}

// ---- frames --------------------------------------------------------------------------------

void WidgetHarness::FrameStep() {
  if (current) current->Frame();
}

void WidgetHarness::PresentStep() {
  if (!current) return;
  ++current->presents_;
  if (current->onPresent_) current->onPresent_(current->presents_);
}

Uint32 WidgetHarness::Clock() { return current ? current->now_ : 0; }

void WidgetHarness::Frame() {
  ++frames_;
  // The clock moves before OnFrame runs, so the callback and the widget both see the new time.
  now_ += static_cast<Uint32>(msPerFrame);
  if (onFrame_) onFrame_(frames_);
  // Any script step, even an empty Wait step, resets the idle count, so a script never trips the
  // runaway guard.
  if (scriptNext_ < script_.size()) {
    for (SDL_Event& e : script_[scriptNext_]) SDL_PushEvent(&e);
    ++scriptNext_;
    idleFrames_ = 0;
    return;
  }
  // Events still queued mean the widget has input left to consume, so the frame is not idle.
  if (pendingEvents() > 0) {
    idleFrames_ = 0;
    return;
  }
  // With maxIdleFrames 2000, the 2000th consecutive idle frame pushes one quit. ranAway_ stops
  // further quits if the loop keeps running.
  if (++idleFrames_ >= maxIdleFrames && !ranAway_) {
    ranAway_ = true;
    PushQuit();
  }
}

// ---- console -------------------------------------------------------------------------------

const ConsoleCell& WidgetHarness::Cell(int x, int y) const {
  if (x < 0 || y < 0 || x >= console.columns || y >= console.rows)
    throw std::out_of_range("cell outside the console");
  // Cells are stored row by row. The size_t casts keep the index arithmetic out of int.
  return console.cells[static_cast<size_t>(x) + static_cast<size_t>(y) * console.columns];
}

std::string WidgetHarness::Text(int x, int y, int count) const {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const int c = Cell(x + i, y).character;
    text.push_back(c == 0 ? ' ' : static_cast<char>(c));
  }
  return text;
}

std::string WidgetHarness::RowText(int y) const { return Text(0, y, console.columns); }

std::string WidgetHarness::Screen() const {
  std::string screen;
  for (int y = 0; y < console.rows; ++y) {
    for (int x = 0; x < console.columns; ++x) {
      const int c = Cell(x, y).character;
      screen.push_back(c == 219 ? '#' : c == 0 ? ' ' : (c < 32 || c > 126) ? '?' : static_cast<char>(c));
    }
    screen.push_back('\n');
  }
  return screen;
}

void WidgetHarness::Fill(int character, int foreground, int background) {
  // Each cell is replaced whole, so its last field is reset to 0 as well.
  for (ConsoleCell& cell : console.cells) cell = ConsoleCell{character, foreground, background, 0};
}
