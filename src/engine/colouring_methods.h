// How a picture's pixels become colours: the plain index (every pixel its formula's colour
// index, the palette entry of that number) or a method that colours from the escape records
// (engine/escape_records.h), with optional shading by the distance estimate, lighting by the
// slope and a colour of its own for the inside. Changing any of these recolours from the
// records; nothing is computed again.
//
// A palette position is counted in palette entries and repeats every 256:
//   bands      position = transfer(count) * density + offset        (whole entries)
//   smooth     position = transfer(value) * density + offset        (between entries)
//   histogram  position = 256 * F(value) * density + offset         (between entries)
// with F the share of the picture's escaped points whose value lies below (taken from every
// fourth pixel of every fourth row, so a part of a picture and the whole agree), and transfer
// linear (v), sqrt (sqrt v) or log (ln(1 + v)).
// Distance shading multiplies the colour by d / (d + strength), d the estimated distance to
// the set in pixels; lighting by (n . l + 1.5) / 2.5, n the slope's direction and l the
// light's (DEGREES counterclockwise from the right, 90 = from above).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/escape_records.h"

enum class ColouringMethod { kIndex, kBands, kSmooth, kHistogram };
enum class ColourTransfer { kLinear, kSqrt, kLog };

struct ColouringSettings {
  ColouringMethod method = ColouringMethod::kIndex;
  double density = 1.0;
  double offset = 0.0;
  ColourTransfer transfer = ColourTransfer::kLinear;
  double distance = 0.0;  // shading strength in pixels; 0 off
  bool light = false;
  double lightDegrees = 45.0;
  bool hasInside = false;
  uint8_t inside[3] = {0, 0, 0};

  // The plain index colouring, which needs no records.
  bool Plain() const {
    return method == ColouringMethod::kIndex && distance == 0.0 && !light && !hasInside;
  }
  bool NeedsDistance() const { return distance > 0.0 || light; }
  bool operator==(const ColouringSettings&) const = default;
};

// What the records must hold for these settings (RecordWants of engine/escape_records.h).
inline int RecordsWanted(const ColouringSettings& s) {
  const bool value = s.method == ColouringMethod::kSmooth || s.method == ColouringMethod::kHistogram;
  return (value ? kRecordValue : kRecordCount) | (s.NeedsDistance() ? kRecordDistance : 0);
}

// The settings' names as the command line and the fractal file write them.
const char* MethodName(ColouringMethod m);
const char* TransferName(ColourTransfer t);

// One setting from its text. Names: "colouring", "density", "offset", "transfer",
// "distance", "light", "inside". False with a one-line reason (the settings unchanged) for
// junk, numbers out of range (density above 0 and at most 1e6, offset within +-1e9, distance
// 0 to 1e6, light any finite angle) or an unknown name.
bool SetColouringValue(ColouringSettings& s, const std::string& name, const std::string& text,
                       std::string& error);

// The fractal file's keys of the settings, with their texts; empty texts for the plain
// settings (which a file leaves out).
std::vector<std::pair<std::string, std::string>> ColouringKeys(const ColouringSettings& s);
// The key -> setting name of ColouringKeys, in order.
extern const char* const kColouringKeyNames[7][2];

// The histogram's F: built from the values of the sampled pixels.
class ValueDistribution {
 public:
  void Build(const std::vector<double>& values);
  bool Empty() const { return knots_.empty(); }
  // The share of sampled values below v, linear between the distribution's 1024 quantiles.
  double Share(double v) const;

 private:
  double low_ = 0, scale_ = 0;
  std::vector<double> knots_;
  std::vector<int> firstKnot_;
};

// The escaped values of the pixels the histogram samples (rows and columns divisible by 4),
// of the rows firstRow .. firstRow + rows - 1 of a width-wide picture, appended to values.
void SampleValues(const EscapeRecord* records, int width, int firstRow, int rows,
                  std::vector<double>& values);
inline bool SampledRow(int row) { return row % 4 == 0; }

// Everything colouring needs besides the records: the settings, the palette as displayed
// (256 red, green, blue triples, inversion applied) and the distribution.
struct ColourContext {
  ColouringSettings settings;
  uint8_t palette[256][3] = {};
  const ValueDistribution* distribution = nullptr;
};

// The palette position (0 to 256, in entries) of an escaped record under settings that are
// not the index method; -1 where the plain index decides (the index method, the inside).
float PalettePosition(const ColourContext& c, const EscapeRecord& r);

// Colours n pixels into red, green, blue, 255 quadruples. indices are the plain colour
// indices of the pixels (used by the index method).
void ColourPixels(const ColourContext& c, const EscapeRecord* records, const int* indices,
                  size_t n, uint8_t* rgba);
