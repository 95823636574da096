// What a picture keeps of every pixel besides its colour index when a colouring other than
// the plain index asks for it (engine/colouring_methods.h): the escape count, a continuous
// escape value, and a distance estimate with the direction of the slope.
// Colouring from these never computes the fractal again.
//
// The continuous value. A point that escapes at step i (its index is i) with the test value
// v = |z|^2 of the escaped point and p = |z|^2 of the point before gets
//     value = i + 1 - ln(ln v / ln B) / ln d,   d = ln v / ln p
// (B the bailout, d the growth the orbit itself shows in its last step). It lies in (i, i + 1],
// and at the edge between two bands both sides meet at i + 1: a pixel that barely escaped at
// step i has v = B (value i + 1), its neighbour that barely did not has p = B one step later
// (value i + 2 - 1). Taking d from the orbit rather than from a table of degrees makes this
// hold for any formula whose test is |z|^2 growing past the bailout, powers and folds alike.
//
// Formulas without a meaningful continuous value (the integer count serves there):
//   | kind                                             | formulas                          |
//   |--------------------------------------------------|-----------------------------------|
//   | escape when the test value falls below B (D, E)  | 9, 12, 20, 22 and the other rows  |
//   |                                                  | built on tests D or E             |
//   | test value not |z|^2 (x^2 - y^2, x^2 / y^2, ...) | 3, 4, 102, 104, 106 and the other |
//   |                                                  | rows built on DiffSq or RatioSq   |
//   | own loops that colour by other sums (orbit sum)  | 21 and every row with its own     |
//   |                                                  | loop instead of the common frame  |
//   | any formula when the bailout is 1 or less        | (ln B is not positive)            |
//   | views below double's precision (deep path)       | the formulas whose deep loops     |
//   |                                                  | give no test values (the table of |
//   |                                                  | deep/formulas.cpp)                |
// The exact rule is in code: only the common frame's loop with an outward test on |z|^2
// (tests A, B, C with SumSq), formula 1's own loop, and the deep loops of formula 1 and of
// the quadratic family's rows tested on X^2 + Y^2 report v and p.
//
// The distance estimate (formula 1 with any modifiers; the other rows of the common frame
// through their steps over dual numbers, engine/formula_duals.cpp, which lists the formulas
// without one): the derivative of z with respect to the pixel's column and row is carried
// through the orbit as two vectors u and w (the Jacobian of the step applied to them, plus
// the pixel's own step in the plane), so it stays in range at any depth. Distance in pixels = 2 |z| ln|z| / |grad|, |grad| the root mean
// square of |u| and |w|. The slope's direction is the gradient of ln|z| over the pixel grid,
// (z . u, z . w) normalised, in screen directions (right, down). Below double's precision
// the deep loops of formula 1, of the stepwise family (but 104 and 131), of formula 7 and of
// the quadratic family (but 4, 114 and 120) carry the same u and w beside each pixel's
// offset (deep/derivative.h) and hand out the escaped point with them, from which the record
// is made the same way.
#pragma once

#include <atomic>
#include <cstdint>

class Fractal;

struct EscapeRecord {
  static constexpr int32_t kInside = -1;
  int32_t count = kInside;  // escape step, kInside for a point that never escaped
  // The continuous escape value less the count, in [0, 1] (0 where there is none): kept
  // apart so that counts in the millions keep their fraction in single precision.
  float fraction = 0.0f;
  float distance = 0.0f;    // distance to the set in pixels, 0 where none was estimated
  float slopeX = 0.0f, slopeY = 0.0f;  // unit slope direction (right, down); 0, 0 none
  bool Inside() const { return count < 0; }
  double Value() const { return count + static_cast<double>(fraction); }
};

// What the formulas' loops report when a probe is set on the thread (null otherwise, so the
// plain colouring never pays more than one test per point).
struct EscapeProbe {
  bool reported = false;
  double last = 0.0;      // the test value that escaped (|z|^2)
  double previous = 0.0;  // the one before
};
extern thread_local EscapeProbe* escapeProbe;

inline void ReportEscape(double last, double previous) {
  if (EscapeProbe* p = escapeProbe) {
    p->reported = true;
    p->last = last;
    p->previous = previous;
  }
}

// The continuous value of a point that escaped at step i with test values last and previous,
// for bailout b; i itself where the values allow none.
double ContinuousEscapeValue(int i, double last, double previous, double bailout);

// While alive, the engine's formulas return escape counts instead of colour indices: i for a
// point that escaped at step i, `iterations` for one that never did. Set on the thread that
// starts a computation, before its workers run, and dropped after they ended.
class CountingColours {
 public:
  explicit CountingColours(Fractal& f);
  ~CountingColours();
  CountingColours(const CountingColours&) = delete;
  CountingColours& operator=(const CountingColours&) = delete;

 private:
  Fractal& f_;
  int count_;
  double scale_;
};

// Keeps in r the distance estimate and slope of a point that escaped at (X, Y) with the
// derivatives u (by the column) and w (by the row).
void KeepDistance(EscapeRecord& r, double X, double Y, double ux, double uy, double wx,
                  double wy);

// The colour index the plain colouring gives a record (the formula's own index for every
// formula that colours by its escape step).
int IndexOfRecord(const Fractal& f, const EscapeRecord& r);

// One row of records, exactly the pixels EvaluatePictureRow computes (a x a supersampled
// pixels for a > 0: the sample with the median value; a = 0: one sample of the current grid's
// cell, or of the picture's pixel in Render Mode). Call only under CountingColours. What
// is wanted beyond the count: the continuous value, the distance and slope (kRecordCount
// alone takes the formulas' fastest loops). False once the abort flag is set.
enum RecordWants { kRecordCount = 0, kRecordValue = 1, kRecordDistance = 2 };
bool EvaluateRecordRow(const Fractal& f, int a, int row, int first, int stride, int count,
                       EscapeRecord* out, int wants, const std::atomic<int>& abortFlag);

// Records of n points given by their offsets (dx[k], dy[k]) in plane units from the view's
// centre, with their continuous values (no distance). With deep parameters (DeepParamsOf(f),
// whose view may be resized about the same centre to the points' reach, so that they skip
// as a picture of that size does): the deep path's points against the reference orbit of
// the centre (kept in f.referenceCache and shared by every caller). Without, or where the deep
// path has no orbit: the formula's double loop at the centre in doubles plus the offset, as a
// picture above double's precision computes it. Call under CountingColours, from any number
// of threads at once.
struct DeepParams;
void EvaluateRecordOffsets(const Fractal& f, const DeepParams* deep, const double* dx,
                           const double* dy, int n, EscapeRecord* out);
