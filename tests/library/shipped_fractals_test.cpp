// The fractal files we ship (tools/make_fractal_library.py writes them): every one must load,
// name a formula we have, and draw a picture worth opening. A file that silently draws one
// flat colour is the fault users would meet first, in the browser's preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/ini_file.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "output/fractal_file.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(MIRABO_SOURCE_DIR) + "/data/";

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> FractalTypeFiles() {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(kData + "Fractal_Types"))
    if (e.is_regular_file() && Lower(e.path().extension().string()) == ".ini")
      files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> IntroFiles() {
  std::vector<std::string> files;
  for (int k = 1; k <= 5; ++k) files.push_back(kData + "Intros/Intro" + std::to_string(k) + ".INI");
  return files;
}

std::vector<std::string> EveryShippedFile() {
  std::vector<std::string> files = FractalTypeFiles();
  files.push_back(kData + "Data/Standard.INI");
  for (const std::string& f : IntroFiles()) files.push_back(f);
  return files;
}

// A small Render Mode picture, sized before the load so that the view is fitted to it the
// way the program fits it to the screen.
struct Picture {
  Fractal f;
  Picture() {
    f.renderWidth = 96;
    f.renderHeight = 72;
    f.renderThreads = 2;
    f.AllocateIterationBuffer();
    f.SetMode(kRenderMode);
  }
  // Share of the commonest colour index and the number of different indices.
  void Spread(double& commonest, int& distinct) const {
    std::map<int, int> count;
    for (int v : f.iterationBuffer) ++count[v];
    int most = 0;
    for (const auto& [index, n] : count) most = std::max(most, n);
    commonest = static_cast<double>(most) / static_cast<double>(f.iterationBuffer.size());
    distinct = static_cast<int>(count.size());
  }
};

// "Not one flat colour": a few indices at least, and no index covering nearly everything.
void ExpectLivelyPicture(const Picture& p, const std::string& what) {
  double commonest = 1;
  int distinct = 0;
  p.Spread(commonest, distinct);
  EXPECT_GE(distinct, 4) << what;
  EXPECT_LT(commonest, 0.95) << what;
}

TEST(ShippedFractals, TheLibraryHoldsEveryFormulaUnderDistinctFileNames) {
  const std::vector<std::string> files = FractalTypeFiles();
  ASSERT_FALSE(files.empty());
  std::set<int> formulas;
  std::set<std::string> names;
  for (const std::string& path : files) {
    formulas.insert(ReadInt("FRACTAL", "FUNCTION_NO", "-1", path));
    // File names are compared without case on every platform we run on, so two names that
    // differ only in case would hide one of the files.
    EXPECT_TRUE(names.insert(Lower(fs::path(path).filename().string())).second) << path;
  }
  for (int n : FormulaNumbers()) EXPECT_TRUE(formulas.count(n)) << "no fractal file for formula " << n;
}

TEST(ShippedFractals, EveryFileLoadsAndDrawsAPictureWorthOpening) {
  for (const std::string& path : EveryShippedFile()) {
    SCOPED_TRACE(path);
    const int number = ReadInt("FRACTAL", "FUNCTION_NO", "-1", path);
    EXPECT_TRUE(IsFormulaNumber(number)) << number;
    Picture p;
    ASSERT_EQ(LoadFractalFileHeadless(p.f, path), 1);
    EXPECT_FALSE(p.f.record.name.empty());
    // A random formula without a stored seed would draw a new picture at every opening, and
    // a seed on a plain one would offer a "Randomize" that changes nothing.
    const bool draws = IsRandomFormula(number) && (number != 205 || p.f.modifier4 != 0.0);
    EXPECT_EQ(p.f.record.isRandom, draws ? 1 : 0);
    if (draws) {
      EXPECT_NE(p.f.record.randomSeed, 0);
    }
    ASSERT_EQ(RenderPicture(p.f, 0), 1);
    ExpectLivelyPicture(p, path);
  }
}

std::string WithoutCreationTime(const std::string& text) {
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line))
    if (line.rfind("TIME_CREATED=", 0) != 0) out += line + "\n";
  return out;
}

TEST(ShippedFractals, FilesAreExactlyWhatTheProgramWouldSave) {
  // Saving a shipped fractal unchanged must give back the same file (only the creation time
  // is the time of the save); otherwise the first save from the program would reorder keys
  // or change numbers the user never touched.
  TempDir dir;
  for (const std::string& path : EveryShippedFile()) {
    SCOPED_TRACE(path);
    Fractal f;  // no picture size, so the stored view is kept exactly as it is
    ASSERT_EQ(LoadFractalFileHeadless(f, path), 1);
    const FractalRecord& r = f.record;
    const std::string copy = dir.file(fs::path(path).filename().string());
    ASSERT_TRUE(SaveFractalFile(f, copy, r.name, r.description, r.savedBy, r.knownAuthor,
                                r.fixedPalette, 1, r.fixedAspectRatio));
    std::ifstream in(path, std::ios::binary);
    std::stringstream shipped;
    shipped << in.rdbuf();
    EXPECT_EQ(WithoutCreationTime(dir.read(fs::path(copy).filename().string())),
              WithoutCreationTime(shipped.str()));
  }
}

TEST(ShippedFractals, IntroPicturesStayAliveWhileTheIntroSweepsM1) {
  // The intro lowers M1 from 2.6 to -2.6 over about half a minute; a picture that goes flat
  // anywhere on the way leaves the user looking at an empty screen.
  for (const std::string& path : IntroFiles()) {
    for (double m1 : {2.6, 1.3, 0.0, -1.3, -2.6}) {
      Picture p;
      ASSERT_EQ(LoadFractalFileHeadless(p.f, path), 1) << path;
      p.f.modifier1 = m1;
      ASSERT_EQ(RenderPicture(p.f, 0), 1);
      ExpectLivelyPicture(p, path + " at M1 " + std::to_string(m1));
    }
  }
}

}  // namespace
