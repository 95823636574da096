// Zoom maps: frames resampled from a map against the same views rendered directly, and maps
// computed over several jobs joined into the bytes of one run, damaged or foreign parts
// refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/fractal.h"
#include "numbers/big_float.h"
#include "output/render_to_buffer.h"
#include "output/zoom_map.h"
#include "test_support.h"

namespace {
// The real minibrot of period 89 near -2, about 7e-104 across: its view is 6.818035e-103 high.
const char* const kCentre =
    "-1.999999999999999999999999999999999999999999999999993469619587245241836558790059124835"
    "032908913333340453344110944471088276195";
constexpr double kEndHeight = 6.818035e-103;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The flight's fractal at the view `log2Height` high about the minibrot, w x h pixels, with
// smooth colouring and a palette without jumps.
void FlightView(Fractal& f, double log2Height, int w, int h, int iterations = 2000) {
  f.renderWidth = w;
  f.renderHeight = h;
  f.AllocateIterationBuffer();
  f.renderThreads = 2;
  f.SetMode(kRenderMode);
  f.SetFractal(1, iterations, 100.0, 0.0, 0, -2.2, 0.8, -1.5, 1.5, 1.0, 2.0, 0.0, 0.0, 1,
               f.overlayZoom, f.overlayStrength, f.overlayInjection);
  for (int i = 0; i < 256; ++i)
    f.palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                         static_cast<uint8_t>(std::abs(2 * i - 255)), 0};
  f.colouring.method = ColouringMethod::kSmooth;
  f.colouring.density = 4.0;
  f.colouring.transfer = ColourTransfer::kLog;
  BigFloat re(600), im(600), height(64), width(64);
  ASSERT_TRUE(BigFloat::Parse(kCentre, 600, re));
  mpfr_set_si(im.get(), 0, MPFR_RNDN);
  mpfr_set_d(height.get(), 1.0, MPFR_RNDN);
  mpfr_mul_2si(height.get(), height.get(), static_cast<long>(std::floor(log2Height)), MPFR_RNDN);
  mpfr_mul_d(height.get(), height.get(), std::exp2(log2Height - std::floor(log2Height)), MPFR_RNDN);
  mpfr_mul_si(width.get(), height.get(), w, MPFR_RNDN);
  mpfr_div_si(width.get(), width.get(), h, MPFR_RNDN);
  f.SetPlaneView(PlaneView::FromCentre(re, im, width, height));
}

// The map of the flight from frames 3 high to `log2End`, w x h at most, written to path.
ZoomMapShape MakeMap(Fractal& end, const std::string& path, int firstBand = 0, int endBand = -1,
                     double log2Start = std::log2(3.0)) {
  ZoomMapShape shape;
  EXPECT_EQ(PlanZoomMap(end, log2Start, end.renderWidth, end.renderHeight, shape), "");
  shape.fractalText = "[FRACTAL]\nFUNCTION_NO=1\n";
  std::string error;
  EXPECT_EQ(WriteZoomMap(end, shape, firstBand, endBand < 0 ? shape.Bands() : endBand, path,
                         nullptr, error),
            1)
      << error;
  return shape;
}
}  // namespace

// The measure: a pixel agrees when none of its red, green and blue differs by more than 8
// levels (of 255) between the frame and the direct render; at least 99 % of every frame's
// pixels must agree. Frames near the start, in the middle (past the minibrot of period 46,
// 5e-25 away) and at the end of a flight to 7e-103, 96 x 54 pixels, smooth colouring with a
// gradient palette (4 entries an iteration).
TEST(ZoomMap, FramesMatchTheViewsRenderedDirectly) {
  constexpr int W = 96, H = 54;
  TempDir dir;
  Fractal end;
  FlightView(end, std::log2(kEndHeight), W, H);
  const ZoomMapShape shape = MakeMap(end, dir.file("flight.zmap"));
  ZoomMapReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(dir.file("flight.zmap"), error)) << error;
  const double log2End = std::log2(kEndHeight);
  struct Case {
    const char* where;
    double log2Height;
  } cases[] = {{"start", std::log2(2.5)},          {"shallow", std::log2(3e-3)},
               {"double's limit", std::log2(2e-14)}, {"middle", std::log2(2e-24)},
               {"near the end", log2End + 2.7},      {"end", log2End}};
  for (const Case& c : cases) {
    Fractal f;
    FlightView(f, c.log2Height, W, H);
    std::vector<uint8_t> direct(W * H * 4), frame(W * H * 4);
    int ms = 0;
    ASSERT_EQ(RenderToBuffer(f, direct.data(), ms, 0, 0, 0, 0, 0, nullptr), 1);
    std::vector<EscapeRecord> records;
    ASSERT_TRUE(reader.Frame(c.log2Height, W, H, 0.0, 1.0, 2, records, error)) << error;
    ColourZoomFrame(f, records, W, H, frame.data());
    int agree = 0, distinct = 0;
    for (int k = 0; k < W * H; ++k) {
      int worst = 0;
      for (int ch = 0; ch < 3; ++ch)
        worst = std::max(worst, std::abs(direct[4 * k + ch] - frame[4 * k + ch]));
      agree += worst <= 8;
      distinct += direct[4 * k] != direct[0];
    }
    EXPECT_GE(agree, 0.99 * W * H) << c.where << ": " << agree << " of " << W * H << " agree";
    std::printf("%-16s %5.2f %% of the pixels within 8 levels\n", c.where, 100.0 * agree / (W * H));
    // A frame of one colour would agree with anything.
    EXPECT_GT(distinct, W * H / 50) << c.where;
  }
  EXPECT_EQ(shape.log2EndHeight, log2End);
}

TEST(ZoomMap, PartsJoinIntoTheBytesOfOneRunAndBadPartsAreRefused) {
  TempDir dir;
  Fractal end;
  FlightView(end, std::log2(4e-30), 64, 36, 600);
  const ZoomMapShape shape = MakeMap(end, dir.file("whole.zmap"));
  const std::string whole = ReadAll(dir.file("whole.zmap"));
  ASSERT_GE(shape.Bands(), 7);
  std::vector<std::string> sevenParts;
  for (int jobs : {1, 2, 3, 7}) {
    const auto ranges = SplitZoomMap(shape, jobs);
    ASSERT_EQ(static_cast<int>(ranges.size()), jobs);
    std::vector<std::string> parts;
    // Given in reverse: the join puts them in order.
    for (int j = jobs - 1; j >= 0; --j) {
      const std::string part = dir.file("p" + std::to_string(jobs) + "_" + std::to_string(j));
      MakeMap(end, part, ranges[static_cast<size_t>(j)].first, ranges[static_cast<size_t>(j)].second);
      parts.push_back(part);
    }
    std::string error;
    ASSERT_EQ(JoinZoomMapParts(dir.file("joined.zmap"), parts, error), 1) << jobs << ": " << error;
    EXPECT_TRUE(ReadAll(dir.file("joined.zmap")) == whole) << jobs << " jobs";
    if (jobs == 7) sevenParts = parts;
  }

  // Bad parts: each refused with its reason, nothing written.
  const std::string good = ReadAll(sevenParts[3]);
  Fractal other;
  FlightView(other, std::log2(4e-30), 64, 36, 600);
  const std::string foreign = dir.file("foreign");
  const auto ranges = SplitZoomMap(shape, 7);
  MakeMap(other, foreign, ranges[3].first, ranges[3].second, std::log2(2.0));
  std::string flippedBand = good, flippedHead = good;
  flippedBand[good.size() - 100] ^= 0x10;
  flippedHead[40] ^= 0x01;
  // The raw length of its first band made 2 GB larger: refused before anything is allocated.
  std::string longBand = good;
  longBand[good.find("BAND") + 11] ^= 0x7f;
  struct Case {
    const char* what;
    std::string bytes;  // what part 3 holds; empty: part 3 left out
    const char* reason;
  } cases[] = {
      {"truncated", good.substr(0, good.size() - 9), "damaged or truncated"},
      {"a flipped byte in a band", flippedBand, "damaged"},
      {"a flipped byte in the head", flippedHead, "damaged"},
      {"a band's length", longBand, "damaged"},
      {"of another map", ReadAll(foreign), "another zoom map"},
      {"missing", "", "in no part"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> parts = sevenParts;
    if (c.bytes.empty()) {
      parts.erase(parts.begin() + 3);
    } else {
      WriteAll(dir.file("bad"), c.bytes);
      parts[3] = dir.file("bad");
    }
    std::string error;
    EXPECT_EQ(JoinZoomMapParts(dir.file("refused.zmap"), parts, error), 0) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_FALSE(std::ifstream(dir.file("refused.zmap")).good()) << c.what;
  }
  std::string error;
  std::vector<std::string> twice = sevenParts;
  twice.push_back(sevenParts[2]);
  EXPECT_EQ(JoinZoomMapParts(dir.file("refused.zmap"), twice, error), 0);
  EXPECT_NE(error.find("overlaps"), std::string::npos) << error;

  // A map read for frames is refused the same way: a part alone, truncated, a damaged band.
  ZoomMapReader reader;
  EXPECT_FALSE(reader.Open(sevenParts[0], error));
  EXPECT_NE(error.find("one part of a zoom map"), std::string::npos) << error;
  WriteAll(dir.file("short.zmap"), whole.substr(0, whole.size() / 2));
  EXPECT_FALSE(reader.Open(dir.file("short.zmap"), error));
  EXPECT_NE(error.find("truncated"), std::string::npos) << error;
  std::string damaged = whole;
  damaged[whole.size() - 40] ^= 0x40;  // in the end picture's last band, which every frame reads
  WriteAll(dir.file("damaged.zmap"), damaged);
  ASSERT_TRUE(reader.Open(dir.file("damaged.zmap"), error)) << error;
  std::vector<EscapeRecord> records;
  EXPECT_FALSE(reader.Frame(std::log2(1.0), 64, 36, 0.0, 1.0, 1, records, error));
  EXPECT_NE(error.find("fails its check"), std::string::npos) << error;
}

// The frames' heights: from the first frame (the map's start, or lower where a wider frame's
// corners would leave the map) to the end view, at a constant rate of zoom, or eased (the
// first and last steps far smaller than the middle ones, the middle one twice the constant).
TEST(ZoomMap, MovieHeightsGoFromTheStartToTheEndAtTheRateAsked) {
  ZoomMapShape shape;
  Fractal end;
  end.renderWidth = 160;
  end.renderHeight = 90;
  end.SetFractal(1, 100, 100.0, 0.0, 0, -2.2, 0.8, -1.5, 1.5, 1.0, 2.0, 0.0, 0.0, 1,
                 end.overlayZoom, end.overlayStrength, end.overlayInjection);
  end.SetPlaneView(PlaneView::FromCentre(BigFloat(-1.0, 64), BigFloat(0.0, 64),
                                         BigFloat(16e-10, 64), BigFloat(9e-10, 64)));
  ASSERT_EQ(PlanZoomMap(end, std::log2(3.0), 160, 90, shape), "");
  const double first = std::log2(3.0), last = std::log2(9e-10);
  struct Case {
    bool eased;
    int width, height;
    double start;  // the first frame's height
  } cases[] = {{false, 160, 90, first}, {true, 160, 90, first}, {false, 100, 100, first},
               // 4:1 frames: their corners reach 2.06 heights out, the map's 1.02 x 3.
               {false, 400, 100, std::log2(3.0 * std::hypot(160, 90) / 90 / std::hypot(400, 100) * 100)}};
  for (const Case& c : cases) {
    const std::vector<double> h = ZoomMovieHeights(shape, 101, c.eased, c.width, c.height);
    ASSERT_EQ(h.size(), 101u);
    EXPECT_NEAR(h.front(), c.start, 1e-9);
    EXPECT_NEAR(h.back(), last, 1e-9);
    const double constant = (last - c.start) / 100;
    for (size_t i = 1; i < h.size(); ++i) ASSERT_LT(h[i], h[i - 1]) << i;
    if (c.eased) {
      EXPECT_LT(std::fabs(h[1] - h[0]), 0.01 * std::fabs(constant));
      EXPECT_LT(std::fabs(h[100] - h[99]), 0.01 * std::fabs(constant));
      EXPECT_NEAR(h[51] - h[50], 2 * constant, 0.01 * std::fabs(constant));
    } else {
      for (size_t i = 1; i < h.size(); ++i) ASSERT_NEAR(h[i] - h[i - 1], constant, 1e-9);
    }
  }
}
