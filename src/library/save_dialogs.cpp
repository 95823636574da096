#include "library/save_dialogs.h"

#include <SDL2/SDL.h>

#include <filesystem>
#include <vector>

#include "core/program_state.h"
#include "core/ini_file.h"
#include "core/settings.h"
#include "engine/fractal.h"
#include "output/fractal_file.h"
#include "palette/palette_load.h"
#include "platform/paths.h"
#include "console/console.h"
#include "tui/widgets.h"

namespace {

const char kSection[] = "FRACTAL";
// A value read back from a file holds at most this many characters.
constexpr int kLongText = static_cast<int>(kIniMaxValueLength);
// What a file keeps of a typed "#" and what follows it is nothing (the INI comment rule), so
// the fields whose text goes into the file do not take it.
constexpr char kRefusedInFile = '#';

const std::vector<std::string>& YesNo() {
  static const std::vector<std::string> choices = {"Yes", "No"};
  return choices;
}

void Complain(const std::string& text) { TuiMessageBox(text, "", 1, 15, 6, 0, 0); }
void Fail(const std::string& text) { TuiMessageBox(text, "", 1, 15, 4, 0, 0); }

FormField Text(const std::string& label, int limit, const std::string& value, bool inFile) {
  FormField field;
  SetFormField(field, kFieldText, limit, label, value, 1, 1);
  if (inFile) field.refused.push_back(kRefusedInFile);
  return field;
}

FormField Choice(const std::string& label) {
  FormField field;
  SetFormField(field, kFieldChoice, 0, label, "Yes", 0, 0, &YesNo());
  return field;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

int FormWidth() { return console.columns / 2; }

// A file gives values back without their surrounding spaces: a name is kept as it will read.
std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

std::string SaveFileName(const std::string& typed) {
  if (typed.empty() || typed.find_first_of("/\\") != std::string::npos || typed[0] == '.')
    return "";
  if (typed.size() >= 4 && Upper(typed.substr(typed.size() - 4)) == ".INI") return typed;
  return typed + ".ini";
}

std::string SaveFileNameProblem(const std::string& typed) {
  const size_t bad = typed.find_first_of("/\\");
  if (bad != std::string::npos)
    return std::string("A file name must not contain the character \"") + typed[bad] +
           "\".\n\nPlease choose another file name.";
  if (!typed.empty() && typed[0] == '.')
    return "A file name must not begin with \".\".\n\nPlease choose another file name.";
  return "";
}

void SaveFractalDialog(Fractal& f) {
  // The S that opened the form is followed by its text event: it is not the first letter of
  // the name. Only that event goes; what is typed after it stays.
  SDL_PumpEvents();
  SDL_Event head;
  if (SDL_PeepEvents(&head, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
      head.type == SDL_TEXTINPUT && (head.text.text == std::string("s") || head.text.text == std::string("S")))
    SDL_PeepEvents(&head, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
  FractalRecord& r = f.record;
  const bool seeded = r.isRandom == 1;
  std::vector<FormField> fields = {
      Text("FRACTAL NAME", 32, r.name, true),
      Text("FILE NAME", 32, r.fileTitle, false),
      Text("FRACTAL DESCRIPTION", kLongText, r.description, true),
      Choice("FIXED PALETTE"),
      Choice("FIXED ASPECT RATIO"),
  };
  if (seeded) fields.push_back(Choice("FIXED RANDOM SEED"));
  const std::string folder = programFolder + "My_Fractals/";

  for (;;) {
    const int button = TuiForm(fields, static_cast<int>(fields.size()), 1, "Save current Fractal",
                               FormWidth(), 1, 15, 1, 15, 1, 15, 0, "SAVE FRACTAL", "CANCEL");
    if (button != 0 || console.consoleQuit) return;
    const std::string name = Trimmed(fields[0].value);
    const std::string& typed = fields[1].value;
    if (name.empty()) {
      Complain("Please type in a name for the fractal");
      continue;
    }
    if (typed.empty()) {
      Complain("Please type in a file name");
      continue;
    }
    // A name that would reach outside My_Fractals is refused with what is wrong with it, and
    // the form comes back with everything typed.
    const std::string problem = SaveFileNameProblem(typed);
    if (!problem.empty()) {
      Complain(problem);
      if (console.consoleQuit) return;
      continue;
    }
    const std::string fileName = SaveFileName(typed);
    MakeFolder(folder);
    // The file the save will write: an existing one in other letters is that file.
    const std::string path = ResolveCaseInsensitive(folder + fileName);
    const std::string onDisk = std::filesystem::path(path).filename().string();
    if (FileExists(path) &&
        TuiQuestion("The file name\n\n" + onDisk + "\n\nalready exists.\n\nDo you want to overwrite the file?",
                    0, 0, "", 15, 6, 1, 15, 15, 6) != 0) {
      if (console.consoleQuit) return;
      continue;
    }
    const bool fixedPalette = fields[3].intValue == 0;
    const bool fixedAspect = fields[4].intValue == 0;
    const bool saveSeed = seeded && fields[5].intValue == 0;
    const std::string userName = SettingString(Setting::UserName, settingsPath);
    if (!SaveFractalFile(f, path, name, fields[2].value, userName, r.knownAuthor,
                         fixedPalette ? 1 : 0, saveSeed ? 1 : 0, fixedAspect ? 1 : 0)) {
      Fail("Error while saving fractal to file\n\n" + path + "\n\nPlease check folder rights.");
      f.SetStatusMessage("Error while saving");
      return;
    }
    if (fixedPalette) {
      if (!FileExists(path)) {
        Fail("File\n\n" + path + "\n\nnot found.");
      } else {
        // Beside the file, in the spelling already on disk if there is one.
        const std::string title = std::filesystem::path(path).stem().string();
        const std::string palette = ResolveCaseInsensitive(folder + title + ".map");
        if (!SavePaletteFile(f, palette)) Fail("Palette\n\n" + palette + "\n\ncan't be written.");
      }
    }
    r.filePath = path;
    r.fileTitle = typed;
    r.name = name;
    r.description = fields[2].value;
    f.SetStatusMessage("Fractal saved");
    return;
  }
}

void SaveFractalDialog() {
  if (theFractal) SaveFractalDialog(*theFractal);
}

bool EditFractalDialog(const std::string& requested) {
  const std::string path = ResolveCaseInsensitive(requested);
  if (!FileExists(path)) return false;
  IniDocument ini = IniDocument::Open(path, kMaxFractalFileBytes);
  if (ini.Unreadable()) return false;
  std::vector<FormField> fields = {
      Text("FRACTAL NAME", 32, ini.ReadString(kSection, "FRACTAL_NAME", ""), true),
      Text("FRACTAL DESCRIPTION", kLongText, ini.ReadString(kSection, "FRACTAL_DESC", ""), true),
      Text("SAVED BY", 16, ini.ReadString(kSection, "SAVED_BY", ""), true),
      Text("KNOWN AUTHORS", 1024, ini.ReadString(kSection, "KNOWN_AUTHOR", ""), true),
      FormField{},
  };
  fields[4].kind = kFieldSeparator;
  for (;;) {
    const int button = TuiForm(fields, static_cast<int>(fields.size()), 0, "Edit Fractal",
                               FormWidth(), 1, 15, 1, 15, 1, 15, 0, "SAVE CHANGES", "CANCEL");
    if (button != 0 || console.consoleQuit) return true;
    if (Trimmed(fields[0].value).empty()) {
      Complain("Please type in a name for the fractal");
      continue;
    }
    break;
  }
  fields[0].value = Trimmed(fields[0].value);
  // One update of the file: all five keys or, when anything fails, none.
  const bool stored = ini.WriteString(kSection, "FRACTAL_NAME", fields[0].value) &&
                      ini.WriteString(kSection, "FRACTAL_DESC", fields[1].value) &&
                      ini.WriteString(kSection, "SAVED_BY", fields[2].value) &&
                      ini.WriteString(kSection, "KNOWN_AUTHOR", fields[3].value) &&
                      ini.WriteString(kSection, "TIME_CHANGED", FormatSaveTime());
  return stored && ini.Save(path) != 0;
}
