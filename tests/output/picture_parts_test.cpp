// Part files and their join: the parts of a split join into the bytes of one whole run (in
// any order), and the join refuses what does not make one picture, leaving no output.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/fractal.h"
#include "output/picture_parts.h"
#include "output/streamed_picture.h"
#include "test_support.h"

namespace {
constexpr int kW = 150, kH = 130;  // bands of 5 rows: 26 of them

int Render(const StreamRequest& base, int iterations, int threads, int first = 0, int end = 0) {
  Fractal f;
  f.renderWidth = kW;
  f.renderHeight = kH;
  f.renderThreads = threads;
  f.SetMode(kRenderMode);
  f.SetFractal(1, iterations, 100.0, 0.2, 0, -2.0, 0.6, -1.2, 1.2, 1.0, 2.0, 0.0, 0.0, 0, 0.14,
               1.0, 2);
  for (int i = 0; i < 256; ++i)
    f.palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 5),
                                         static_cast<uint8_t>(255 - i), 0};
  StreamRequest r = base;
  r.width = kW;
  r.height = kH;
  r.firstRow = first;
  r.endRow = end;
  r.texts = {{"Mirabo fractal", "iterations " + std::to_string(iterations)}};
  std::string error;
  const int result = StreamPicture(f, r, {}, error);
  EXPECT_EQ(result, 1) << error;
  return result;
}

std::string Part(const TempDir& dir, const std::string& name, int first, int end,
                 int iterations = 40, int threads = 2, int supersample = 0) {
  StreamRequest r;
  r.part = dir.file(name);
  r.supersample = supersample;
  Render(r, iterations, threads, first, end);
  return r.part;
}
}  // namespace

TEST(JoinParts, TheSplitsPartsJoinIntoTheBytesOfOneRun) {
  TempDir dir;
  StreamRequest whole;
  whole.picture = dir.file("whole.png");
  Render(whole, 40, 2);
  const std::string expected = dir.read("whole.png");
  for (int jobs : {1, 2, 3, 7}) {
    std::vector<std::pair<int, int>> ranges;
    std::string error;
    ASSERT_TRUE(SplitPictureRows(kW, kH, jobs, ranges, error)) << error;
    ASSERT_EQ(ranges.size(), static_cast<size_t>(jobs));
    std::vector<std::string> parts;
    for (size_t j = 0; j < ranges.size(); ++j)
      parts.push_back(Part(dir, "p" + std::to_string(jobs) + "_" + std::to_string(j) + ".part",
                           ranges[j].first, ranges[j].second, 40, static_cast<int>(j % 3) + 1));
    // The order they are given in does not matter (a shell's glob sorts p10 before p2).
    std::reverse(parts.begin(), parts.end());
    ASSERT_EQ(JoinParts(dir.file("joined.png"), parts, error), 1) << jobs << " jobs: " << error;
    EXPECT_TRUE(dir.read("joined.png") == expected) << jobs << " jobs";
  }
  std::vector<std::pair<int, int>> ranges;
  std::string error;
  EXPECT_FALSE(SplitPictureRows(kW, kH, 27, ranges, error));
  EXPECT_NE(error.find("1 to 26 jobs"), std::string::npos) << error;
}

TEST(JoinParts, PartsCutBetweenBandsJoinIntoTheSamePixels) {
  TempDir dir;
  StreamRequest whole;
  whole.picture = dir.file("whole.png");
  Render(whole, 40, 2);
  std::string error;
  ASSERT_EQ(JoinParts(dir.file("joined.png"),
                      {Part(dir, "a.part", 0, 33), Part(dir, "b.part", 33, 61),
                       Part(dir, "c.part", 61, kH)},
                      error),
            1)
      << error;
  SDL_Surface* a = IMG_Load(dir.file("whole.png").c_str());
  SDL_Surface* b = IMG_Load(dir.file("joined.png").c_str());
  ASSERT_TRUE(a && b) << SDL_GetError();
  ASSERT_EQ(a->h, b->h);
  int differing = 0;
  for (int y = 0; y < a->h; ++y)
    differing += std::memcmp(static_cast<uint8_t*>(a->pixels) + y * a->pitch,
                             static_cast<uint8_t*>(b->pixels) + y * b->pitch, static_cast<size_t>(kW)) != 0;
  EXPECT_EQ(differing, 0);
  SDL_FreeSurface(a);
  SDL_FreeSurface(b);
}

TEST(JoinParts, RefusesWhatIsNotOnePictureAndLeavesNoOutput) {
  TempDir dir;
  const std::string top = Part(dir, "top.part", 0, 65);
  const std::string bottom = Part(dir, "bottom.part", 65, kH);
  const std::string otherBottom = Part(dir, "other.part", 65, kH, 41);
  const std::string middle = Part(dir, "middle.part", 60, 100);
  const std::string supersampled = Part(dir, "supersampled.part", 65, kH, 40, 2, 3);
  const std::string tail = Part(dir, "tail.part", 100, kH);
  const std::string full = dir.read("bottom.part");
  dir.write("cut.part", full.substr(0, full.size() - 100));
  std::string damaged = full;
  damaged[damaged.size() / 2] ^= 0x20;
  dir.write("damaged.part", damaged);
  // A line break in the name of the PNG header's first chunk (after the part's fixed header
  // of 80 bytes, the PNG signature's 8 and the chunk's length 4): the message stays one line.
  std::string broken = full;
  broken[80 + 8 + 4 + 1] = '\n';
  dir.write("broken.part", broken);
  dir.write("text.part", "not a part at all, but long enough to hold a header of one....."
                         "................................................................");
  struct Case {
    const char* what;
    std::vector<std::string> parts;
    const char* says;
  } cases[] = {
      {"another picture", {top, otherBottom}, "another picture"},
      {"other settings", {top, supersampled}, "other settings (supersample 3"},
      {"a missing part", {top}, "rows 65..129 are missing"},
      {"a missing first part", {bottom}, "rows 0..64 are missing"},
      {"a repeated part", {top, bottom, bottom}, "repeats"},
      {"overlapping parts", {top, middle, tail}, "overlap at rows 60..64"},
      {"a truncated part", {top, dir.file("cut.part")}, "truncated"},
      {"a damaged part", {top, dir.file("damaged.part")}, "damaged"},
      {"a chunk name with a line break", {top, dir.file("broken.part")}, "I?DR chunk does not match"},
      {"no part file", {top, dir.file("text.part")}, "not a part file"},
      {"a missing file", {top, dir.file("none.part")}, "cannot read"},
  };
  for (const Case& c : cases) {
    dir.write("out.png", "an old picture");
    std::string error;
    EXPECT_EQ(JoinParts(dir.file("out.png"), c.parts, error), 0) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(dir.read("out.png"), "an old picture") << c.what;
    ASSERT_EQ(JoinParts(dir.file("new.png"), c.parts, error), 0) << c.what;
    EXPECT_FALSE(dir.exists("new.png")) << c.what;
  }
  // No scratch file of a refused join is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  std::string error;
  ASSERT_EQ(JoinParts(dir.file("ok.png"), {bottom, top}, error), 1) << error;
}

// The parts are opened one at a time: more parts than the process may open files join.
TEST(JoinParts, JoinsMorePartsThanOpenFiles) {
  TempDir dir;
  StreamRequest whole;
  whole.picture = dir.file("whole.png");
  Render(whole, 40, 2);
  std::vector<std::pair<int, int>> ranges;
  std::string error;
  ASSERT_TRUE(SplitPictureRows(kW, kH, 26, ranges, error)) << error;
  std::vector<std::string> parts;
  for (size_t i = 0; i < ranges.size(); ++i)
    parts.push_back(Part(dir, "p" + std::to_string(i) + ".part", ranges[i].first, ranges[i].second));
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit few = old;
  few.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
  const int joined = JoinParts(dir.file("joined.png"), parts, error);
  setrlimit(RLIMIT_NOFILE, &old);
  ASSERT_EQ(joined, 1) << error;
  EXPECT_EQ(dir.read("joined.png"), dir.read("whole.png"));
}
