/*
 * Tests the path helpers. They cover converting between backslash-separated stored paths and
 * native slashes, matching each path component without regard to case, and joining a relative path
 * under a folder while refusing anything that leaves it. They also cover file and folder queries,
 * copy, delete, folder creation, sorted listings, the XDG data folder, the program folder, and the
 * processor count under a CPU affinity mask. PathsInFolder gives each test a fresh TempDir with a
 * palette file, a near-name decoy and an INI file. Tests that change environment variables or the
 * affinity mask set them back before returning.
 */
#include "platform/paths.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/processor_count.h"
#include "test_support.h"

namespace {

TEST(Paths, SeparatorsBetweenStoredAndNative) {
  // Separators that are already slashes are left alone, so a mixed path such as "a/b\\c" becomes
  // all slashes.
  EXPECT_EQ(StoredToNative("FractInt\\Royal.MAP"), "FractInt/Royal.MAP");
  EXPECT_EQ(StoredToNative("a/b\\c"), "a/b/c");
  EXPECT_EQ(NativeToStored("FractInt/Royal.MAP"), "FractInt\\Royal.MAP");
  // Round trip: stored to native and back gives the original string.
  EXPECT_EQ(NativeToStored(StoredToNative("Data\\Temp.map")), "Data\\Temp.map");
}

class PathsInFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("Graphics_Mode_Palettes/FractInt/Royal.MAP", "x");
    // A decoy whose name begins with "royal.map" in lower case, so a prefix match would be caught
    // where only a whole-name match is wanted.
    dir.write("Graphics_Mode_Palettes/FractInt/royal.map.bak", "x");
    dir.write("Data/Standard.INI", "x");
  }
  TempDir dir;
};

TEST_F(PathsInFolder, ResolvesEachComponentWithoutCase) {
  const std::string royal = dir.file("Graphics_Mode_Palettes/FractInt/Royal.MAP");
  struct Case {
    std::string in, out;
  };
  // An exact path comes back unchanged, and a trailing "/" is kept ("DATA/" becomes "Data/"). The
  // last three cases show that a path is never partly corrected: one component that fails to
  // match, anywhere, leaves the whole input as given.
  const Case cases[] = {
      {royal, royal},
      {dir.file("graphics_mode_palettes/FRACTINT/royal.map"), royal},
      {dir.file("Data/standard.ini"), dir.file("Data/Standard.INI")},
      {dir.file("DATA/"), dir.file("Data/")},
      {dir.file("data"), dir.file("Data")},
      // Nothing matches (at the end or half way): the path comes back unchanged.
      {dir.file("Data/Missing.ini"), dir.file("Data/Missing.ini")},
      {dir.file("Nope/standard.ini"), dir.file("Nope/standard.ini")},
      {dir.file("Data/Standard.INI/deeper"), dir.file("Data/Standard.INI/deeper")},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveCaseInsensitive(c.in), c.out) << c.in;
}

TEST_F(PathsInFolder, JoinInsideStaysInTheFolder) {
  const std::string palettes = dir.file("Graphics_Mode_Palettes");  // no trailing "/"
  struct Case {
    const char* relative;
    std::optional<std::string> out;  // nullopt: refused
  };
  // Accepted inputs may use backslashes, any case, "." components and doubled separators. A file
  // that does not exist yet ("New.MAP") is still joined, with the case of its existing folders
  // corrected. Refused inputs are any ".." that climbs out of the base (even "FractInt\\..", which
  // lands on the base itself), absolute paths in either separator style, drive letters, and empty
  // or "." inputs.
  const Case cases[] = {
      {"FractInt\\Royal.MAP", dir.file("Graphics_Mode_Palettes/FractInt/Royal.MAP")},
      {"fractint/ROYAL.map", dir.file("Graphics_Mode_Palettes/FractInt/Royal.MAP")},
      {".\\FractInt\\\\Royal.MAP", dir.file("Graphics_Mode_Palettes/FractInt/Royal.MAP")},
      {"FractInt\\New.MAP", dir.file("Graphics_Mode_Palettes/FractInt/New.MAP")},  // may not exist
      {"..\\Data\\Standard.INI", std::nullopt},
      {"FractInt/../../Data/Standard.INI", std::nullopt},
      {"FractInt\\..", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"\\etc\\passwd", std::nullopt},
      {"C:\\Palettes\\Royal.MAP", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    // A sentinel value; when a join is refused only the return value is checked, not whether out
    // was written.
    std::string out = "untouched";
    EXPECT_EQ(JoinInside(palettes, c.relative, out), c.out.has_value());
    if (c.out) {
      EXPECT_EQ(out, *c.out);
    }
  }
  std::string out;
  // A base with a trailing "/" yields the same result, with no doubled separator.
  EXPECT_TRUE(JoinInside(palettes + "/", "FractInt\\Royal.MAP", out));
  EXPECT_EQ(out, dir.file("Graphics_Mode_Palettes/FractInt/Royal.MAP"));
}

TEST_F(PathsInFolder, FilesAndFolders) {
  EXPECT_TRUE(FileExists(dir.file("Data/Standard.INI")));
  EXPECT_FALSE(FileExists(dir.file("Data")));
  EXPECT_FALSE(FileExists(dir.file("Data/None")));
  EXPECT_TRUE(FolderExists(dir.file("Data")));
  EXPECT_FALSE(FolderExists(dir.file("Data/Standard.INI")));

  dir.write("Data/Temp.ini", "old");
  // CopyFile overwrites an existing destination. It fails for a missing source, a folder as
  // source, or a destination folder that is not there.
  EXPECT_TRUE(CopyFile(dir.file("Data/Standard.INI"), dir.file("Data/Temp.ini")));
  EXPECT_EQ(dir.read("Data/Temp.ini"), "x");
  EXPECT_FALSE(CopyFile(dir.file("Data/None"), dir.file("Data/Copy")));
  EXPECT_FALSE(CopyFile(dir.file("Data"), dir.file("Data2")));
  EXPECT_FALSE(CopyFile(dir.file("Data/Standard.INI"), dir.file("No/Folder/x")));

  EXPECT_TRUE(DeleteFile(dir.file("Data/Temp.ini")));
  EXPECT_FALSE(dir.exists("Data/Temp.ini"));
  EXPECT_FALSE(DeleteFile(dir.file("Data/Temp.ini")));
  std::filesystem::create_directory(dir.file("Empty"));
  EXPECT_FALSE(DeleteFile(dir.file("Empty")));  // a folder is never deleted as a file
  EXPECT_TRUE(FolderExists(dir.file("Empty")));

  // Intermediate folders are created, an existing folder counts as success, and a file with that
  // name makes it fail.
  EXPECT_TRUE(MakeFolder(dir.file("Videos/Frames")));
  EXPECT_TRUE(FolderExists(dir.file("Videos/Frames")));
  EXPECT_TRUE(MakeFolder(dir.file("Videos")));  // already there
  EXPECT_FALSE(MakeFolder(dir.file("Data/Standard.INI")));
}

TEST(Paths, ListFolderSortsWithoutCaseAndHidesDotNames) {
  TempDir dir;
  // Writing "Sub/x" creates Sub as a folder.
  for (const char* f : {"b.map", "A.map", ".hidden.map", "C.MAP", "a.map", "Sub/x"}) dir.write(f, "");
  std::filesystem::create_directory(dir.file("alpha"));
  std::filesystem::create_directory(dir.file(".git"));
  // Files only, with dot names hidden and order ignoring case; "A.map" is expected before "a.map".
  // Passing true lists only folders, and ".git" is hidden too.
  EXPECT_EQ(ListFolder(dir.path(), false),
            (std::vector<std::string>{"A.map", "a.map", "b.map", "C.MAP"}));
  EXPECT_EQ(ListFolder(dir.path(), true), (std::vector<std::string>{"alpha", "Sub"}));
  EXPECT_TRUE(ListFolder(dir.file("missing"), false).empty());
}

TEST(Paths, XdgDataFolder) {
  // The getenv results are copied into strings because setenv may invalidate the returned
  // pointers.
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const std::string savedXdg = oldXdg ? oldXdg : "";
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";

  setenv("HOME", "/home/ann", 1);
  setenv("XDG_DATA_HOME", "/data/ann/", 1);
  // An absolute XDG_DATA_HOME gets "Mirabo/" appended without a doubled slash. A relative one is
  // treated like an unset one, falling back to HOME plus "/.local/share".
  EXPECT_EQ(XdgDataFolder(), "/data/ann/Mirabo/");
  setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
  EXPECT_EQ(XdgDataFolder(), "/home/ann/.local/share/Mirabo/");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(XdgDataFolder(), "/home/ann/.local/share/Mirabo/");

  if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  if (oldHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
}

TEST(Paths, ProgramFolderHoldsThisExecutable) {
  const std::string folder = GetProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(folder.back(), '/');
  // /proc/self/exe names the running test binary, and that name must exist inside the returned
  // folder.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  EXPECT_TRUE(FileExists(folder + self));
}

TEST(ProcessorCount, FollowsTheAffinityMask) {
  const int all = DetectProcessorCount();
  ASSERT_GE(all, 1);
  const unsigned hw = std::thread::hardware_concurrency();
  // hardware_concurrency reports 0 when it cannot tell, so the upper bound is checked only for a
  // real value.
  if (hw > 0) {
    EXPECT_LE(all, static_cast<int>(hw));
  }

  // Restricted to one CPU, only one worker could run at a time.
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  // Lowest CPU in the current mask; the mask cannot be empty while this process is running.
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int restricted = DetectProcessorCount();
  // The saved mask is put back before the checks, and the final check shows the count follows the
  // mask back to its full value.
  sched_setaffinity(0, sizeof saved, &saved);
  EXPECT_EQ(restricted, 1);
  EXPECT_EQ(DetectProcessorCount(), all);
}

}  // namespace
