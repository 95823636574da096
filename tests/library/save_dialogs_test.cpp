// The save form of S and the edit form of F2, driven by keys under the widget harness.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "core/ini_file.h"
#include "engine/fractal.h"
#include "library/fractal_browser.h"
#include "library/save_dialogs.h"
#include "output/fractal_file.h"
#include "test_support.h"
#include "widget_harness.h"

namespace {

namespace fs = std::filesystem;

// Fixture for the dialog tests: each test gets a temporary program folder holding a settings file
// with USER_NAME=Tester, an empty My_Fractals folder, an 80 by 50 widget harness and a fractal
// named Orig with description "old words" and author Ann. TearDown puts the global paths back.
struct Dialogs : ::testing::Test {
  TempDir dir;
  std::unique_ptr<WidgetHarness> h;
  std::unique_ptr<Fractal> f;
  std::string savedFolder, savedSettings;

  void SetUp() override {
    // The global program folder and settings path are saved before being pointed at the temporary
    // folder, so that TearDown can restore them for the next test.
    savedFolder = programFolder;
    savedSettings = settingsPath;
    programFolder = dir.path();
    settingsPath = dir.file("Mirabo.ini");
    // The user name written here is what the SAVED_BY key of a saved file is expected to hold.
    dir.write("Mirabo.ini", "[GENERAL]\nUSER_NAME=Tester\n");
    fs::create_directories(dir.file("My_Fractals"));
    h = std::make_unique<WidgetHarness>(80, 50);
    f = std::make_unique<Fractal>();
    f->record.name = "Orig";
    f->record.fileTitle = "";
    f->record.description = "old words";
    f->record.knownAuthor = "Ann";
    f->cycleSpeed = 4;
  }
  void TearDown() override {
    // The harness is destroyed first, and the global fractal pointer is cleared so that no global
    // pointer outlives this fixture's fractal.
    h.reset();
    theFractal = nullptr;
    programFolder = savedFolder;
    settingsPath = savedSettings;
  }
  std::string Mine(const std::string& name) const { return dir.file("My_Fractals/" + name); }
  // Reads a key from the FRACTAL section of a file in My_Fractals. The default "?" tells a missing
  // key apart from a key present with an empty value, which some checks below expect.
  std::string Key(const std::string& name, const char* key) const {
    return ReadString("FRACTAL", key, "?", Mine(name));
  }
  // Scans every console row of the harness's current screen for the text.
  bool ScreenHas(const std::string& text) const {
    for (int y = 0; y < console.rows; ++y)
      if (h->RowText(y).find(text) != std::string::npos) return true;
    return false;
  }
  // A snapshot of the whole screen as text, one string per console row, kept for checks made after
  // the dialog has closed.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int y = 0; y < console.rows; ++y) rows.push_back(h->RowText(y));
    return rows;
  }
  // Remembers every message shown while the dialog runs.
  std::vector<std::string> seen;
  // Adds a text to seen when it shows on a frame, unless it is already the last entry. A message
  // that stays up for many frames is therefore counted once, while two different messages are
  // recorded in the order they appear.
  void Watch(const std::vector<std::string>& texts) {
    h->OnFrame([this, texts](int) {
      for (const std::string& t : texts)
        if (ScreenHas(t) && (seen.empty() || seen.back() != t)) seen.push_back(t);
    });
  }
  // Types a name and a file name into a fresh save form and presses SAVE FRACTAL.
  void TypeAndSave(const std::string& name, const std::string& file, int choiceRows = 3) {
    // Name, then Down to the file field, then two Downs past the description. choiceRows extra
    // Downs follow; a test that shows the seed row passes 4 instead of 3.
    h->PushKeys(name + "{DOWN}" + file + "{DOWN}{DOWN}");
    for (int i = 0; i < choiceRows; ++i) h->PushKeys("{DOWN}");
    h->PushKeys("{RET}");
  }
};

// The text after "label ... :" on its row, up to the box's frame.
std::string FieldAfter(const std::vector<std::string>& rows, const std::string& label) {
  // Takes the first row containing the label followed by a space. The value starts two characters
  // after the colon, is cut at the first frame character and loses trailing spaces. For example,
  // "FILE NAME   : spiral   " with the frame after it gives "spiral".
  for (const std::string& row : rows) {
    const size_t at = row.find(label + " ");
    if (at == std::string::npos) continue;
    const size_t colon = row.find(':', at);
    std::string value = row.substr(colon + 2);
    value = value.substr(0, value.find('\xDB'));
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
  }
  // The placeholder makes a missing row fail loudly instead of passing for an empty field, which
  // one check below expects.
  return "<no " + label + ">";
}

// Index of the first row containing the text, or -1 when no row does.
int RowOf(const std::vector<std::string>& rows, const std::string& text) {
  for (size_t y = 0; y < rows.size(); ++y)
    if (rows[y].find(text) != std::string::npos) return static_cast<int>(y);
  return -1;
}

}  // namespace

TEST(SaveFileName, TakesIniNamesAsTypedAndRefusesNamesOutsideTheFolder) {
  // The extension ".ini" is kept when typed in any letter case and appended otherwise, so
  // "spiral.txt" gains ".ini". Names of spaces and punctuation are kept. Separators, a leading dot
  // and the empty name give an empty result.
  const std::pair<const char*, const char*> cases[] = {
      {"spiral", "spiral.ini"},
      {"Spiral.INI", "Spiral.INI"},
      {"spiral.ini", "spiral.ini"},
      {"spiral.Ini", "spiral.Ini"},
      {"spiral.txt", "spiral.txt.ini"},
      {"   ", "   .ini"},
      {"it's (1) & [x]!", "it's (1) & [x]!.ini"},
      {"a/b", ""},
      {"x\\y", ""},
      {"..", ""},
      {".", ""},
      {".hidden", ""},
      {"", ""},
  };
  for (const auto& [typed, file] : cases) EXPECT_EQ(SaveFileName(typed), file) << typed;
}

TEST(SaveFileNameProblem, NamesTheRefusedCharacter) {
  // "../up" reports the slash rather than the leading dot, so the separator check comes before the
  // dot check.
  const std::pair<const char*, const char*> cases[] = {
      {"spiral", ""},
      {"it's (1) & [x]!", ""},
      {"a/b", "A file name must not contain the character \"/\".\n\nPlease choose another file name."},
      {"x\\y", "A file name must not contain the character \"\\\".\n\nPlease choose another file name."},
      {"../up", "A file name must not contain the character \"/\".\n\nPlease choose another file name."},
      {".hidden", "A file name must not begin with \".\".\n\nPlease choose another file name."},
      {"..", "A file name must not begin with \".\".\n\nPlease choose another file name."},
  };
  for (const auto& [typed, problem] : cases) {
    EXPECT_EQ(SaveFileNameProblem(typed), problem) << typed;
    // Every name refused as a file is refused with a reason, save the empty one.
    if (*typed) {
      // The empty name is skipped because it has no file name and no reason message either; the
      // form asks for it in its own way, as the missing-entries test shows.
      EXPECT_EQ(SaveFileName(typed).empty(), !std::string(problem).empty()) << typed;
    }
  }
}

TEST_F(Dialogs, TheSaveFormShowsItsRowsWithOrWithoutTheSeed) {
  // The form is checked both without and with a random fractal; only the random one has the FIXED
  // RANDOM SEED row.
  for (int random : {0, 1}) {
    f->record.isRandom = random;
    f->record.fileTitle = "spiral";
    std::vector<std::string> first;
    int boxBackground = -1, activeBackground = -1;
    // Only the first frame is kept. The box colour is read one cell right of the left frame on the
    // empty row below the title. The active colour is read at the start of "Orig" on the name row,
    // since the name field starts active.
    h->OnFrame([&](int) {
      if (!first.empty()) return;
      first = Rows();
      const int t = RowOf(first, "Save current Fractal");
      if (t < 0) return;
      boxBackground = h->Cell(static_cast<int>(first[static_cast<size_t>(t)].find('\xDB')) + 1, t + 1).background;
      activeBackground = h->Cell(static_cast<int>(first[static_cast<size_t>(t + 2)].find("Orig")), t + 2).background;
    });
    // "typed" changes the name field; the first Escape restores it and the second closes the form,
    // so nothing may change.
    h->PushKeys("typed{ESC}{ESC}");
    SaveFractalDialog(*f);
    ASSERT_FALSE(first.empty());
    const int title = RowOf(first, "Save current Fractal");
    ASSERT_GE(title, 0);
    const char* labels[] = {"FRACTAL NAME", "FILE NAME", "FRACTAL DESCRIPTION", "FIXED PALETTE",
                            "FIXED ASPECT RATIO", "FIXED RANDOM SEED"};
    const int rows = random ? 6 : 5;
    // Each label sits two rows below the previous one. For example, FILE NAME (i = 1) is at title
    // + 4, and a missing seed row must not appear at all.
    for (int i = 0; i < 6; ++i) {
      if (i < rows)
        EXPECT_EQ(RowOf(first, labels[i]), title + 2 + 2 * i) << labels[i];  // one empty row between
      else
        EXPECT_EQ(RowOf(first, labels[i]), -1);
    }
    EXPECT_EQ(FieldAfter(first, "FRACTAL NAME"), "Orig");
    EXPECT_EQ(FieldAfter(first, "FILE NAME"), "spiral");
    EXPECT_EQ(FieldAfter(first, "FRACTAL DESCRIPTION"), "old words");
    EXPECT_EQ(FieldAfter(first, "FIXED PALETTE"), "Yes");
    EXPECT_EQ(FieldAfter(first, "FIXED ASPECT RATIO"), "Yes");
    const int buttons = RowOf(first, "SAVE FRACTAL");
    // The buttons sit two rows below the last field: title + 12 with five rows, title + 14 with
    // six.
    EXPECT_EQ(buttons, title + 2 * rows + 2);
    EXPECT_NE(first[static_cast<size_t>(buttons)].find("CANCEL"), std::string::npos);
    // Fields at most half the console wide: 40 + the labels' 19 + 3, and the frame's 4.
    const std::string& top = first[static_cast<size_t>(title)];
    const size_t left = top.find('\xDB'), right = top.rfind('\xDB');
    // 66 is the field width 40, plus the labels' 19, plus 3 for the separator, plus 4 for the
    // frame. This fits in the 80-column harness.
    EXPECT_EQ(right - left + 1, 66u);
    // Box 15 on 1; the active field 15 on 0 shows its offered text selected (inverted).
    EXPECT_EQ(boxBackground, 1);
    EXPECT_EQ(activeBackground, 15);
    // Escape changed nothing.
    EXPECT_EQ(f->record.name, "Orig");
    EXPECT_TRUE(fs::is_empty(dir.file("My_Fractals")));
  }
}

TEST_F(Dialogs, SavingWritesFileAndPaletteAndTheNextSaveAsksBeforeOverwriting) {
  // The first save of a new file: the palette goes beside the ini as spiral.map. The non-random
  // fractal gets an empty RANDOM_SEED, and TIME_CHANGED stays empty.
  TypeAndSave("My Spiral", "spiral");
  SaveFractalDialog(*f);
  ASSERT_TRUE(fs::exists(Mine("spiral.ini")));
  EXPECT_TRUE(fs::exists(Mine("spiral.map")));
  EXPECT_EQ(f->statusMessage, "Fractal saved");
  EXPECT_EQ(f->record.filePath, Mine("spiral.ini"));
  EXPECT_EQ(f->record.fileTitle, "spiral");
  EXPECT_EQ(f->record.name, "My Spiral");
  EXPECT_EQ(Key("spiral.ini", "FRACTAL_NAME"), "My Spiral");
  EXPECT_EQ(Key("spiral.ini", "FRACTAL_DESC"), "old words");
  EXPECT_EQ(Key("spiral.ini", "SAVED_BY"), "Tester");
  EXPECT_EQ(Key("spiral.ini", "KNOWN_AUTHOR"), "Ann");
  EXPECT_EQ(Key("spiral.ini", "FIXED_PALETTE"), "1");
  EXPECT_EQ(Key("spiral.ini", "RANDOM_SEED"), "");  // no seed: saved without one
  EXPECT_EQ(Key("spiral.ini", "TIME_CHANGED"), "");

  // Again: the same file is offered; NO keeps the form with its entries, YES overwrites.
  Watch({"already exists."});
  std::vector<std::string> afterNo;
  int questions = 0;
  // afterNo captures the form as it looks after the overwrite question has closed and the form is
  // back, so the entries typed before NO can be checked.
  h->OnFrame([&](int) {
    const bool asking = ScreenHas("already exists.");
    if (asking && (seen.empty())) { seen.push_back("asked"); ++questions; }
    if (!asking && !seen.empty() && afterNo.empty() && ScreenHas("SAVE FRACTAL")) afterNo = Rows();
  });
  // The offered name is selected when the field is entered, so typing "Second" replaces "My
  // Spiral" rather than appending to it. Five Downs and Return reach SAVE FRACTAL.
  h->PushKeys("Second{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{RET}");  // the offered file name stays
  h->PushKeys("{RIGHT}{RET}");                                // NO
  // Typed after the question closed (text typed ahead of a dialog is dropped with it).
  h->PushKeys("{UP}{UP}{UP}{UP}{UP}third{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{RET}{RET}");  // YES
  SaveFractalDialog(*f);
  ASSERT_FALSE(afterNo.empty());
  EXPECT_EQ(FieldAfter(afterNo, "FRACTAL NAME"), "Second");
  EXPECT_EQ(FieldAfter(afterNo, "FILE NAME"), "spiral");
  EXPECT_EQ(Key("spiral.ini", "FRACTAL_NAME"), "third");
  EXPECT_NE(Key("spiral.ini", "TIME_CHANGED"), "");
  EXPECT_EQ(f->record.name, "third");
  // Overwriting adds no file: only spiral.ini and spiral.map are there.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("My_Fractals")), fs::directory_iterator()), 2);
}

TEST_F(Dialogs, AFileInOtherLettersIsTheOneAskedAboutAndWritten) {
  // Existing files differ from the typed "spiral" only in letter case, and the ini holds a key the
  // program does not write.
  dir.write("My_Fractals/Spiral.INI", "[FRACTAL]\nFRACTAL_NAME=Old\nFOREIGN=kept\n");
  dir.write("My_Fractals/SPIRAL.Map", "old palette");
  f->record.isRandom = 1;
  f->randomSeed = 4242;
  Watch({"Spiral.INI"});
  // Four extra Downs because the random fractal shows the seed row; the seed 4242 must be written.
  TypeAndSave("New", "spiral", 4);
  h->PushKeys("{RET}");  // YES
  SaveFractalDialog(*f);
  EXPECT_EQ(seen, (std::vector<std::string>{"Spiral.INI"}));
  // The question and the write go to the existing Spiral.INI and SPIRAL.Map; no lower-case
  // duplicates appear, and the unknown key survives the rewrite.
  EXPECT_FALSE(fs::exists(Mine("spiral.ini")));
  EXPECT_FALSE(fs::exists(Mine("spiral.map")));
  EXPECT_EQ(Key("Spiral.INI", "FRACTAL_NAME"), "New");
  EXPECT_EQ(Key("Spiral.INI", "FOREIGN"), "kept");
  EXPECT_EQ(Key("Spiral.INI", "RANDOM_SEED"), "4242");
  EXPECT_NE(dir.read("My_Fractals/SPIRAL.Map"), "old palette");
  EXPECT_EQ(f->record.filePath, Mine("Spiral.INI"));
}

TEST_F(Dialogs, MissingEntriesBringTheFormBackWithWhatWasTyped) {
  Watch({"Please type in a name for the fractal", "Please type in a file name"});
  std::vector<std::string> lastForm;
  auto remember = [&] {
    h->OnFrame([&](int) {
      for (const char* t : {"Please type in a name for the fractal", "Please type in a file name"})
        if (ScreenHas(t) && (seen.empty() || seen.back() != t)) seen.push_back(t);
      if (ScreenHas("SAVE FRACTAL")) lastForm = Rows();
    });
  };
  remember();
  // An emptied name, then an emptied file name, then Escape.
  h->PushKeys("{BS}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{RET}");
  // The script waits for the message box, closes it with Space, then refills the name and empties
  // the offered file name "kept" before saving again.
  h->Script().Wait(60).Key(SDLK_SPACE).Wait(3);
  h->Script().Keys("Named{DOWN}{BS}{DOWN}{DOWN}{DOWN}{DOWN}{RET}").Wait(60).Key(SDLK_SPACE).Wait(3);
  h->Script().Key(SDLK_ESCAPE).Wait(2).Key(SDLK_ESCAPE);
  // The file title is set after the keys are queued but before the dialog opens, so the form
  // offers "kept" as the file name.
  f->record.fileTitle = "kept";
  SaveFractalDialog(*f);
  EXPECT_FALSE(h->ranAway());
  EXPECT_EQ(seen, (std::vector<std::string>{"Please type in a name for the fractal",
                                            "Please type in a file name"}));
  // lastForm is refreshed on every frame showing the form, so it holds the form's final state
  // before the Escapes.
  EXPECT_EQ(FieldAfter(lastForm, "FRACTAL NAME"), "Named");
  EXPECT_EQ(FieldAfter(lastForm, "FILE NAME"), "");
  EXPECT_TRUE(fs::is_empty(dir.file("My_Fractals")));
  EXPECT_EQ(f->record.name, "Orig");
}

TEST_F(Dialogs, NamesAreKeptAsTheFileGivesThemBack) {
  // A name of spaces only would read back empty: it is asked for again.
  Watch({"Please type in a name for the fractal"});
  // A name of three spaces is refused like an empty one, and blank.ini is never written.
  h->PushKeys("   {DOWN}blank{DOWN}{DOWN}{DOWN}{DOWN}{RET}");
  h->Script().Wait(60).Key(SDLK_SPACE).Wait(3).Key(SDLK_ESCAPE).Wait(2).Key(SDLK_ESCAPE);
  SaveFractalDialog(*f);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_FALSE(fs::exists(Mine("blank.ini")));
  // Surrounding spaces go; 32 characters, a file name of spaces and punctuation are kept.
  const std::string longest = "abcdefghijklmnopqrstuvwxyz012345";
  struct Case {
    std::string name, file, savedAs, readBack;
  } cases[] = {{"  padded  ", "padded", "padded.ini", "padded"},
               {longest, longest, longest + ".ini", longest},
               {"spaces", "   ", "   .ini", "spaces"},
               {"punct", "it's (1) & [x]!", "it's (1) & [x]!.ini", "punct"}};
  for (const Case& c : cases) {
    h->PushKeys(c.name + "{DOWN}" + c.file + "{DOWN}{DOWN}{DOWN}{DOWN}{RET}");
    SaveFractalDialog(*f);
    ASSERT_TRUE(fs::exists(Mine(c.savedAs))) << c.savedAs;
    EXPECT_EQ(Key(c.savedAs, "FRACTAL_NAME"), c.readBack);
    EXPECT_EQ(f->record.name, c.readBack);
  }
  // One save per case, four files in all, each listed as a row when the folder is read.
  EXPECT_EQ(ReadFractalFolder(dir.file("My_Fractals/")).RowCount(), 4);
}

TEST_F(Dialogs, NamesOutsideTheFolderAndRefusedWritesChangeNothing) {
  // A name outside the folder is refused saying which character; the form comes back with
  // the name, the file name and the description as typed.
  const struct {
    const char* typed;
    const char* message;
  } refused[] = {
      {"a/b", "must not contain the character \"/\""},
      {"..", "must not begin with \".\""},
      {"x\\y", "must not contain the character \"\\\""},
      {"../escape", "must not contain the character \"/\""},
  };
  for (const auto& c : refused) {
    const std::string typed = c.typed;
    // The status is cleared first, so an empty status afterwards shows the refused attempt set
    // none.
    f->SetStatusMessage("");
    seen.clear();
    std::vector<std::string> formAfter;
    h->OnFrame([&](int) {
      if (ScreenHas(c.message) && seen.empty()) seen.push_back(c.message);
      if (!seen.empty() && ScreenHas("SAVE FRACTAL")) formAfter = Rows();
    });
    // The description field receives "words" over its selected offered text; only its start is
    // compared below.
    h->PushKeys("N{DOWN}" + typed + "{DOWN}words{DOWN}{DOWN}{DOWN}{RET}");
    h->Script().Wait(60).Key(SDLK_SPACE).Wait(5).Key(SDLK_ESCAPE).Wait(2).Key(SDLK_ESCAPE);
    SaveFractalDialog(*f);
    EXPECT_EQ(seen.size(), 1u) << typed;
    EXPECT_FALSE(h->ranAway()) << typed;
    EXPECT_EQ(FieldAfter(formAfter, "FRACTAL NAME"), "N") << typed;
    EXPECT_EQ(FieldAfter(formAfter, "FILE NAME"), typed);
    EXPECT_EQ(FieldAfter(formAfter, "FRACTAL DESCRIPTION").rfind("words", 0), 0u) << typed;
    EXPECT_EQ(f->statusMessage, "") << typed;
    EXPECT_TRUE(fs::is_empty(dir.file("My_Fractals"))) << typed;
    // "../escape" must not create a file one level above My_Fractals.
    EXPECT_FALSE(fs::exists(dir.file("escape.ini")));
  }
  // A read-only file stays byte for byte.
  const std::string old = "[FRACTAL]\nFRACTAL_NAME=Keep me\n";
  dir.write("My_Fractals/locked.ini", old);
  ::chmod(Mine("locked.ini").c_str(), 0444);
  seen.clear();
  Watch({"Error while saving fractal to file"});
  // Return presses SAVE FRACTAL, and the next Return answers YES to the overwrite question.
  h->PushKeys("N{DOWN}locked{DOWN}{DOWN}{DOWN}{DOWN}{RET}{RET}");  // SAVE FRACTAL, YES
  h->Script().Wait(60).Key(SDLK_SPACE);
  SaveFractalDialog(*f);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_FALSE(h->ranAway());
  // A failed write sets the short error status, leaves the fractal's name as it was and leaves the
  // file byte for byte.
  EXPECT_EQ(f->statusMessage, "Error while saving");
  EXPECT_EQ(dir.read("My_Fractals/locked.ini"), old);
  EXPECT_EQ(f->record.name, "Orig");
}

TEST_F(Dialogs, APaletteThatCannotBeWrittenLeavesTheFractalSaved) {
  // A directory in place of spiral.map makes the palette write fail, while the ini is still
  // written and reported as saved.
  fs::create_directories(Mine("spiral.map"));
  Watch({"can't be written."});
  h->PushKeys("N{DOWN}spiral{DOWN}{DOWN}{DOWN}{DOWN}{RET}");
  h->Script().Wait(60).Key(SDLK_SPACE);
  SaveFractalDialog(*f);
  EXPECT_EQ(seen, (std::vector<std::string>{"can't be written."}));
  EXPECT_FALSE(h->ranAway());
  EXPECT_TRUE(fs::exists(Mine("spiral.ini")));
  EXPECT_EQ(f->statusMessage, "Fractal saved");
}

TEST_F(Dialogs, AMissingFolderIsCreatedAndHashesStayOutOfTheFileTexts) {
  // The folder is removed to check that saving creates it again.
  fs::remove_all(dir.file("My_Fractals"));
  f->record.description = "";
  h->PushKeys("A#B{DOWN}c#d{DOWN}x#y{DOWN}{DOWN}{DOWN}{RET}");
  SaveFractalDialog(*f);
  ASSERT_TRUE(fs::exists(Mine("c#d.ini")));
  // "#" is dropped from the name and the description ("A#B" is saved as "AB", "x#y" as "xy") but
  // kept in the file name, giving c#d.ini.
  EXPECT_EQ(Key("c#d.ini", "FRACTAL_NAME"), "AB");
  EXPECT_EQ(Key("c#d.ini", "FRACTAL_DESC"), "xy");
}

// ---- edit -----------------------------------------------------------------------------------------

TEST_F(Dialogs, EditingTheDescriptionKeepsEverythingElse) {
  // CRLF line ends, a comment line, a comment after a value, an unknown key and waypoint sections
  // must all come back unchanged. Only the FRACTAL_DESC and TIME_CHANGED values may differ.
  const std::string original =
      "; my notes\r\n[FRACTAL]\r\nFUNCTION_NO=7 # the seventh\r\nFRACTAL_NAME=Name\r\n"
      "FRACTAL_DESC=old\r\nSAVED_BY=Bob\r\nKNOWN_AUTHOR=Ann\r\nTIME_CREATED=01.02.2020 03:04:05\r\n"
      "TIME_CHANGED=\r\nFOREIGN=x\r\n\r\n[WAYPOINT_001]\r\nITERATIONS=64\r\n[WAYPOINT_002]\r\nITERATIONS=\r\n";
  dir.write("My_Fractals/e.ini", original);
  dir.write("My_Fractals/e.ini.cache", "cache bytes");
  // Fields: name, description, saved by, authors; Escape on a changed field first restores it.
  h->PushKeys("{DOWN}new words{DOWN}{DOWN}{DOWN}{RET}");
  EXPECT_TRUE(EditFractalDialog(Mine("e.ini")));
  EXPECT_EQ(Key("e.ini", "FRACTAL_DESC"), "new words");
  EXPECT_EQ(Key("e.ini", "TIME_CREATED"), "01.02.2020 03:04:05");
  // 19 characters is the length of the TIME_CREATED stamp format.
  EXPECT_EQ(Key("e.ini", "TIME_CHANGED").size(), 19u);
  EXPECT_EQ(Key("e.ini", "FRACTAL_NAME"), "Name");
  std::string expected = original;
  // 16 and 13 are the lengths of "FRACTAL_DESC=old" and "TIME_CHANGED=", so the expected text is
  // the original with just those two values replaced.
  expected.replace(expected.find("FRACTAL_DESC=old"), 16, "FRACTAL_DESC=new words");
  expected.replace(expected.find("TIME_CHANGED="), 13, "TIME_CHANGED=" + Key("e.ini", "TIME_CHANGED"));
  EXPECT_EQ(dir.read("My_Fractals/e.ini"), expected);
  // The cache file beside the ini is left untouched by the edit.
  EXPECT_EQ(dir.read("My_Fractals/e.ini.cache"), "cache bytes");

  // CANCEL and Escape: true, nothing written.
  const std::string now = dir.read("My_Fractals/e.ini");
  // Right moves from SAVE to CANCEL. Cancelling still returns true and writes nothing.
  h->PushKeys("changed{DOWN}{DOWN}{DOWN}{DOWN}{RIGHT}{RET}");
  EXPECT_TRUE(EditFractalDialog(Mine("e.ini")));
  // The first Escape restores the changed field and the second closes the form; the file stays as
  // it was.
  h->PushKeys("{DOWN}{ESC}{ESC}");
  EXPECT_TRUE(EditFractalDialog(Mine("e.ini")));
  EXPECT_EQ(dir.read("My_Fractals/e.ini"), now);
}

TEST_F(Dialogs, EditFailuresReturnFalseAndLeaveTheFile) {
  // A missing file returns false before any frame is drawn.
  EXPECT_FALSE(EditFractalDialog(Mine("missing.ini")));
  EXPECT_EQ(h->frames(), 0);
  const std::string old = "[FRACTAL]\nFRACTAL_NAME=Keep\n";
  dir.write("My_Fractals/ro.ini", old);
  ::chmod(Mine("ro.ini").c_str(), 0444);
  h->PushKeys("Other{DOWN}{DOWN}{DOWN}{DOWN}{RET}");
  // "RO.INI" finds ro.ini regardless of letter case, but the read-only file refuses the write, so
  // the result is false.
  EXPECT_FALSE(EditFractalDialog(Mine("RO.INI")));  // found without case, refused to write
  EXPECT_EQ(dir.read("My_Fractals/ro.ini"), old);

  // An emptied name is asked for again.
  dir.write("My_Fractals/w.ini", old);
  Watch({"Please type in a name for the fractal"});
  h->PushKeys("{BS}{DOWN}{DOWN}{DOWN}{DOWN}{RET}");
  // After the name message is closed with Space, "again" is typed into the emptied name field and
  // saved.
  h->Script().Wait(60).Key(SDLK_SPACE).Wait(3).Keys("again{DOWN}{DOWN}{DOWN}{DOWN}{RET}");
  EXPECT_TRUE(EditFractalDialog(Mine("w.ini")));
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(Key("w.ini", "FRACTAL_NAME"), "again");
  EXPECT_FALSE(h->ranAway());
}

TEST_F(Dialogs, TheLongestDescriptionSurvivesSaveEditAndLoad) {
  std::string text;
  while (text.size() < 10479) text += "a|b \"quoted\" 'x' ";
  text.resize(10479);
  f->record.description = text;
  // The field is full: after End one more character is not taken.
  h->PushKeys("N{DOWN}long{DOWN}{END}z{DOWN}{DOWN}{DOWN}{RET}");
  SaveFractalDialog(*f);
  ASSERT_EQ(Key("long.ini", "FRACTAL_DESC"), text);
  // Editing the saved file, the field is full again and refuses the "z". Loading the file must
  // then give back the same text.
  h->PushKeys("{DOWN}{END}z{DOWN}{DOWN}{DOWN}{RET}");
  ASSERT_TRUE(EditFractalDialog(Mine("long.ini")));
  Fractal back;
  ASSERT_TRUE(LoadFractalFile(back, Mine("long.ini"), true, false, true));
  EXPECT_EQ(back.record.description, text);
}

TEST_F(Dialogs, F2InTheBrowserRenamesTheRowAndKeepsThePreview) {
  fs::create_directories(dir.file("Data"));
  // The gradient data is copied from the real program folder into the temporary one before the
  // preview is drawn.
  fs::copy_file(std::string(MIRABO_PROGRAM_FOLDER) + "Data/Text_Mode_Gradient.dat",
                dir.file("Data/Text_Mode_Gradient.dat"));
  dir.write("My_Fractals/a.ini", "[FRACTAL]\nFUNCTION_NO=1\nFRACTAL_NAME=Before\nITERATIONS=16\n");
  SortedTable list = ReadFractalFolder(dir.file("My_Fractals/"));
  auto preview = MakePreviewFractal();
  // Drawing the preview writes its cache file, which must still be valid after the rename.
  FractalPreview(Mine("a.ini"), preview, 42, 4, 35, 42, true);  // writes the cache
  ASSERT_TRUE(PreviewCacheValid(Mine("a.ini"), 35, 33));
  h->PushKey(SDLK_F2);
  // F2 opens the edit form on the selected row, "After" replaces the selected name, and the final
  // Return leaves the browser.
  h->PushKeys("After{DOWN}{DOWN}{DOWN}{DOWN}{RET}");
  h->PushKey(SDLK_RETURN);
  int order = 0;
  EXPECT_EQ(FractalBrowser(list, "Load Fractal", "", order, true), 0);
  // The list row and the screen both show the new name. The preview cache stays valid because the
  // rename does not discard it.
  EXPECT_EQ(list.CellText(0, kListName), "After");
  EXPECT_EQ(h->Text(3, 4, 5), "After");
  EXPECT_TRUE(PreviewCacheValid(Mine("a.ini"), 35, 33));
}
