// Writes a fractal file of a view below double's precision through the program's own save,
// from a fractal file that gives every other key (the shipped Classic_Set.ini, say).
//
//   make_deep_fractal_file FROM.ini TO.ini NAME DESCRIPTION RE IM WIDTH HEIGHT ITERATIONS TIME
//                          [M1 M2 M3 M4] [SETTING=VALUE...]
//
// RE, IM, WIDTH and HEIGHT are decimal texts (tools/make_deep_fixtures --locate finds places);
// TIME is the creation time the file keeps, so that the file is the same on every run. The
// modifiers, when given, take the place of FROM.ini's. A random formula keeps FROM.ini's seed
// (its draws are the place's picture); a seed of 0 there stays 0, a new one at every load.
// SETTING=VALUE arguments choose the colouring the file keeps (colouring=smooth,
// density=0.5, ...: the names of engine/colouring_methods.h); without them it is FROM.ini's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/ini_file.h"
#include "engine/fractal.h"
#include "output/fractal_file.h"
#include "output/view_keys.h"

int main(int argc, char** all) {
  // The colouring's settings apart from the positional arguments.
  std::vector<char*> positional;
  std::vector<std::string> settings;
  for (int i = 0; i < argc; ++i) {
    if (i > 10 && std::strchr(all[i], '=')) settings.push_back(all[i]);
    else positional.push_back(all[i]);
  }
  argc = static_cast<int>(positional.size());
  char** argv = positional.data();
  if (argc != 11 && argc != 15) {
    std::fprintf(stderr,
                 "usage: make_deep_fractal_file FROM.ini TO.ini NAME DESCRIPTION RE IM WIDTH "
                 "HEIGHT ITERATIONS TIME [M1 M2 M3 M4] [SETTING=VALUE...]\n");
    return 2;
  }
  Fractal f;
  f.renderWidth = 800;
  f.renderHeight = 600;
  if (!LoadFractalFileHeadless(f, argv[1])) {
    std::fprintf(stderr, "make_deep_fractal_file: cannot read %s\n", argv[1]);
    return 1;
  }
  PlaneView view;
  if (!ViewFromTexts(ViewTexts{argv[5], argv[6], argv[7], argv[8]}, view)) {
    std::fprintf(stderr, "make_deep_fractal_file: no view of those texts\n");
    return 1;
  }
  f.SetPlaneView(view);
  f.SetIterations(std::atoi(argv[9]));
  if (argc == 15) {
    f.modifier1 = std::atof(argv[11]);
    f.modifier2 = std::atof(argv[12]);
    f.modifier3 = std::atof(argv[13]);
    f.modifier4 = std::atof(argv[14]);
  }
  for (const std::string& setting : settings) {
    const size_t equals = setting.find('=');
    std::string error;
    if (!SetColouringValue(f.colouring, setting.substr(0, equals), setting.substr(equals + 1),
                           error)) {
      std::fprintf(stderr, "make_deep_fractal_file: %s\n", error.c_str());
      return 2;
    }
  }
  const std::string to = argv[2];
  const std::string seed = IniDocument::Open(argv[1]).ReadString("FRACTAL", "RANDOM_SEED", "");
  const int saveSeed = f.record.isRandom && seed != "0" ? 1 : 0;
  std::remove(to.c_str());
  if (!SaveFractalFile(f, to, argv[3], argv[4], f.record.savedBy, f.record.knownAuthor, 0,
                       saveSeed, 0)) {
    std::fprintf(stderr, "make_deep_fractal_file: cannot write %s\n", to.c_str());
    return 1;
  }
  IniDocument ini = IniDocument::Open(to);
  ini.WriteString("FRACTAL", "TIME_CREATED", argv[10]);
  return ini.Save(to) ? 0 : 1;
}
