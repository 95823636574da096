// Fractal files: the round trip, the rules for absent and empty keys, in-place updates, the
// waypoint chain and its terminator, the snapshot pair, and files that are not what they claim.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "core/program_state.h"
#include "core/ini_file.h"
#include "engine/fractal.h"
#include "engine/location_history.h"
#include "output/fractal_file.h"
#include "output/waypoints.h"
#include "test_support.h"

namespace {

std::string Real(double v) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.16f", v);
  return buf;
}
// The double a file gives back for v: what survives "%.16f".
double Stored(double v) { return std::atof(Real(v).c_str()); }

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct FractalFile : ::testing::Test {
  TempDir dir;
  Fractal f;
  std::string savedFolder;
  void SetUp() override {
    savedFolder = programFolder;
    programFolder = dir.path();
    reloadOverlayImage = nullptr;
    f.renderWidth = 800;
    f.renderHeight = 600;
  }
  void TearDown() override { programFolder = savedFolder; }

  bool Load(const std::string& name, bool all = true) {
    return LoadFractalFile(f, dir.file(name), all, false, true);
  }
  bool Save(const std::string& name) {
    return SaveFractalFile(f, dir.file(name), "Name", "Desc", "Me", "Author", 1, 1, 1);
  }
};

// A fractal with every field away from its default, in values a file can give back exactly.
void FillUnusual(Fractal& f) {
  FractalRecord& r = f.record;
  r.functionNo = 42;
  r.formulaText = "z = z^3 + c";
  r.formulaDescription = "A cubic; with # inside";
  r.hasImage = 1;
  r.imageFile = "Sub\\Leaf.png";
  r.imageCalcMethod = 3;
  r.randomFile = "Bits\\noise.bin";
  r.isRandom = 1;
  r.customString1 = "hello world";
  r.modifierUsed[0] = 1;
  r.modifierUsed[1] = 0;
  r.modifierUsed[2] = 1;
  r.modifierUsed[3] = 1;
  f.iterations = 1234;
  f.bailout = Stored(12345.678901234567);
  f.x1 = Stored(-0.7436438870371587);
  f.x2 = Stored(-0.7436438870351587);
  f.y1 = Stored(0.1318259042053119);
  f.y2 = Stored(0.1318259042073119);
  f.rotation = Stored(-2.9876543210987654);
  f.modifier1 = Stored(0.3333333333333333);
  f.modifier3 = Stored(-1e-5);
  f.modifier4 = Stored(7.25);
  f.randomSeed = 987654;
  f.overlayZoom = Stored(0.1415926535897932);
  f.overlayStrength = Stored(2.5);
  f.overlayInjection = 17;
  f.cycleSpeed = 4;
  f.cycleDirection = -1;
}

}  // namespace

TEST_F(FractalFile, RoundTripKeepsEveryFieldAndWaypointBitForBit) {
  FillUnusual(f);
  f.waypointTable.push_back(MakeWaypointRow(f, "5"));
  const double modifier1 = f.modifier1;
  f.modifier1 = Stored(1.0000000000000002);  // a second row that differs
  f.waypointTable.push_back(MakeWaypointRow(f, "2.5"));
  f.modifier1 = modifier1;
  f.x1 = Stored(-3.25);
  f.waypointTable.back()[kWpIterations] = "99";
  const auto table = f.waypointTable;
  const double x1 = f.x1, x2 = f.x2, y1 = f.y1, y2 = f.y2;

  ASSERT_TRUE(SaveFractalFile(f, dir.file("Spiral.ini"), "Spiral", "Deep; #1 = best", "Me",
                              "Someone", 1, 1, 1));
  Fractal g;
  ASSERT_TRUE(LoadFractalFile(g, dir.file("Spiral.ini"), true, false, true));
  const FractalRecord& r = g.record;
  EXPECT_EQ(r.fileTitle, "Spiral");
  EXPECT_EQ(r.functionNo, 42);
  EXPECT_EQ(r.name, "Spiral");
  // "#" starts a comment in every value, so the description keeps only what stands before it.
  EXPECT_EQ(r.description, "Deep;");
  EXPECT_EQ(r.savedBy, "Me");
  EXPECT_EQ(r.knownAuthor, "Someone");
  EXPECT_EQ(r.formulaText, "z = z^3 + c");
  EXPECT_EQ(r.formulaDescription, "A cubic; with");
  EXPECT_EQ(r.timeCreated.size(), 19u);
  EXPECT_EQ(r.timeCreatedKey, TimeSortKey(r.timeCreated));
  EXPECT_EQ(r.timeChanged, "");
  EXPECT_EQ(r.fixedPalette, 1);
  EXPECT_EQ(r.fixedAspectRatio, 1);
  EXPECT_EQ(r.cycleSpeed, 4);
  EXPECT_EQ(r.cycleDirection, -1);
  EXPECT_EQ(r.customString1, "hello world");
  EXPECT_EQ(r.hasImage, 1);
  EXPECT_EQ(r.imageFile, "Sub\\Leaf.png");
  EXPECT_EQ(r.imageCalcMethod, 3);
  EXPECT_EQ(r.randomFile, "Bits\\noise.bin");
  EXPECT_EQ(r.isRandom, 1);
  EXPECT_EQ(r.randomSeed, 987654);
  EXPECT_EQ(r.overlayInjection, 17);
  const int used[4] = {1, 0, 1, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.modifierUsed[i], used[i]) << "modifier " << i + 1;

  // Live state: exactly what was on screen, with the fixed aspect ratio taken as stored.
  EXPECT_EQ(g.iterations, 1234);
  EXPECT_TRUE(SameBits(g.bailout, f.bailout));
  EXPECT_TRUE(SameBits(g.x1, x1));
  EXPECT_TRUE(SameBits(g.x2, x2));
  EXPECT_TRUE(SameBits(g.y1, y1));
  EXPECT_TRUE(SameBits(g.y2, y2));
  EXPECT_TRUE(SameBits(g.rotation, f.rotation));
  EXPECT_TRUE(SameBits(g.modifier1, Stored(0.3333333333333333)));
  EXPECT_TRUE(SameBits(g.modifier3, f.modifier3));
  EXPECT_TRUE(SameBits(g.modifier4, f.modifier4));
  EXPECT_TRUE(SameBits(g.overlayZoom, f.overlayZoom));
  EXPECT_TRUE(SameBits(g.overlayStrength, f.overlayStrength));
  EXPECT_EQ(g.overlayInjection, 17);
  EXPECT_EQ(g.randomSeed, 987654);
  EXPECT_EQ(g.waypointTable, table);
  EXPECT_EQ(g.currentWaypoint, 0);
  EXPECT_EQ(g.statusMessage, "Fractal Spiral loaded");

  // The injection goes out as a real and comes back as its integer part.
  EXPECT_EQ(ReadString("FRACTAL", "OVERLAY_IMAGE_INJECTION", "", dir.file("Spiral.ini")),
            "17.0000000000000000");
}

TEST_F(FractalFile, KeysAreWrittenInTheirOrderWithTheConditionalOnesEmpty) {
  f.record = FractalRecord{};
  f.record.hasImage = 0;
  f.record.isRandom = 0;
  f.record.modifierUsed[0] = 1;
  f.record.modifierUsed[1] = 0;
  f.cycleSpeed = 9;
  ASSERT_TRUE(SaveFractalFile(f, dir.file("a.ini"), "N", "", "", "", 0, 1, 0));
  const std::string text = dir.read("a.ini");
  const char* const order[] = {
      "[FRACTAL]", "FUNCTION_NO=", "FRACTAL_NAME=N\n", "FRACTAL_DESC=\n", "SAVED_BY=",
      "KNOWN_AUTHOR=", "FORMULA=", "FORMULA_DESC=", "TIME_CREATED=", "TIME_CHANGED=\n",
      "FIXED_PALETTE=0\n", "FIXED_ASPECT_RATIO=0\n",
      // Without a fixed palette the cycling is not the fractal's own.
      "CYCLE_SPEED=1\n", "CYCLE_DIRECTION=1\n", "ITERATIONS=", "MAGNITUDE=", "MODIFIER_1=",
      "MODIFIER_2=\n", "MODIFIER_3=\n", "MODIFIER_4=\n", "HAS_IMAGE=0\n", "IMAGE_FILE=\n",
      "IMAGE_CALC_METHOD=\n", "OVERLAY_IMAGE_ZOOM=\n", "OVERLAY_IMAGE_STRENGTH=\n",
      "OVERLAY_IMAGE_INJECTION=\n", "RANDOM_FILE=\n", "RANDOM_SEED=\n", "X1=", "Y1=", "X2=",
      "Y2=", "ROTATION=", "TIME_TO_RENDER=\n", "[WAYPOINT_001]\nITERATIONS=\n"};
  std::size_t at = 0;
  for (const char* key : order) {
    const std::size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " missing or out of order in\n" << text;
    at = found;
  }
  EXPECT_EQ(text.find("CUSTOM_STRING1"), std::string::npos);
}

TEST_F(FractalFile, AbsentKeysTakeDefaultsAndEmptyKeysReadAsEmpty) {
  struct Case {
    const char* name;
    const char* text;
    int functionNo, iterations, injection, isRandom;
    double bailout, m2;
    int used2;
  };
  const Case cases[] = {
      {"no section at all", "; nothing here\n[OTHER]\nX1=5\n", 100, 64, 2, 0, 100.0, 2.0, 0},
      {"empty section", "[FRACTAL]\n", 100, 64, 2, 0, 100.0, 2.0, 0},
      {"present but empty",
       "[FRACTAL]\nFUNCTION_NO=\nITERATIONS=\nMAGNITUDE=\nMODIFIER_2=\n"
       "OVERLAY_IMAGE_INJECTION=\nRANDOM_SEED=\n",
       0, 0, 0, 0, 0.0, 0.0, 0},
      {"values with comments",
       "[fractal]\n iterations = 250   # deep enough\nMagnitude=4 #x\nMODIFIER_2=0.5\n"
       "OVERLAY_IMAGE_INJECTION=7.9999\n",
       100, 250, 7, 0, 4.0, 0.5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("case.ini", c.text);
    ASSERT_TRUE(Load("case.ini"));
    const FractalRecord& r = f.record;
    EXPECT_EQ(r.functionNo, c.functionNo);
    EXPECT_EQ(r.iterations, c.iterations);
    EXPECT_EQ(r.overlayInjection, c.injection);
    EXPECT_EQ(r.isRandom, c.isRandom);
    EXPECT_EQ(r.randomSeed, 0);
    EXPECT_EQ(r.bailout, c.bailout);
    EXPECT_EQ(r.modifier2, c.m2);
    EXPECT_EQ(r.modifierUsed[1], c.used2);
    EXPECT_EQ(r.hasImage, 0);
    EXPECT_TRUE(f.waypointTable.empty());
    EXPECT_EQ(f.currentWaypoint, -1);
  }
  // The remaining defaults of an empty section, as the record and the live view hold them.
  dir.write("empty.ini", "[FRACTAL]\n");
  ASSERT_TRUE(Load("empty.ini"));
  const FractalRecord& r = f.record;
  EXPECT_EQ(r.rotation, 0.0);
  EXPECT_EQ(r.x1, -2.2);
  EXPECT_EQ(r.y1, -1.5);
  EXPECT_EQ(r.x2, 0.8);
  EXPECT_EQ(r.y2, 1.5);
  EXPECT_EQ(r.modifier1, 1.0);
  EXPECT_EQ(r.modifier3, 0.0);
  EXPECT_EQ(r.modifier4, 0.0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.modifierUsed[i], 0);
  EXPECT_EQ(r.cycleSpeed, 1);
  EXPECT_EQ(r.cycleDirection, 1);
  EXPECT_EQ(f.iterations, 64);
  EXPECT_EQ(f.bailout, 100.0);
  // Not a fixed aspect ratio: the view is widened to the 4:3 picture around its centre.
  EXPECT_NEAR(f.y2 - f.y1, 3.0, 1e-12);
  EXPECT_NEAR(f.x2 - f.x1, 4.0, 1e-12);
}

// A damaged file may spell numbers no view can hold. Such a value reads as if its key were
// absent, so the picture is the default one instead of a flat colour no key can leave.
TEST_F(FractalFile, NumbersThatAreNotFiniteReadAsAbsent) {
  dir.write("damaged.ini",
            "[FRACTAL]\nMAGNITUDE=nan\nX1=inf\nY1=-INFINITY\nX2=1e309\nY2=NAN\n"
            "ROTATION=-1e999\nMODIFIER_1=nan\nMODIFIER_2=inf\nMODIFIER_3=0.25\n"
            "OVERLAY_IMAGE_ZOOM=nan\nOVERLAY_IMAGE_STRENGTH=-inf\nFIXED_ASPECT_RATIO=1\n"
            "[WAYPOINT_001]\nITERATIONS=10\nMAGNITUDE=4\nX1=nan\nX2=-1e400\n"
            "TRANSITION_TIME=inf\n");
  ASSERT_TRUE(Load("damaged.ini"));
  const FractalRecord& r = f.record;
  EXPECT_EQ(r.bailout, 100.0);
  EXPECT_EQ(r.x1, -2.2);
  EXPECT_EQ(r.y1, -1.5);
  EXPECT_EQ(r.x2, 0.8);
  EXPECT_EQ(r.y2, 1.5);
  EXPECT_EQ(r.rotation, 0.0);
  EXPECT_EQ(r.modifier1, 1.0);
  EXPECT_EQ(r.modifier2, 2.0);
  EXPECT_EQ(r.modifier3, 0.25);
  EXPECT_EQ(r.overlayZoom, 0.0);
  EXPECT_EQ(r.overlayStrength, 0.0);
  // The modifiers are still the ones the fractal uses.
  EXPECT_EQ(r.modifierUsed[0], 1);
  EXPECT_EQ(r.modifierUsed[1], 1);
  EXPECT_EQ(f.x1, -2.2);
  EXPECT_EQ(f.y2, 1.5);
  EXPECT_EQ(f.bailout, 100.0);
  // Waypoint cells are text; a number that is not finite is an empty cell, as if absent.
  ASSERT_EQ(f.waypointTable.size(), 1u);
  EXPECT_EQ(f.waypointTable[0][kWpBailout], "4");
  EXPECT_EQ(f.waypointTable[0][kWpX1], "");
  EXPECT_EQ(f.waypointTable[0][kWpX2], "");
  EXPECT_EQ(f.waypointTable[0][kWpTransitionTime], "");
}

TEST_F(FractalFile, RandomSeedZeroDrawsAFreshSeedEachLoad) {
  dir.write("zero.ini", "[FRACTAL]\nRANDOM_SEED=0\n");
  std::set<int> seeds;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(Load("zero.ini"));
    EXPECT_EQ(f.record.isRandom, 1);
    EXPECT_NE(f.record.randomSeed, 0);
    EXPECT_EQ(f.randomSeed, f.record.randomSeed);
    seeds.insert(f.record.randomSeed);
  }
  EXPECT_EQ(seeds.size(), 5u);

  dir.write("fixed.ini", "[FRACTAL]\nRANDOM_SEED=4711\n");
  ASSERT_TRUE(Load("fixed.ini"));
  EXPECT_EQ(f.record.isRandom, 1);
  EXPECT_EQ(f.randomSeed, 4711);

  // The save-seed flag: the seed itself, or 0 so that every load draws anew.
  ASSERT_TRUE(SaveFractalFile(f, dir.file("s1.ini"), "", "", "", "", 0, 1, 0));
  ASSERT_TRUE(SaveFractalFile(f, dir.file("s0.ini"), "", "", "", "", 0, 0, 0));
  EXPECT_EQ(ReadString("FRACTAL", "RANDOM_SEED", "x", dir.file("s1.ini")), "4711");
  EXPECT_EQ(ReadString("FRACTAL", "RANDOM_SEED", "x", dir.file("s0.ini")), "0");
}

TEST_F(FractalFile, SavingOverAFileUpdatesItInPlace) {
  dir.write("old.ini",
            "; my notes about this one\r\n"
            "[FRACTAL]\r\n"
            "ITERATIONS=250      # deep enough\r\n"
            "CUSTOM_STRING1=kept from before\r\n"
            "MY_OWN_KEY=stays\r\n"
            "TIME_CREATED=01.02.2003 04:05:06\r\n"
            "\r\n"
            "[EXTRA]\r\n"
            "FOO = bar   \r\n");
  dir.write("old.ini.cache", "thumbnail");
  f.record.customString1 = "";
  f.iterations = 500;
  ASSERT_TRUE(Save("old.ini"));
  const std::string text = dir.read("old.ini");
  const std::string path = dir.file("old.ini");

  EXPECT_NE(text.find("ITERATIONS=500      # deep enough\r\n"), std::string::npos) << text;
  EXPECT_EQ(ReadInt("FRACTAL", "ITERATIONS", "0", path), 500);
  EXPECT_EQ(text.rfind("; my notes about this one\r\n", 0), 0u);
  EXPECT_NE(text.find("MY_OWN_KEY=stays\r\n"), std::string::npos);
  EXPECT_NE(text.find("[EXTRA]\r\nFOO = bar   \r\n"), std::string::npos);
  EXPECT_EQ(ReadString("FRACTAL", "CUSTOM_STRING1", "", path), "kept from before");
  // The file was there: its creation time stays, the change time is now.
  EXPECT_EQ(ReadString("FRACTAL", "TIME_CREATED", "", path), "01.02.2003 04:05:06");
  EXPECT_EQ(ReadString("FRACTAL", "TIME_CHANGED", "", path).size(), 19u);
  EXPECT_EQ(text.find("\n\n"), std::string::npos) << "a bare line end crept in";
  EXPECT_FALSE(dir.exists("old.ini.cache"));
}

TEST_F(FractalFile, ASecondSaveKeepsTheCreationTimeAndSetsTheChangeTime) {
  ASSERT_TRUE(Save("new.ini"));
  const std::string path = dir.file("new.ini");
  const std::string created = ReadString("FRACTAL", "TIME_CREATED", "", path);
  EXPECT_EQ(created.size(), 19u);
  EXPECT_EQ(ReadString("FRACTAL", "TIME_CHANGED", "x", path), "");
  ASSERT_TRUE(Save("new.ini"));
  EXPECT_EQ(ReadString("FRACTAL", "TIME_CREATED", "", path), created);
  EXPECT_EQ(ReadString("FRACTAL", "TIME_CHANGED", "", path).size(), 19u);
}

// Our one-pass editing must give byte for byte the file that the INI layer's key-by-key
// writes give, on a file full of the layer's corner cases.
TEST_F(FractalFile, SaveEditsTheFileExactlyAsTheIniLayerWould) {
  const std::string fixture =
      "\xEF\xBB\xBF"
      "STRAY=before any section\n"
      "[ fractal ]\n"
      "  iterations = 250   # deep\n"
      "ITERATIONS=999\n"
      "x1=1#glued\n"
      "not a key line\n"
      "[Waypoint_001]\n"
      "MAGNITUDE=3\n"
      "\n"
      "[FRACTAL]\n"
      "FUNCTION_NO=77\n"
      "[EXTRA]\n"
      "A=1";  // no line end on the last line
  dir.write("ours.ini", fixture);
  dir.write("layer.ini", fixture);
  FillUnusual(f);
  f.record.formulaDescription = "replayable";  // a "#" in a value would not read back whole
  f.waypointTable.push_back(MakeWaypointRow(f, "5"));
  f.waypointTable.push_back(MakeWaypointRow(f, "3"));
  ASSERT_TRUE(Save("ours.ini"));

  // Replay every key of ours through the INI layer, section by section in file order.
  const std::string ours = dir.file("ours.ini"), layer = dir.file("layer.ini");
  for (const std::string& section : ReadSectionNames(ours)) {
    if (section == "EXTRA") continue;
    for (const auto& [key, raw] : ReadSection(section, ours)) {
      (void)raw;
      ASSERT_TRUE(WriteString(section, key, ReadString(section, key, "", ours), layer))
          << section << "/" << key;
    }
  }
  EXPECT_EQ(dir.read("ours.ini"), dir.read("layer.ini"));
  // The second FRACTAL section is never the one read or written.
  EXPECT_NE(dir.read("ours.ini").find("[FRACTAL]\nFUNCTION_NO=77\n"), std::string::npos);
}

// And reading must agree with the INI layer on the same kind of file.
TEST_F(FractalFile, LoadReadsWhatTheIniLayerReads) {
  dir.write("tricky.ini",
            "\xEF\xBB\xBF"
            "ITERATIONS=1\r\n"
            "[  Fractal ]\r\n"
            "function_no = 7 ; no comment marker\r\n"
            "  Iterations=   300   #   comment\r\n"
            "ITERATIONS=400\r\n"
            "X1 = -1.25e0garbage\r\n"
            "FRACTAL_NAME=  Spaced   Name  \r\n"
            "[WAYPOINT_001]\r\n"
            "ITERATIONS=12 # one\r\n"
            "X1=0.5\r\n"
            "[FRACTAL]\r\n"
            "ITERATIONS=500\r\n");
  const std::string path = dir.file("tricky.ini");
  ASSERT_TRUE(Load("tricky.ini"));
  EXPECT_EQ(f.record.functionNo, ReadInt("FRACTAL", "FUNCTION_NO", "100", path));
  EXPECT_EQ(f.record.iterations, ReadInt("FRACTAL", "ITERATIONS", "64", path));
  EXPECT_EQ(f.record.iterations, 300);
  EXPECT_EQ(f.record.x1, ReadDouble("FRACTAL", "X1", "-2.2", path));
  EXPECT_EQ(f.record.name, ReadString("FRACTAL", "FRACTAL_NAME", "", path));
  ASSERT_EQ(f.waypointTable.size(), 1u);
  EXPECT_EQ(f.waypointTable[0][kWpIterations], ReadString("WAYPOINT_001", "ITERATIONS", "", path));
  EXPECT_EQ(f.waypointTable[0][kWpX1], "0.5");
  EXPECT_EQ(f.waypointTable[0][kWpX2], "");
}

TEST_F(FractalFile, TheTerminatorHidesWaypointsOfAnEarlierLongerPath) {
  for (int i = 0; i < 3; ++i) f.waypointTable.push_back(MakeWaypointRow(f, "5"));
  ASSERT_TRUE(Save("path.ini"));
  f.waypointTable.resize(1);
  ASSERT_TRUE(Save("path.ini"));
  ASSERT_TRUE(Load("path.ini"));
  EXPECT_EQ(f.waypointTable.size(), 1u);
  EXPECT_EQ(f.currentWaypoint, 0);

  f.waypointTable.clear();
  ASSERT_TRUE(Save("path.ini"));
  ASSERT_TRUE(Load("path.ini"));
  EXPECT_TRUE(f.waypointTable.empty());
  EXPECT_EQ(f.currentWaypoint, -1);
  // The old sections are still in the file, just never reached.
  EXPECT_EQ(ReadString("WAYPOINT_003", "TRANSITION_TIME", "", dir.file("path.ini")), "5.000000");
}

TEST_F(FractalFile, WithoutAllWaypointsOnlyTheFirstIsRead) {
  for (int i = 0; i < 4; ++i) f.waypointTable.push_back(MakeWaypointRow(f, "5"));
  ASSERT_TRUE(Save("four.ini"));
  ASSERT_TRUE(Load("four.ini", false));
  EXPECT_EQ(f.waypointTable.size(), 1u);
  EXPECT_EQ(f.currentWaypoint, 0);
  ASSERT_TRUE(Load("four.ini", true));
  EXPECT_EQ(f.waypointTable.size(), 4u);
}

TEST_F(FractalFile, TitlesPathsAndTheSnapshotName) {
  dir.write("Data/Temp.ini", "[FRACTAL]\nFRACTAL_NAME=\n");
  dir.write("My_Fractals/Blue Spiral.v2.INI", "[FRACTAL]\nFRACTAL_NAME=Blue\n");
  ASSERT_TRUE(Load("My_Fractals/blue spiral.v2.ini"));  // names match without case
  EXPECT_EQ(f.record.fileTitle, "Blue Spiral.v2");
  EXPECT_EQ(f.record.filePath, dir.file("My_Fractals/Blue Spiral.v2.INI"));
  ASSERT_TRUE(Load("Data/Temp.ini"));
  EXPECT_EQ(f.record.fileTitle, "Blue Spiral.v2");
  EXPECT_EQ(f.record.filePath, dir.file("Data/Temp.ini"));
  // An empty name keeps the one before.
  EXPECT_EQ(f.record.name, "Blue");
}

TEST_F(FractalFile, AMissingFileChangesNothing) {
  dir.write("a.ini", "[FRACTAL]\nFRACTAL_NAME=Before\nITERATIONS=99\n");
  ASSERT_TRUE(Load("a.ini"));
  f.waypointTable.push_back(MakeWaypointRow(f, "5"));
  EXPECT_FALSE(Load("missing.ini"));
  EXPECT_EQ(f.statusMessage, "Error while loading Fractal Before");
  EXPECT_EQ(f.record.filePath, dir.file("a.ini"));
  EXPECT_EQ(f.iterations, 99);
  EXPECT_EQ(f.waypointTable.size(), 1u);
  // A folder where the file should be is no fractal file either.
  dir.write("folder.ini/inside", "x");
  EXPECT_FALSE(Load("folder.ini"));
}

TEST_F(FractalFile, TimeSortKeys) {
  const struct {
    const char* time;
    const char* key;
  } cases[] = {
      {"05.03.2024 07:08:09", "20240305070809"},
      {"5.03.2024 07:08:09", "0"},  // a one-digit day
      {"", "0"},
      {"05.03.2024 07:08:09 ", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeSortKey(c.time), c.key) << c.time;
  dir.write("t.ini", "[FRACTAL]\nTIME_CREATED=5.03.2024 07:08:09\nTIME_CHANGED=31.12.1999 23:59:58\n");
  ASSERT_TRUE(Load("t.ini"));
  EXPECT_EQ(f.record.timeCreatedKey, "0");
  EXPECT_EQ(f.record.timeChangedKey, "19991231235958");
}

TEST_F(FractalFile, AFailedSaveLeavesTheOldFileAlone) {
  const std::string original = "[FRACTAL]\nITERATIONS=12\n";
  dir.write("ro.ini", original);
  ASSERT_EQ(chmod(dir.file("ro.ini").c_str(), 0444), 0);
  EXPECT_FALSE(Save("ro.ini"));
  EXPECT_EQ(dir.read("ro.ini"), original);
  EXPECT_FALSE(Save("no_such_folder/x.ini"));
  EXPECT_FALSE(dir.exists("no_such_folder/x.ini"));
}

TEST_F(FractalFile, HostileFilesLoadWithoutHarm) {
  std::string junk;
  std::srand(7);
  for (int i = 0; i < 200000; ++i) junk += static_cast<char>(std::rand() % 256);
  std::string chain = "[FRACTAL]\nITERATIONS=80\n";
  for (int i = 1; i <= 3000; ++i) {
    char section[64];
    std::snprintf(section, sizeof section, "[WAYPOINT_%03i]\nITERATIONS=%i\nX1=0.%i\n", i, i, i);
    chain += section;
  }
  std::string overlong;
  for (int i = 1; i <= kMaxWaypointRows + 50; ++i) {
    char section[64];
    std::snprintf(section, sizeof section, "[WAYPOINT_%03i]\nITERATIONS=1\n", i);
    overlong += section;
  }
  const struct {
    const char* name;
    std::string text;
    std::size_t rows;
  } cases[] = {
      {"absurd numbers",
       "[FRACTAL]\nFUNCTION_NO=-5\nITERATIONS=99999999999999999\nMAGNITUDE=nan\nX1=1e999\n"
       "Y1=-inf\nROTATION=1e308\nOVERLAY_IMAGE_INJECTION=-99999999999\nRANDOM_SEED=-7\n"
       "[WAYPOINT_001]\nITERATIONS=-99999999999\nTRANSITION_TIME=-1e300\n",
       1},
      {"very long values",
       "[FRACTAL]\nFRACTAL_NAME=" + std::string(100000, 'n') + "\nX1=" + std::string(50000, '7') +
           "\n[WAYPOINT_001]\nITERATIONS=" + std::string(30000, '9') + "\n",
       1},
      {"binary junk", junk, 0},
      {"junk after a good section", "[FRACTAL]\nITERATIONS=33\n" + junk, 0},
      {"a chain of thousands", chain, 3000},
      {"a chain longer than we keep", overlong, static_cast<std::size_t>(kMaxWaypointRows)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("bad.ini", c.text);
    EXPECT_TRUE(Load("bad.ini"));
    EXPECT_EQ(f.waypointTable.size(), c.rows);
    EXPECT_GE(f.iterations, 1);
    for (const auto& row : f.waypointTable)
      for (const std::string& cell : row) EXPECT_LE(cell.size(), kIniMaxValueLength);
  }
  EXPECT_LE(f.record.name.size(), kIniMaxValueLength);

  // Far too big to be a fractal file: refused like an unreadable one, and never overwritten.
  std::string huge = "[FRACTAL]\nITERATIONS=5\n; " + std::string(kMaxFractalFileBytes, 'x') + "\n";
  dir.write("huge.ini", huge);
  EXPECT_FALSE(Load("huge.ini"));
  EXPECT_FALSE(Save("huge.ini"));
  EXPECT_EQ(dir.read("huge.ini").size(), huge.size());
}

TEST_F(FractalFile, StashAndRestoreGiveBackTheWholeFractal) {
  FillUnusual(f);
  f.record.hasImage = 0;
  f.record.name = "Original";
  f.record.description = "Worth keeping";
  f.record.savedBy = "Me";
  f.record.timeCreated = "01.01.2020 10:00:00";
  f.record.fixedPalette = 0;
  f.record.fileTitle = "Original";
  f.record.filePath = dir.file("My_Fractals/Original.ini");
  f.randomSeed = 0;  // a seed of 0 would otherwise come back as a fresh one
  f.waypointTable.push_back(MakeWaypointRow(f, "5"));
  f.waypointTable.push_back(MakeWaypointRow(f, "7"));
  f.currentWaypoint = 1;
  f.overlayZoom = 0.14;
  const auto table = f.waypointTable;
  const double x1 = f.x1, y2 = f.y2, overlayZoom = f.overlayZoom;
  dir.write("Data/keep", "");

  StashFractal(f);
  ASSERT_TRUE(dir.exists("Data/Temp.ini"));
  f.iterations = 3;
  f.SetView(0, 0, 1, 1);
  f.waypointTable.clear();
  f.record.description = "";
  f.overlayZoom = 5;
  RestoreFractal(f);

  EXPECT_EQ(f.iterations, 1234);
  EXPECT_TRUE(SameBits(f.x1, x1));
  EXPECT_TRUE(SameBits(f.y2, y2));
  EXPECT_EQ(f.waypointTable, table);
  EXPECT_EQ(f.randomSeed, 0);
  EXPECT_EQ(f.overlayZoom, overlayZoom);
  EXPECT_EQ(f.record.name, "Original");
  EXPECT_EQ(f.record.description, "Worth keeping");
  EXPECT_EQ(f.record.savedBy, "Me");
  EXPECT_EQ(f.record.timeCreated, "01.01.2020 10:00:00");
  EXPECT_EQ(f.record.fixedPalette, 0);
  EXPECT_EQ(f.record.fileTitle, "Original");
  EXPECT_EQ(f.record.filePath, dir.file("My_Fractals/Original.ini"));
}

TEST_F(FractalFile, ClearFractalCachesDeletesOnlyThumbnails) {
  dir.write("Fractal_Types/a.ini", "[FRACTAL]\n");
  dir.write("Fractal_Types/a.ini.cache", "x");
  dir.write("My_Fractals/B.INI.CACHE", "x");
  dir.write("My_Fractals/cache.txt", "x");
  dir.write("Data/c.cache", "x");
  ClearFractalCaches(dir.path());
  EXPECT_TRUE(dir.exists("Fractal_Types/a.ini"));
  EXPECT_FALSE(dir.exists("Fractal_Types/a.ini.cache"));
  EXPECT_FALSE(dir.exists("My_Fractals/B.INI.CACHE"));
  EXPECT_TRUE(dir.exists("My_Fractals/cache.txt"));
  EXPECT_TRUE(dir.exists("Data/c.cache"));
}

namespace {
std::vector<std::string> loadedImages, loadedBits;
bool RecordImage(Fractal&, const std::string& path) {
  loadedImages.push_back(path);
  return true;
}
bool RecordBits(Fractal&, const std::string& path) {
  loadedBits.push_back(path);
  return true;
}
}  // namespace

TEST_F(FractalFile, OverlayAndRandomBitFilesAreLoadedFromTheirFoldersOnly) {
  f.overlayFolder = dir.file("Overlay_Images/");
  f.randomBitsFolder = dir.file("Random_Bits/");
  reloadOverlayImage = &RecordImage;
  loadRandomBitFile = &RecordBits;
  const struct {
    const char* text;
    bool loadOverlay;
    std::vector<std::string> images, bits;
  } cases[] = {
      {"[FRACTAL]\nHAS_IMAGE=1\nIMAGE_FILE=Sub\\Leaf.png\nRANDOM_FILE=noise.bin\n", true,
       {dir.file("Overlay_Images/Sub/Leaf.png")}, {dir.file("Random_Bits/noise.bin")}},
      {"[FRACTAL]\nHAS_IMAGE=1\nIMAGE_FILE=Leaf.png\n", false, {}, {}},
      {"[FRACTAL]\nHAS_IMAGE=0\nIMAGE_FILE=Leaf.png\n", true, {}, {}},
      // Names that would leave their folders are refused like missing files.
      {"[FRACTAL]\nHAS_IMAGE=1\nIMAGE_FILE=..\\..\\etc\\passwd\nRANDOM_FILE=/etc/shadow\n", true,
       {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    loadedImages.clear();
    loadedBits.clear();
    f.overlayStorage.assign(16, 3);
    f.overlayPixels = f.overlayStorage.data();
    dir.write("o.ini", c.text);
    ASSERT_TRUE(LoadFractalFile(f, dir.file("o.ini"), true, false, c.loadOverlay));
    EXPECT_EQ(loadedImages, c.images);
    EXPECT_EQ(loadedBits, c.bits);
    // The old fractal's image is never injected into the new one.
    EXPECT_EQ(f.overlayPixels, nullptr);
    EXPECT_TRUE(f.overlayStorage.empty());
  }
  reloadOverlayImage = nullptr;
  loadRandomBitFile = nullptr;
  EXPECT_EQ(LoadFractalFileHeadless(f, dir.file("o.ini")), 1);
  EXPECT_EQ(LoadFractalFileHeadless(f, dir.file("none.ini")), 0);
}

TEST_F(FractalFile, ColouringKeysRoundTripAndJunkReadsAsTheDefault) {
  // The plain colouring writes none of its keys: files stay as they were.
  ASSERT_TRUE(Save("plain.ini"));
  for (const auto& k : kColouringKeyNames)
    EXPECT_EQ(dir.read("plain.ini").find(std::string(k[0]) + "="), std::string::npos) << k[0];
  // Another colouring comes back as it was saved.
  f.colouring.method = ColouringMethod::kHistogram;
  f.colouring.density = 2.5;
  f.colouring.distance = 1.5;
  f.colouring.light = true;
  f.colouring.lightDegrees = 120;
  f.colouring.hasInside = true;
  f.colouring.inside[1] = 200;
  const ColouringSettings saved = f.colouring;
  ASSERT_TRUE(Save("coloured.ini"));
  f.colouring = ColouringSettings();
  ASSERT_TRUE(Load("coloured.ini"));
  EXPECT_TRUE(f.colouring == saved);
  // Saving the plain colouring over it empties the keys again, and they read as plain.
  f.colouring = ColouringSettings();
  ASSERT_TRUE(Save("coloured.ini"));
  f.colouring = saved;
  ASSERT_TRUE(Load("coloured.ini"));
  EXPECT_TRUE(f.colouring == ColouringSettings());
  // Junk in a key is that key's default; the good keys beside it count.
  dir.write("junk.ini",
            "[FRACTAL]\nFUNCTION_NO=1\nCOLOURING=smooth\nCOLOUR_DENSITY=nan\nCOLOUR_OFFSET=12\n"
            "COLOUR_TRANSFER=cubic\nDISTANCE_SHADING=-4\nLIGHT_ANGLE=up\nINSIDE_COLOUR=1,2\n");
  ASSERT_TRUE(Load("junk.ini"));
  ColouringSettings expected;
  expected.method = ColouringMethod::kSmooth;
  expected.offset = 12;
  EXPECT_TRUE(f.colouring == expected);
  // A file without the keys is the plain colouring whatever was shown before.
  f.colouring = saved;
  dir.write("none.ini", "[FRACTAL]\nFUNCTION_NO=1\n");
  ASSERT_TRUE(Load("none.ini"));
  EXPECT_TRUE(f.colouring.Plain());
}

TEST_F(FractalFile, TheAutomaticIterationCountRoundTripsAndJunkLeavesItToTheView) {
  // Left to the view's depth it writes no key: files stay as they were.
  ASSERT_TRUE(Save("default.ini"));
  EXPECT_EQ(dir.read("default.ini").find(std::string(kAutoIterationsKey) + "="), std::string::npos);
  // Switched on or off, it comes back so, whatever was shown before the load.
  for (int state : {1, 0}) {
    f.autoIterations = state;
    ASSERT_TRUE(Save("switched.ini"));
    EXPECT_NE(dir.read("switched.ini").find(std::string(kAutoIterationsKey) + "=" + std::to_string(state)),
              std::string::npos);
    f.autoIterations = 1 - state;
    ASSERT_TRUE(Load("switched.ini"));
    EXPECT_EQ(f.autoIterations, state);
  }
  // Saved as the view's depth decides over a file that had the key: the key is emptied and
  // reads as absent.
  f.autoIterations = -1;
  ASSERT_TRUE(Save("switched.ini"));
  f.autoIterations = 1;
  ASSERT_TRUE(Load("switched.ini"));
  EXPECT_EQ(f.autoIterations, -1);
  // Anything but 1 or 0 is the default, and the rest of the file loads.
  const char* const junk[] = {"", "yes", "2", "-1", "1x", "01", " on", "1e0", "\x01"};
  for (const char* value : junk) {
    SCOPED_TRACE(std::string("value '") + value + "'");
    dir.write("junk.ini", std::string("[FRACTAL]\nFUNCTION_NO=1\nITERATIONS=777\n") +
                              kAutoIterationsKey + "=" + value + "\n");
    f.autoIterations = 1;
    ASSERT_TRUE(Load("junk.ini"));
    EXPECT_EQ(f.autoIterations, -1);
    EXPECT_EQ(f.iterations, 777);
  }
}
