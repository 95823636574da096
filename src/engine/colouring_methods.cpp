/*
 * Turns escape records into pixel colours, and carries the colouring settings to and from text.
 * SetColouringValue parses one setting from the command line or fractal file, and ColouringKeys
 * writes the settings back as file keys; both rely on the name tables keeping the enums' order.
 * For the histogram method, SampleValues gathers values from every fourth pixel of every fourth
 * row, ValueDistribution::Build turns them into quantiles, and Share maps a value to its fraction.
 * ColourPixels fixes the method, the transfer and whether to shade as template arguments once per
 * run, so the per-pixel loop has no tests of them.
 */
#include "engine/colouring_methods.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {
// Entry i must name the enum value i. MethodName indexes these arrays by the enum, and
// SetColouringValue casts the matched index back to it.
constexpr const char* kMethods[] = {"index", "bands", "smooth", "histogram"};
constexpr const char* kTransfers[] = {"linear", "sqrt", "log"};

// A whole decimal number and nothing else (no inf, nan or trailing junk).
bool ReadNumber(const std::string& text, double& value) {
  // The character filter rejects inf, nan, hex and blanks before strtod sees them. The strtod
  // checks then reject partial reads such as "1e" or "1-2", and overflow.
  if (text.empty() || text.size() > 64) return false;
  for (char c : text)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
          c == 'e' || c == 'E'))
      return false;
  // strtod only sets errno on failure, so a stale ERANGE from earlier code would otherwise reject
  // a good number.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Strips spaces and tabs at both ends. All-blank text gives "".
std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

std::string Number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  // The shortest text that reads back as the same double.
  for (int digits = 1; digits <= 17; ++digits) {
    char shorter[40];
    std::snprintf(shorter, sizeof shorter, "%.*g", digits, v);
    if (std::strtod(shorter, nullptr) == v) return shorter;
  }
  return text;
}

double Transferred(ColourTransfer t, double v) {
  switch (t) {
    // Negative inputs are treated as 0, so sqrt and log1p never see a value below zero.
    case ColourTransfer::kSqrt: return std::sqrt(std::max(v, 0.0));
    case ColourTransfer::kLog: return std::log1p(std::max(v, 0.0));
    default: return v;
  }
}
}  // namespace

const char* MethodName(ColouringMethod m) { return kMethods[static_cast<int>(m)]; }
const char* TransferName(ColourTransfer t) { return kTransfers[static_cast<int>(t)]; }

// Row k holds the file key and the setting name, and ColouringKeys writes row k's key with field
// k.
const char* const kColouringKeyNames[7][2] = {
    {"COLOURING", "colouring"},       {"COLOUR_DENSITY", "density"},
    {"COLOUR_OFFSET", "offset"},      {"COLOUR_TRANSFER", "transfer"},
    {"DISTANCE_SHADING", "distance"}, {"LIGHT_ANGLE", "light"},
    {"INSIDE_COLOUR", "inside"}};

bool SetColouringValue(ColouringSettings& s, const std::string& name, const std::string& raw,
                       std::string& error) {
  // Only the value is trimmed, so " smooth " matches but the setting name must be exact.
  const std::string text = Trimmed(raw);
  double v = 0;
  if (name == "colouring") {
    for (int i = 0; i < 4; ++i)
      if (text == kMethods[i]) {
        s.method = static_cast<ColouringMethod>(i);
        return true;
      }
    error = "unknown colouring '" + text + "' (index, bands, smooth or histogram)";
    return false;
  }
  if (name == "transfer") {
    for (int i = 0; i < 3; ++i)
      if (text == kTransfers[i]) {
        s.transfer = static_cast<ColourTransfer>(i);
        return true;
      }
    error = "unknown transfer '" + text + "' (linear, sqrt or log)";
    return false;
  }
  if (name == "density") {
    // !(v > 0.0) rejects 0 and negatives. NaN cannot arrive because ReadNumber refuses it.
    if (!ReadNumber(text, v) || !(v > 0.0) || v > 1e6) {
      error = "density must be a number above 0 and at most 1e6 (got '" + text + "')";
      return false;
    }
    s.density = v;
    return true;
  }
  if (name == "offset") {
    if (!ReadNumber(text, v) || std::fabs(v) > 1e9) {
      error = "offset must be a number from -1e9 to 1e9 (got '" + text + "')";
      return false;
    }
    s.offset = v;
    return true;
  }
  if (name == "distance") {
    if (!ReadNumber(text, v) || v < 0.0 || v > 1e6) {
      error = "distance shading must be a number from 0 (off) to 1e6 (got '" + text + "')";
      return false;
    }
    s.distance = v;
    return true;
  }
  if (name == "light") {
    if (!ReadNumber(text, v) || std::fabs(v) > 1e6) {
      error = "the light's direction must be an angle in degrees (got '" + text + "')";
      return false;
    }
    // Giving any angle also turns lighting on. Nothing here turns it off again.
    s.light = true;
    s.lightDegrees = v;
    return true;
  }
  if (name == "inside") {
    // The components are parsed into rgb first and copied into s only after all three pass, so a
    // bad entry leaves the settings unchanged.
    int rgb[3];
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
      const size_t comma = text.find(',', at);
      const std::string part = Trimmed(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
      // The (i < 2) == (comma == npos) test requires a comma after the first two parts and none
      // after the third. For "10,20,30" the parts are "10", "20", "30"; for "1,2,3,4" the third
      // part finds a comma and fails. At most three digits keeps atoi at 999, and the > 255 test
      // runs only after the other tests pass.
      if (part.empty() || part.size() > 3 ||
          part.find_first_not_of("0123456789") != std::string::npos ||
          (i < 2) == (comma == std::string::npos) || (rgb[i] = std::atoi(part.c_str())) > 255) {
        error = "the inside colour must be R,G,B with each 0 to 255 (got '" + text + "')";
        return false;
      }
      at = comma + 1;
    }
    s.hasInside = true;
    for (int i = 0; i < 3; ++i) s.inside[i] = static_cast<uint8_t>(rgb[i]);
    return true;
  }
  error = "unknown colouring setting '" + name + "'";
  return false;
}

std::vector<std::pair<std::string, std::string>> ColouringKeys(const ColouringSettings& s) {
  // A default-constructed value is the reference: each field equal to its default gets an empty
  // text.
  const ColouringSettings plain;
  std::vector<std::pair<std::string, std::string>> keys;
  const bool any = !(s == plain);
  // Always produces seven pairs in kColouringKeyNames order. When s equals the defaults, every
  // text is empty.
  auto put = [&](int k, const std::string& value) {
    keys.emplace_back(kColouringKeyNames[k][0], any ? value : "");
  };
  put(0, s.method == plain.method ? "" : MethodName(s.method));
  put(1, s.density == plain.density ? "" : Number(s.density));
  put(2, s.offset == plain.offset ? "" : Number(s.offset));
  put(3, s.transfer == plain.transfer ? "" : TransferName(s.transfer));
  put(4, s.distance == plain.distance ? "" : Number(s.distance));
  // The angle is written only while lighting is on, so a changed angle with lighting off is not
  // saved.
  put(5, s.light ? Number(s.lightDegrees) : "");
  put(6, s.hasInside ? std::to_string(s.inside[0]) + "," + std::to_string(s.inside[1]) + "," +
                           std::to_string(s.inside[2])
                     : "");
  return keys;
}

// ---- the histogram ----------------------------------------------------------------------

namespace {
// Build keeps 1025 knots, from the 0th to the 1024th quantile.
constexpr int kKnots = 1024;  // quantiles kept
// Number of equal-width bins over the range from the lowest to the highest knot, used to find
// where Share's search starts.
constexpr int kBins = 4096;   // the value range's index into them
}  // namespace

void ValueDistribution::Build(const std::vector<double>& values) {
  knots_.clear();
  firstKnot_.clear();
  if (values.empty()) return;
  std::vector<double> sorted(values);
  std::sort(sorted.begin(), sorted.end());
  // knots_[k]: the value k / kKnots of the way through the sorted values.
  knots_.resize(kKnots + 1);
  const size_t last = sorted.size() - 1;
  for (int k = 0; k <= kKnots; ++k)
    knots_[static_cast<size_t>(k)] = sorted[last * static_cast<size_t>(k) / kKnots];
  low_ = knots_.front();
  const double high = knots_.back();
  // scale_ is bins per unit of value. It is 0 when every value is equal, and then each bin edge is
  // low_.
  scale_ = high > low_ ? kBins / (high - low_) : 0.0;
  // firstKnot_[b]: the last knot at or below the low edge of bin b, so a value of bin b lies
  // between knots firstKnot_[b] and firstKnot_[b + 1] + 1.
  firstKnot_.resize(kBins + 2);
  // k only moves forward, so filling all bins takes one pass over the knots.
  int k = 0;
  for (int b = 0; b <= kBins + 1; ++b) {
    const double edge = scale_ > 0 ? low_ + b / scale_ : low_;
    while (k + 1 <= kKnots && knots_[static_cast<size_t>(k) + 1] <= edge) ++k;
    firstKnot_[static_cast<size_t>(b)] = k;
  }
}

double ValueDistribution::Share(double v) const {
  if (knots_.empty()) return 0.0;
  // Values at or below the lowest knot, and NaN, give 0. Values at or above the highest give 1.
  if (!(v > low_)) return 0.0;
  if (v >= knots_.back()) return 1.0;
  // The std::min keeps v just below the top from rounding into a bin past the table.
  const int b = std::min(static_cast<int>((v - low_) * scale_), kBins);
  const auto begin = knots_.begin() + firstKnot_[static_cast<size_t>(b)];
  // The search window runs from the last knot at or below bin b's low edge to two knots past the
  // one at the next edge, capped at the vector's end. This keeps the search to a few knots instead
  // of all 1025.
  const auto end = knots_.begin() + std::min(firstKnot_[static_cast<size_t>(b) + 1] + 2, kKnots + 1);
  // The first knot above v, and the one before it.
  const auto above = std::upper_bound(begin, end, v);
  const int k = static_cast<int>(above - knots_.begin()) - 1;
  const double a = knots_[static_cast<size_t>(k)], c = knots_[static_cast<size_t>(k) + 1];
  // Equal neighbouring knots (repeated values) give f = 0 instead of dividing by zero. For v
  // halfway between knots 10 and 11, the share is 10.5 / 1024.
  const double f = c > a ? std::clamp((v - a) / (c - a), 0.0, 1.0) : 0.0;
  return (k + f) / kKnots;
}

void SampleValues(const EscapeRecord* records, int width, int firstRow, int rows,
                  std::vector<double>& values) {
  for (int r = 0; r < rows; ++r) {
    // The test uses the absolute row, firstRow + r, so bands of any split sample the same pixels
    // as the whole picture. Callers must clear values themselves.
    if (!SampledRow(firstRow + r)) continue;
    const EscapeRecord* row = records + static_cast<size_t>(r) * static_cast<size_t>(width);
    for (int c = 0; c < width; c += 4)
      if (!row[c].Inside()) values.push_back(row[c].Value());
  }
}

// ---- colouring ----------------------------------------------------------------------------

namespace {
// The palette position of an escaped record for one method and transfer, fixed at compile
// time so that the per-pixel loop has no test of them. offset has its whole turns taken off.
template <ColouringMethod M, ColourTransfer T>
[[gnu::always_inline]] inline float PositionOf(const ColourContext& c, const EscapeRecord& r,
                                               double offset) {
  const ColouringSettings& s = c.settings;
  double position;
  if constexpr (M == ColouringMethod::kBands)
    position = std::floor(Transferred(T, r.count) * s.density + offset);
  else if constexpr (M == ColouringMethod::kHistogram)
    position = 256.0 * c.distribution->Share(r.Value()) * s.density + offset;
  else
    position = Transferred(T, r.Value()) * s.density + offset;
  // Wraps into [0, 256): -3 becomes 253, and 300 becomes 44.
  position -= 256.0 * std::floor(position * (1.0 / 256.0));
  // Rounding can land exactly on 256. For example, -1e-20 wraps to 256 - 1e-20, which is 256.0 in
  // double. The clamp keeps int(position) at most 255.
  return std::clamp(static_cast<float>(position), 0.0f, std::nextafter(256.0f, 0.0f));
}

// Whole turns of the palette taken off the offset first.
double TurnedOffset(double offset) {
  // fmod keeps the sign and leaves the position unchanged modulo 256: 1000 becomes 232 and -1000
  // becomes -232.
  return std::fabs(offset) < 256.0 ? offset : std::fmod(offset, 256.0);
}

// The histogram without a distribution colours as smooth does.
ColouringMethod EffectiveMethod(const ColourContext& c) {
  const ColouringMethod m = c.settings.method;
  if (m == ColouringMethod::kHistogram && (!c.distribution || c.distribution->Empty()))
    return ColouringMethod::kSmooth;
  return m;
}

template <ColouringMethod M, ColourTransfer T, bool Modulate>
void ColourRun(const ColourContext& c, const EscapeRecord* records, const int* indices, size_t n,
               uint8_t* rgba) {
  const ColouringSettings& s = c.settings;
  const double offset = TurnedOffset(s.offset);
  const bool shade = s.distance > 0.0;
  const float strength = static_cast<float>(s.distance);
  const double radians = s.lightDegrees * (std::numbers::pi / 180.0);
  // (right, down) on the screen: 90 degrees is from above.
  const float lx = static_cast<float>(std::cos(radians)), ly = static_cast<float>(-std::sin(radians));
  for (size_t i = 0; i < n; ++i) {
    const EscapeRecord& r = records[i];
    uint8_t* out = rgba + 4 * i;
    // Alpha is always opaque.
    out[3] = 255;
    // The inside colour skips shading and lighting.
    if (r.Inside() && s.hasInside) [[unlikely]] {
      out[0] = s.inside[0], out[1] = s.inside[1], out[2] = s.inside[2];
      continue;
    }
    float red, green, blue;
    if (M == ColouringMethod::kIndex || r.Inside()) {
      // The inside keeps the plain colouring's entry.
      const uint8_t* e = c.palette[indices[i] & 255];
      red = e[0], green = e[1], blue = e[2];
    } else {
      const float position = PositionOf<M, T>(c, r, offset);
      int k = static_cast<int>(position);
      const float f = position - static_cast<float>(k);
      k &= 255;
      const uint8_t* a = c.palette[k];
      // Entry 255 blends into entry 0. Position 10.25 gives 0.75 of entry 10 plus 0.25 of entry
      // 11.
      const uint8_t* b = c.palette[(k + 1) & 255];
      red = a[0] + (b[0] - a[0]) * f;
      green = a[1] + (b[1] - a[1]) * f;
      blue = a[2] + (b[2] - a[2]) * f;
    }
    if (Modulate && !r.Inside()) {
      float m = 1.0f;
      // When d equals the strength, the colour is halved. Records with no distance (0) stay
      // unshaded.
      if (shade && r.distance > 0.0f) m = r.distance / (r.distance + strength);
      if (s.light && (r.slopeX != 0.0f || r.slopeY != 0.0f))
        m *= std::max(0.0f, (r.slopeX * lx + r.slopeY * ly + 1.5f) / 2.5f);
      red *= m, green *= m, blue *= m;
    }
    // Adding 0.5 before the truncating cast rounds to nearest.
    out[0] = static_cast<uint8_t>(std::clamp(red + 0.5f, 0.0f, 255.0f));
    out[1] = static_cast<uint8_t>(std::clamp(green + 0.5f, 0.0f, 255.0f));
    out[2] = static_cast<uint8_t>(std::clamp(blue + 0.5f, 0.0f, 255.0f));
  }
}

template <ColouringMethod M, ColourTransfer T>
void ColourRunModulated(const ColourContext& c, const EscapeRecord* records, const int* indices,
                        size_t n, uint8_t* rgba) {
  // Shading and lighting are compiled out entirely when neither is on.
  if (c.settings.NeedsDistance())
    ColourRun<M, T, true>(c, records, indices, n, rgba);
  else
    ColourRun<M, T, false>(c, records, indices, n, rgba);
}

template <ColouringMethod M>
void ColourRunOf(const ColourContext& c, const EscapeRecord* records, const int* indices,
                 size_t n, uint8_t* rgba) {
  // Turns the runtime transfer into a template argument for the per-pixel loop.
  switch (c.settings.transfer) {
    case ColourTransfer::kSqrt:
      return ColourRunModulated<M, ColourTransfer::kSqrt>(c, records, indices, n, rgba);
    case ColourTransfer::kLog:
      return ColourRunModulated<M, ColourTransfer::kLog>(c, records, indices, n, rgba);
    default:
      return ColourRunModulated<M, ColourTransfer::kLinear>(c, records, indices, n, rgba);
  }
}
}  // namespace

float PalettePosition(const ColourContext& c, const EscapeRecord& r) {
  // The -1 test reads the chosen method, but the position itself comes from EffectiveMethod, so a
  // histogram with no distribution positions like smooth.
  if (c.settings.method == ColouringMethod::kIndex || r.Inside()) return -1.0f;
  const double offset = TurnedOffset(c.settings.offset);
  const ColourTransfer t = c.settings.transfer;
  switch (EffectiveMethod(c)) {
    case ColouringMethod::kBands:
      if (t == ColourTransfer::kSqrt) return PositionOf<ColouringMethod::kBands, ColourTransfer::kSqrt>(c, r, offset);
      if (t == ColourTransfer::kLog) return PositionOf<ColouringMethod::kBands, ColourTransfer::kLog>(c, r, offset);
      return PositionOf<ColouringMethod::kBands, ColourTransfer::kLinear>(c, r, offset);
    case ColouringMethod::kHistogram:
      // The histogram's position does not depend on the transfer, so one instance serves all
      // three.
      return PositionOf<ColouringMethod::kHistogram, ColourTransfer::kLinear>(c, r, offset);
    default:
      if (t == ColourTransfer::kSqrt) return PositionOf<ColouringMethod::kSmooth, ColourTransfer::kSqrt>(c, r, offset);
      if (t == ColourTransfer::kLog) return PositionOf<ColouringMethod::kSmooth, ColourTransfer::kLog>(c, r, offset);
      return PositionOf<ColouringMethod::kSmooth, ColourTransfer::kLinear>(c, r, offset);
  }
}

void ColourPixels(const ColourContext& c, const EscapeRecord* records, const int* indices,
                  size_t n, uint8_t* rgba) {
  // Index and histogram never use the transfer, so only the linear instance of each is built.
  switch (EffectiveMethod(c)) {
    case ColouringMethod::kIndex:
      return ColourRunModulated<ColouringMethod::kIndex, ColourTransfer::kLinear>(c, records, indices, n, rgba);
    case ColouringMethod::kBands:
      return ColourRunOf<ColouringMethod::kBands>(c, records, indices, n, rgba);
    case ColouringMethod::kHistogram:
      return ColourRunModulated<ColouringMethod::kHistogram, ColourTransfer::kLinear>(c, records, indices, n, rgba);
    default:
      return ColourRunOf<ColouringMethod::kSmooth>(c, records, indices, n, rgba);
  }
}
