// The colouring methods: their settings from text (bad input refused with a reason), the
// keys a fractal file keeps, and the colours they give a few hand-made records.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/colouring_methods.h"

namespace {
// A palette whose entry i is (i, 255 - i, 0): positions read straight off the red byte.
ColourContext Ramp(ColouringSettings s) {
  ColourContext c;
  c.settings = s;
  for (int i = 0; i < 256; ++i) {
    c.palette[i][0] = static_cast<uint8_t>(i);
    c.palette[i][1] = static_cast<uint8_t>(255 - i);
    c.palette[i][2] = 0;
  }
  return c;
}

EscapeRecord Escaped(int count, double value, float distance = 0) {
  EscapeRecord r;
  r.count = count;
  r.fraction = static_cast<float>(value - count);
  r.distance = distance;
  return r;
}

std::vector<uint8_t> Colour(const ColourContext& c, const std::vector<EscapeRecord>& records,
                            std::vector<int> indices = {}) {
  indices.resize(records.size(), 0);
  std::vector<uint8_t> rgba(4 * records.size());
  ColourPixels(c, records.data(), indices.data(), records.size(), rgba.data());
  return rgba;
}
}  // namespace

TEST(ColouringSettings, RefusesBadValuesWithAReasonAndKeepsTheSetting) {
  struct Case {
    const char* name;
    const char* text;
  } bad[] = {
      {"density", "0"},        {"density", "-2"},        {"density", "nan"},
      {"density", "1e300"},    {"density", "inf"},       {"density", ""},
      {"density", "2x"},       {"density", "0x10"},      {"offset", "1e10"},
      {"offset", "--1"},       {"distance", "-1"},       {"distance", "nan"},
      {"light", "east"},       {"light", "1e400"},       {"colouring", "smoth"},
      {"colouring", "Index"},  {"colouring", ""},        {"transfer", "cubic"},
      {"inside", "256,0,0"},   {"inside", "1,2"},        {"inside", "1,2,3,4"},
      {"inside", "a,b,c"},     {"inside", "-1,0,0"},     {"inside", "1,,3"},
      {"shade", "1"},
  };
  for (const Case& c : bad) {
    ColouringSettings s;
    std::string error;
    EXPECT_FALSE(SetColouringValue(s, c.name, c.text, error)) << c.name << " " << c.text;
    EXPECT_FALSE(error.empty()) << c.name << " " << c.text;
    EXPECT_TRUE(s == ColouringSettings()) << c.name << " " << c.text;
  }
  struct Good {
    const char* name;
    const char* text;
  } good[] = {{"density", "0.25"}, {"density", "1e6"}, {"offset", "-300.5"},
              {"distance", "0"},   {"light", "-45"},   {"colouring", "histogram"},
              {"transfer", "log"}, {"inside", " 0, 128 ,255 "}};
  for (const Good& g : good) {
    ColouringSettings s;
    std::string error;
    EXPECT_TRUE(SetColouringValue(s, g.name, g.text, error)) << g.name << " " << error;
  }
}

TEST(ColouringSettings, FileKeysReadBackAsTheSameSettings) {
  // The plain settings write no values; any other reads back exactly from its keys.
  for (const auto& [key, value] : ColouringKeys(ColouringSettings())) EXPECT_EQ(value, "") << key;
  ColouringSettings s;
  s.method = ColouringMethod::kSmooth;
  s.density = 0.1 + 0.2;  // a double with no short decimal
  s.offset = -17.25;
  s.transfer = ColourTransfer::kSqrt;
  s.distance = 3;
  s.light = true;
  s.lightDegrees = 135;
  s.hasInside = true;
  s.inside[0] = 10, s.inside[1] = 20, s.inside[2] = 30;
  const auto keys = ColouringKeys(s);
  ASSERT_EQ(keys.size(), 7u);
  ColouringSettings back;
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].first, kColouringKeyNames[i][0]);
    std::string error;
    if (!keys[i].second.empty()) {
      EXPECT_TRUE(SetColouringValue(back, kColouringKeyNames[i][1], keys[i].second, error)) << error;
    }
  }
  EXPECT_TRUE(back == s);
}

TEST(ColourPixels, BandsRepeatAndSmoothBlendsBetweenEntries) {
  ColouringSettings s;
  s.method = ColouringMethod::kBands;
  s.density = 3;
  s.offset = 10;
  // Bands: count * 3 + 10, whole entries, repeating every 256.
  auto bands = Colour(Ramp(s), {Escaped(0, 0.5f), Escaped(5, 5.9f), Escaped(100, 100.2f)});
  EXPECT_EQ(bands[0], 10);
  EXPECT_EQ(bands[4], 25);
  EXPECT_EQ(bands[8], (100 * 3 + 10) % 256);
  // Smooth: the continuous value, between two entries.
  s.method = ColouringMethod::kSmooth;
  s.density = 1;
  s.offset = 0;
  auto smooth = Colour(Ramp(s), {Escaped(5, 5.5f), Escaped(5, 5.75f), Escaped(255, 255.5f)});
  EXPECT_EQ(smooth[0], 6);   // 5.5 rounds up
  EXPECT_EQ(smooth[4], 6);   // 5.75
  EXPECT_EQ(smooth[8], 128); // between entry 255 and entry 0 (wrapping)
  // Transfers: sqrt of 16 and ln(1 + e^2 - 1) = 2.
  s.transfer = ColourTransfer::kSqrt;
  EXPECT_EQ(Colour(Ramp(s), {Escaped(16, 16.0f)})[0], 4);
  s.transfer = ColourTransfer::kLog;
  EXPECT_EQ(Colour(Ramp(s), {Escaped(6, std::exp(2.0) - 1.0)})[0], 2);
}

TEST(ColourPixels, InsideDistanceAndLight) {
  ColouringSettings s;
  s.method = ColouringMethod::kSmooth;
  s.offset = 200;
  // The inside keeps the plain index's entry unless it has a colour of its own.
  EscapeRecord inside;
  auto plainInside = Colour(Ramp(s), {inside}, {255});
  EXPECT_EQ(plainInside[0], 255);
  s.hasInside = true;
  s.inside[0] = 1, s.inside[1] = 2, s.inside[2] = 3;
  auto own = Colour(Ramp(s), {inside}, {255});
  EXPECT_EQ(own[0], 1);
  EXPECT_EQ(own[2], 3);
  EXPECT_EQ(own[3], 255);
  // Shading: d / (d + strength); nothing where no distance was estimated.
  s.distance = 2;
  auto shaded = Colour(Ramp(s), {Escaped(0, 0.0f, 2.0f), Escaped(0, 0.0f, 0.0f), Escaped(0, 0.0f, 1e6f)});
  EXPECT_EQ(shaded[0], 100);  // 200 / 2
  EXPECT_EQ(shaded[4], 200);
  EXPECT_EQ(shaded[8], 200);
  // Light from the right: a slope facing right is brightest, facing left darkest.
  s.distance = 0;
  s.light = true;
  s.lightDegrees = 0;
  EscapeRecord right = Escaped(0, 0.0f), left = Escaped(0, 0.0f), up = Escaped(0, 0.0f);
  right.slopeX = 1, left.slopeX = -1, up.slopeY = -1;
  auto lit = Colour(Ramp(s), {right, left, up});
  EXPECT_EQ(lit[0], 200);
  EXPECT_EQ(lit[4], 40);   // 200 * 0.5 / 2.5
  EXPECT_EQ(lit[8], 120);  // 200 * 1.5 / 2.5
}

TEST(ColourPixels, HistogramSpreadsAnyValuesOverThePalette) {
  // Values crowded near 10,000 (a deep view's counts) and a few far out: the histogram uses
  // the whole palette evenly, where smooth colouring at density 1 would show a few entries.
  std::vector<double> values;
  std::vector<EscapeRecord> records;
  for (int i = 0; i < 4096; ++i) {
    const double v = i < 4000 ? 10000.0 + i * 0.001 : 20000.0 + i;
    values.push_back(v);
    records.push_back(Escaped(static_cast<int>(v), v));
  }
  ValueDistribution d;
  d.Build(values);
  EXPECT_DOUBLE_EQ(d.Share(values.front() - 1), 0.0);
  EXPECT_DOUBLE_EQ(d.Share(1e9), 1.0);
  ColouringSettings s;
  s.method = ColouringMethod::kHistogram;
  ColourContext c = Ramp(s);
  c.distribution = &d;
  const auto rgba = Colour(c, records);
  std::set<int> entries;
  for (size_t i = 0; i < records.size(); ++i) entries.insert(rgba[4 * i]);
  EXPECT_GE(entries.size(), 200u);
  // Monotone: a higher value never gets an earlier position.
  for (size_t i = 1; i < records.size(); ++i) EXPECT_LE(d.Share(values[i - 1]), d.Share(values[i]));
}
