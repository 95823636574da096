#include "core/ini_file.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "test_support.h"

namespace {

// A settings file as people leave it after editing it by hand.
const char* const kHandEdited =
    "; Mirabo settings\n"
    "ORPHAN=before any section\n"
    "[general]   \n"
    "  max_fps   =   75   # frames per second\n"
    "RENDER_THREADS=3 # leave 0 to detect\n"
    "USER_NAME = Bob  # nickname\n"
    "\tTABBED\t=\tyes\t\n"
    "EMPTY=\n"
    "ONLY_COMMENT=# nothing here\n"
    "NOEQUALS line\n"
    "DUP=first\n"
    "DUP=second\n"
    "EQUALS=a=b\n"
    "\n"
    " [ EXPLORE_MODE ]\n"
    "FONT_NAME=ASCII.fon\n"
    "[GENERAL]\n"
    "LATE=in a second GENERAL section\n";

struct ReadCase {
  const char* section;
  const char* key;
  const char* def;
  const char* expected;
};

TEST(IniRead, HandEditedFile) {
  TempDir dir;
  dir.write("Mirabo.ini", kHandEdited);
  const ReadCase cases[] = {
      {"GENERAL", "MAX_FPS", "60", "75"},
      {"General", "Max_Fps", "60", "75"},
      {"GENERAL", "RENDER_THREADS", "0", "3"},
      {"GENERAL", "USER_NAME", "", "Bob"},
      {"GENERAL", "TABBED", "", "yes"},
      {"GENERAL", "EMPTY", "dflt", ""},         // present but empty is not missing
      {"GENERAL", "ONLY_COMMENT", "dflt", ""},
      {"GENERAL", "NOEQUALS line", "dflt", "dflt"},
      {"GENERAL", "DUP", "", "first"},
      {"GENERAL", "EQUALS", "", "a=b"},
      {"EXPLORE_MODE", "FONT_NAME", "x", "ASCII.fon"},
      {"explore_mode", "font_name", "x", "ASCII.fon"},
      {"GENERAL", "FONT_NAME", "x", "x"},        // key of another section
      {"GENERAL", "LATE", "dflt", "dflt"},       // only the first GENERAL counts
      {"GENERAL", "ORPHAN", "dflt", "dflt"},     // keys before any section belong to none
      {"NO_SUCH_SECTION", "MAX_FPS", "60", "60"},
      // The default goes through the comment rule too.
      {"GENERAL", "MISSING", "60   # frames", "60"},
      {"GENERAL", "MISSING", "  7  ", "  7"},
      {"GENERAL", "MISSING", "#only", ""},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(ReadString(c.section, c.key, c.def, dir.file("Mirabo.ini")), c.expected);
  }
}

TEST(IniRead, NumberConversionsFollowTheCFunctions) {
  struct Case {
    const char* value;
    int asInt;
    long asLong;
    double asDouble;
    int asBool;
  };
  const Case cases[] = {
      {"42", 42, 42, 42.0, 1},
      {"-5", -5, -5, -5.0, 1},
      {"12abc", 12, 12, 12.0, 1},
      {"abc", 0, 0, 0.0, 0},
      {"", 0, 0, 0.0, 0},
      {"3.9", 3, 3, 3.9, 1},
      {"0.5", 0, 0, 0.5, 0},
      {"1.0000000000000000", 1, 1, 1.0, 1},
      {"3 # comment", 3, 3, 3.0, 1},
      // Out of range saturates instead of wrapping to an unrelated number.
      {"99999999999999999999", INT_MAX, LONG_MAX, 1e20, 1},
      {"-99999999999999999999", INT_MIN, LONG_MIN, -1e20, 1},
  };
  TempDir dir;
  const std::string path = dir.file("n.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    dir.write("n.ini", std::string("[S]\nV=") + c.value + "\n");
    EXPECT_EQ(ReadInt("S", "V", "7", path), c.asInt);
    EXPECT_EQ(ReadLong("S", "V", "7", path), c.asLong);
    EXPECT_DOUBLE_EQ(ReadDouble("S", "V", "7", path), c.asDouble);
    EXPECT_EQ(ReadBool("S", "V", "7", path), c.asBool);
    // The same text as a default converts the same way.
    EXPECT_EQ(ReadInt("S", "MISSING", c.value, path), c.asInt);
  }
}

TEST(IniRead, LongValuesAreCut) {
  TempDir dir;
  dir.write("l.ini", "[S]\nV=" + std::string(kIniMaxValueLength + 500, 'x') + "# not reached\n");
  EXPECT_EQ(ReadString("S", "V", "", dir.file("l.ini")), std::string(kIniMaxValueLength, 'x'));
}

TEST(IniRead, UnusableFilesGiveDefaults) {
  TempDir dir;
  dir.write("empty.ini", "");
  dir.write("binary.ini", std::string("\x00\x01\xff[GEN\x00RAL]\n\x00=\x00\n\xfe\xfe", 16) +
                              std::string(3000, '\0'));
  dir.write("junk.ini", "[[[[\n]]]]\n====\n[\n=\n[]\n=x\n");
  std::filesystem::create_directory(dir.file("folder.ini"));
  for (const char* name : {"missing.ini", "empty.ini", "binary.ini", "junk.ini", "folder.ini"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadString("GENERAL", "MAX_FPS", "60", dir.file(name)), "60");
    EXPECT_EQ(ReadInt("GENERAL", "MAX_FPS", "60", dir.file(name)), 60);
  }
  EXPECT_FALSE(dir.exists("missing.ini"));  // reading creates nothing
}

TEST(IniRead, ByteOrderMarkBeforeFirstHeader) {
  TempDir dir;
  dir.write("bom.ini", "\xEF\xBB\xBF[GENERAL]\nMAX_FPS=30\n");
  EXPECT_EQ(ReadInt("GENERAL", "MAX_FPS", "60", dir.file("bom.ini")), 30);
  ASSERT_TRUE(WriteInt("GENERAL", "MAX_FPS", 40, dir.file("bom.ini")));
  EXPECT_EQ(dir.read("bom.ini"), "\xEF\xBB\xBF[GENERAL]\nMAX_FPS=40\n");
}

// The comment after a value keeps its column when a new value is written over it.
TEST(IniWrite, KeepsTheCommentInItsColumn) {
  struct Case {
    std::string oldValue, newValue, expected;
  };
  const Case cases[] = {
      {"25      # c", "1234", "1234    # c"},
      {"25      # c", "123456789", "123456789 # c"},  // too long: one space, then the comment
      {"25      # c", "1234567", "1234567 # c"},
      {"60   # frames per second", "75", "75   # frames per second"},
      {"60   # frames per second", "", "     # frames per second"},
      {"# note", "5", "5# note"},  // "#" first: appended directly
      {"x # a # b", "yy", "yy # a # b"},  // the first "#" counts
      {"60", "75", "75"},
      {"", "x", "x"},
      // Written against its comment: the old value's last digit must not stay behind ("750").
      {"60# fps", "75", "75# fps"},
      {"5# note", "80", "80# note"},
      // A comment far along the line survives whole.
      {"1" + std::string(300, ' ') + "# far out", "2", "2" + std::string(300, ' ') + "# far out"},
  };
  TempDir dir;
  const std::string path = dir.file("c.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oldValue + " <- " + c.newValue);
    dir.write("c.ini", "[GENERAL]\nKEY=" + c.oldValue + "\nNEXT=1\n");
    ASSERT_NE(WriteString("GENERAL", "KEY", c.newValue, path), 0);
    EXPECT_EQ(dir.read("c.ini"), "[GENERAL]\nKEY=" + c.expected + "\nNEXT=1\n");
    EXPECT_EQ(ReadString("GENERAL", "KEY", "?", path), c.newValue);
  }
}

// Writing a value a second time, or writing back what a key reads, changes nothing: a line
// never grows by repeated saves of the same settings.
TEST(IniWrite, RepeatedWritesLeaveTheFileAsTheFirstLeftIt) {
  struct Case {
    std::string oldValue, written, expected;
  };
  const Case cases[] = {
      {"60", "  75", "75"},                        // leading blanks never read back
      {"60   # fps", "  75", "75   # fps"},
      {"60   # fps", "75 # new note", "75 # new note"},  // a value with its own comment
      {"60", "a#b", "a#b"},
      {"x # c", "a#b", "a#b"},
      {"# note", "5  ", "5  # note"},
      {"60   # fps", "75\t", "75\t  # fps"},
      {"5\t\t# c", "7", "7 \t# c"},
      {"5  ", "6", "6"},
  };
  TempDir dir;
  const std::string path = dir.file("c.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oldValue + " <- " + c.written);
    dir.write("c.ini", "[GENERAL]\nKEY=" + c.oldValue + "\nNEXT=1\n");
    ASSERT_NE(WriteString("GENERAL", "KEY", c.written, path), 0);
    const std::string once = dir.read("c.ini");
    EXPECT_EQ(once, "[GENERAL]\nKEY=" + c.expected + "\nNEXT=1\n");
    ASSERT_NE(WriteString("GENERAL", "KEY", c.written, path), 0);
    EXPECT_EQ(dir.read("c.ini"), once) << "the same value written twice";
    ASSERT_NE(WriteString("GENERAL", "KEY", ReadString("GENERAL", "KEY", "?", path), path), 0);
    EXPECT_EQ(dir.read("c.ini"), once) << "the value read written back";
  }
  // Lines as people type them: whatever spacing stands before a comment, writing back the
  // value read keeps every byte.
  for (const std::string line : {"KEY = 5\t\t# tabs", "KEY=5   ", "KEY =\t  5 \t", "KEY=#only",
                                 "KEY=  7  #  x # y  "}) {
    SCOPED_TRACE(line);
    dir.write("c.ini", "[GENERAL]\n" + line + "\n");
    ASSERT_NE(WriteString("GENERAL", "KEY", ReadString("GENERAL", "KEY", "?", path), path), 0);
    EXPECT_EQ(dir.read("c.ini"), "[GENERAL]\n" + line + "\n");
  }
}

TEST(IniWrite, RewritesOnlyTheKeysLine) {
  TempDir dir;
  const std::string path = dir.file("Mirabo.ini");
  dir.write("Mirabo.ini", kHandEdited);
  ASSERT_NE(WriteInt("GENERAL", "MAX_FPS", 100, path), 0);
  ASSERT_NE(WriteString("GENERAL", "dup", "changed", path), 0);
  std::string expected = kHandEdited;
  expected.replace(expected.find("75   #"), 6, "100  #");  // the comment holds its column
  expected.replace(expected.find("DUP=first"), 9, "DUP=changed");
  EXPECT_EQ(dir.read("Mirabo.ini"), expected);
  EXPECT_EQ(ReadInt("GENERAL", "MAX_FPS", "60", path), 100);
  EXPECT_EQ(ReadString("GENERAL", "DUP", "", path), "changed");
}

TEST(IniWrite, PlacesNewKeysAndSections) {
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    std::string after;
  };
  const Case cases[] = {
      {"new file", "", "GENERAL", "MAX_FPS", "[GENERAL]\nMAX_FPS=v\n"},
      {"after the last key, before blank lines and the next section",
       "[A]\nx=1\n; about B\n\n[B]\ny=2\n", "A", "z", "[A]\nx=1\nz=v\n; about B\n\n[B]\ny=2\n"},
      {"section without keys", "[A]\n\n[B]\n", "a", "k", "[A]\nk=v\n\n[B]\n"},
      {"header with blanks", "[A]   \nx=1\n", "A", "k", "[A]   \nx=1\nk=v\n"},
      {"blanks inside the brackets", "[ A ]\nx=1\n", "A", "k", "[ A ]\nx=1\nk=v\n"},
      {"last line without line end", "[A]\nx=1", "A", "k", "[A]\nx=1\nk=v\n"},
      {"new section at the end", "[A]\nx=1\n", "B", "k", "[A]\nx=1\n\n[B]\nk=v\n"},
      {"new section after a blank line", "[A]\nx=1\n\n", "B", "k", "[A]\nx=1\n\n[B]\nk=v\n"},
      {"new section, no line end", "[A]\nx=1", "B", "k", "[A]\nx=1\n\n[B]\nk=v\n"},
      {"first of two sections", "[A]\nx=1\n[B]\n[A]\ny=2\n", "A", "y", "[A]\nx=1\ny=v\n[B]\n[A]\ny=2\n"},
      {"CRLF file", "[A]\r\nx=1\r\n", "A", "k", "[A]\r\nx=1\r\nk=v\r\n"},
      {"CRLF file, new section", "[A]\r\nx=1\r\n", "B", "k", "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
      {"CRLF file, rewrite", "[A]\r\nx=1\r\nk=old\r\n", "A", "k", "[A]\r\nx=1\r\nk=v\r\n"},
      {"mixed line ends kept", "[A]\nx=1\r\nk=old\ny=2\r\n", "A", "k", "[A]\nx=1\r\nk=v\ny=2\r\n"},
  };
  TempDir dir;
  const std::string path = dir.file("p.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    if (!c.before.empty()) dir.write("p.ini", c.before);
    ASSERT_NE(WriteString(c.section, c.key, "v", path), 0);
    EXPECT_EQ(dir.read("p.ini"), c.after);
    EXPECT_EQ(ReadString(c.section, c.key, "", path), "v");
  }
}

TEST(IniWrite, CrlfFileStaysReadable) {
  TempDir dir;
  const std::string path = dir.file("w.ini");
  dir.write("w.ini", "[GENERAL]\r\nMAX_FPS=60   # fps\r\nUSER_NAME=Ann\r\n");
  EXPECT_EQ(ReadInt("GENERAL", "MAX_FPS", "0", path), 60);
  EXPECT_EQ(ReadString("GENERAL", "USER_NAME", "", path), "Ann");
  ASSERT_NE(WriteInt("GENERAL", "MAX_FPS", 75, path), 0);
  EXPECT_EQ(dir.read("w.ini"), "[GENERAL]\r\nMAX_FPS=75   # fps\r\nUSER_NAME=Ann\r\n");
}

TEST(IniWrite, NumberFormats) {
  TempDir dir;
  const std::string path = dir.file("f.ini");
  ASSERT_NE(WriteInt("S", "I", -5, path), 0);
  ASSERT_NE(WriteDouble("S", "D", 1.0, path), 0);
  ASSERT_NE(WriteDouble("S", "TENTH", 0.1, path), 0);
  ASSERT_NE(WriteDouble("S", "BIG", -1e22, path), 0);
  EXPECT_EQ(dir.read("f.ini"),
            "[S]\nI=-5\nD=1.0000000000000000\nTENTH=0.1000000000000000\n"
            "BIG=-10000000000000000000000.0000000000000000\n");
  EXPECT_EQ(ReadDouble("S", "TENTH", "", path), 0.1);
}

TEST(IniWrite, RefusesTextThatWouldBreakTheFile) {
  struct Case {
    const char* name;
    std::string section, key, value;
  };
  const Case cases[] = {
      {"line break in value", "S", "K", "a\nB=injected"},
      {"carriage return in value", "S", "K", "a\rb"},
      {"NUL in value", "S", "K", std::string("a\0b", 3)},
      {"line break in key", "S", "K\nX", "v"},
      {"= in key", "S", "K=X", "v"},
      {"key looks like a header", "S", "[K]", "v"},
      {"empty key", "S", "  ", "v"},
      {"empty section", "", "K", "v"},
      {"] in section", "S]X", "K", "v"},
  };
  TempDir dir;
  const std::string before = "[S]\nK=old\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("r.ini", before);
    EXPECT_EQ(WriteString(c.section, c.key, c.value, dir.file("r.ini")), 0);
    EXPECT_EQ(dir.read("r.ini"), before);
  }
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  return names;
}

TEST(IniWrite, FailedWritesLeaveEverythingAsItWas) {
  TempDir dir;
  // Our writer treats a file without write permission as read-only even for root (who could
  // otherwise replace it), so this holds when the tests run as root too.
  dir.write("ro.ini", "[S]\nK=old\n");
  chmod(dir.file("ro.ini").c_str(), 0444);
  EXPECT_EQ(WriteString("S", "K", "new", dir.file("ro.ini")), 0);
  EXPECT_EQ(dir.read("ro.ini"), "[S]\nK=old\n");

  // A folder that is not there, and a folder where the file should be.
  EXPECT_EQ(WriteString("S", "K", "new", dir.file("no/such/folder/x.ini")), 0);
  std::filesystem::create_directory(dir.file("folder.ini"));
  EXPECT_EQ(WriteString("S", "K", "new", dir.file("folder.ini")), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder.ini")));

  // No temporary file stays behind, failed or not.
  ASSERT_NE(WriteString("S", "K", "new", dir.file("ok.ini")), 0);
  auto names = FolderNames(dir.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder.ini", "ok.ini", "ro.ini"}));
}

TEST(IniWrite, ReadOnlyFolder) {
  // Root may write into any folder, so the case can only be shown as an ordinary user.
  if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  TempDir dir;
  dir.write("ro/x.ini", "[S]\nK=old\n");
  chmod(dir.file("ro").c_str(), 0555);
  EXPECT_EQ(WriteString("S", "K", "new", dir.file("ro/x.ini")), 0);
  EXPECT_EQ(dir.read("ro/x.ini"), "[S]\nK=old\n");
}

TEST(IniWrite, KeepsPermissionsAndLinks) {
  TempDir dir;
  dir.write("real.ini", "[S]\nK=old\n");
  chmod(dir.file("real.ini").c_str(), 0640);
  std::filesystem::create_symlink(dir.file("real.ini"), dir.file("link.ini"));
  ASSERT_NE(WriteString("S", "K", "new", dir.file("link.ini")), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ini")));
  EXPECT_EQ(dir.read("real.ini"), "[S]\nK=new\n");
  struct stat st {};
  ASSERT_EQ(stat(dir.file("real.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(IniWrite, BinaryFileIsNotACrash) {
  TempDir dir;
  dir.write("b.ini", std::string("\x00\xff\x00junk", 7));
  ASSERT_NE(WriteString("S", "K", "v", dir.file("b.ini")), 0);
  EXPECT_EQ(ReadString("S", "K", "", dir.file("b.ini")), "v");
}

TEST(IniSections, NamesAndPairsInFileOrder) {
  TempDir dir;
  const std::string path = dir.file("f.ini");
  dir.write("f.ini",
            "[FRACTAL]\nNAME = Spiral  # shipped\nformula=3\nNAME=again\nnot a key\n"
            "[WAYPOINT_001]\nX=1\n[ WAYPOINT_002 ]\n[fractal]\nLATE=1\n");
  EXPECT_EQ(ReadSectionNames(path),
            (std::vector<std::string>{"FRACTAL", "WAYPOINT_001", "WAYPOINT_002"}));
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(ReadSection("Fractal", path), (Pairs{{"NAME", "Spiral  # shipped"}, {"formula", "3"}}));
  EXPECT_EQ(ReadSection("WAYPOINT_002", path), Pairs{});
  EXPECT_EQ(ReadSection("MISSING", path), Pairs{});
  EXPECT_TRUE(ReadSectionNames(dir.file("missing.ini")).empty());
}


// A save or load of a fractal file makes thousands of writes to one document: after any run
// of them the document must hold, and read back, exactly what the same writes made one by
// one to the file would.
TEST(IniDocument, ManyWritesThenOneSaveEqualTheWritesOneByOne) {
  struct Write {
    const char* section;
    const char* key;
    const char* value;
  };
  const Write writes[] = {
      {"GENERAL", "MAX_FPS", "100"},          // in place, comment kept in its column
      {"general", "NEW_KEY", "1"},            // after the last key of the first GENERAL
      {"GENERAL", "new_key", "2"},            // the key just added, found again without case
      {"EXPLORE_MODE", "FONT_NAME", "B.fon"},
      {"EXPLORE_MODE", "ZOOM", "3"},          // after the last key, before the next header
      {"WAYPOINT_001", "ITERATIONS", "5"},    // new section at the end
      {"Waypoint_001", "X1", "0.5"},          // into the section just added
      {"WAYPOINT_002", "ITERATIONS", "6"},
      {"WAYPOINT_001", "ITERATIONS", "7 # late"},
      {"GENERAL", "LATE", "never the second section"},
      {"  GENERAL ", " DUP ", "changed"},     // names trimmed, the first DUP line
      {"S", "K\nX", "refused"},               // refused: nothing changes
  };
  for (const char* ends : {"\n", "\r\n"}) {
    SCOPED_TRACE(ends[0] == '\r' ? "CRLF" : "LF");
    std::string fixture = "\xEF\xBB\xBF";
    for (const char* c = kHandEdited; *c; ++c) fixture += *c == '\n' ? std::string(ends) : std::string(1, *c);
    fixture += "TAIL=no line end";
    TempDir dir;
    dir.write("batch.ini", fixture);
    dir.write("single.ini", fixture);
    const std::string batch = dir.file("batch.ini"), single = dir.file("single.ini");

    IniDocument doc = IniDocument::Open(batch);
    ASSERT_TRUE(doc.Exists());
    for (const Write& w : writes) {
      SCOPED_TRACE(std::string(w.section) + "/" + w.key);
      EXPECT_EQ(doc.WriteString(w.section, w.key, w.value) != 0,
                WriteString(w.section, w.key, w.value, single) != 0);
      // The document reads what the file written key by key reads, at every step.
      for (const Write& r : writes) {
        EXPECT_EQ(doc.ReadString(r.section, r.key, "?"), ReadString(r.section, r.key, "?", single));
        EXPECT_EQ(doc.HasKey(r.section, r.key), ReadString(r.section, r.key, "?", single) != "?");
      }
      EXPECT_EQ(doc.SectionNames(), ReadSectionNames(single));
      EXPECT_EQ(doc.Section("GENERAL"), ReadSection("GENERAL", single));
    }
    EXPECT_EQ(dir.read("batch.ini"), fixture) << "nothing is written before Save";
    ASSERT_NE(doc.Save(batch), 0);
    EXPECT_EQ(dir.read("batch.ini"), dir.read("single.ini"));
  }
}

// Save puts the whole document in place or nothing; a document that did not get to read its
// file never replaces it.
TEST(IniDocument, AFailedOrRefusedSaveLeavesTheFileAsItWas) {
  TempDir dir;
  const std::string original = "[S]\nK=old\n";
  dir.write("ro.ini", original);
  chmod(dir.file("ro.ini").c_str(), 0444);
  IniDocument ro = IniDocument::Open(dir.file("ro.ini"));
  ASSERT_NE(ro.WriteString("S", "K", "new"), 0);
  EXPECT_EQ(ro.Save(dir.file("ro.ini")), 0);
  EXPECT_EQ(dir.read("ro.ini"), original);
  // The same document can still go elsewhere.
  ASSERT_NE(ro.Save(dir.file("copy.ini")), 0);
  EXPECT_EQ(dir.read("copy.ini"), "[S]\nK=new\n");
  EXPECT_EQ(ro.Save(dir.file("no/such/folder/x.ini")), 0);

  // Too big for the caller's limit: read as nothing, and never written over.
  dir.write("big.ini", original);
  for (std::uint64_t limit : {original.size() - 1, std::uint64_t{0}}) {
    IniDocument big = IniDocument::Open(dir.file("big.ini"), limit);
    EXPECT_FALSE(big.Exists());
    EXPECT_TRUE(big.Unreadable());
    EXPECT_EQ(big.ReadString("S", "K", "dflt"), "dflt");
    ASSERT_NE(big.WriteString("S", "K", "new"), 0);
    EXPECT_EQ(big.Save(dir.file("big.ini")), 0);
    EXPECT_EQ(dir.read("big.ini"), original);
  }
  EXPECT_EQ(IniDocument::Open(dir.file("big.ini"), original.size()).ReadString("S", "K", ""), "old");

  auto names = FolderNames(dir.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"big.ini", "copy.ini", "ro.ini"})) << "no temporary left";
}

// What is at the path decides what a document may do with it. A pipe must neither hang the
// program (opening one for reading waits for a writer) nor pass for an empty file.
TEST(IniDocument, WhatIsAtThePath) {
  TempDir dir;
  dir.write("empty.ini", "");
  dir.write("ok.ini", "[S]\nK=v\n");
  std::filesystem::create_directory(dir.file("folder.ini"));
  ASSERT_EQ(mkfifo(dir.file("pipe.ini").c_str(), 0644), 0);
  std::filesystem::create_symlink(dir.file("ok.ini"), dir.file("link.ini"));
  std::filesystem::create_symlink(dir.file("gone.ini"), dir.file("dangling.ini"));
  const struct {
    const char* name;
    bool exists, unreadable;
    const char* value;
  } cases[] = {
      {"missing.ini", false, false, "dflt"}, {"empty.ini", true, false, "dflt"},
      {"ok.ini", true, false, "v"},          {"link.ini", true, false, "v"},
      {"folder.ini", false, true, "dflt"},   {"pipe.ini", false, true, "dflt"},
      {"dangling.ini", false, false, "dflt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const IniDocument doc = IniDocument::Open(dir.file(c.name));
    EXPECT_EQ(doc.Exists(), c.exists);
    EXPECT_EQ(doc.Unreadable(), c.unreadable);
    EXPECT_EQ(doc.ReadString("S", "K", "dflt"), c.value);
    EXPECT_EQ(ReadString("S", "K", "dflt", dir.file(c.name)), c.value);
  }
  EXPECT_EQ(WriteString("S", "K", "new", dir.file("pipe.ini")), 0);
  struct stat st {};
  ASSERT_EQ(lstat(dir.file("pipe.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
