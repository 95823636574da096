// The formula library: one short function per formula and the table number -> function.
//
// Conventions of every row, so that a picture is the same on every machine:
//   - x² is the product x*x taken as one operand; otherwise a row is evaluated left to right
//     exactly as its formula is written (M2·x·y is (M2*x)*y, a + b − c is (a + b) − c).
//   - "a ±R M" is Jitter(a, R, M) = R·(2·M) + a − M, in that order.
//   - Random draws happen in the order R1, R2, … of the row, each into its own variable
//     before it is used, so argument evaluation order can never reorder them.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "numbers/complex.h"
#include "numbers/deterministic_math.h"
#include "numbers/formula_random.h"
#include "engine/escape_records.h"
#include "engine/formula_rows.h"
#include "engine/fractal.h"
#include "engine/overlay_step.h"
#include "engine/row_lanes.h"
#include "engine/wave_bounds.h"

namespace {

// ---- The common frame -------------------------------------------------------------------

inline int EscapeIndex(const Fractal& f, int i) { return static_cast<int>(i * f.colourScale); }

// True every kStopCheckSteps steps when the computation was asked to stop: the point is
// given up (its value is never shown).
inline bool GiveUp(const Fractal& f, long long i) {
  return (i & (kStopCheckSteps - 1)) == kStopCheckSteps - 1 && f.StopRequested();
}

inline bool Injecting(const Fractal& f, int i) {
  return f.overlayPixels != nullptr && i >= f.overlayInjection;
}

inline void Inject(const Fractal& f, int i, Complex& z) {
  if (Injecting(f, i)) InjectOverlay(f, z.re, z.im);
}

// Box fold of one component at ±limit onto ±value.
inline double BoxFold(double t, double limit, double value) {
  if (t > limit) return value - t;
  if (t < -limit) return -value - t;
  return t;
}

// Iterates step from z0 and applies the test K to value(Z, i) after each step. step and
// value are lambdas so that every row compiles into its own tight loop.
template <Test K, class Step, class Value>
inline int Iterate(const Fractal& f, Complex z, Step&& step, Value&& value) {
  const double b = f.bailout;
  const int n = f.iterations;
  // The image's fields are read once per point, not in every injection.
  const bool injecting = overlay_detail::Active(f);
  const int first = f.overlayInjection, method = f.record.imageCalcMethod;
  const overlay_detail::Sampler overlay(f);
  for (int i = 0; i < n; ++i) {
    if (GiveUp(f, i)) return f.colourCount - 1;
    if (injecting && i >= first) overlay.Inject(method, z.re, z.im);
    const Complex next = step(z, i);
    const double v = value(next, i);
    if (Escapes<K>(v, b)) {
      // The continuous value needs |z|^2 growing past the bailout (engine/escape_records.h).
      if constexpr ((K == Test::A || K == Test::B || K == Test::C) &&
                    std::is_same_v<std::remove_cvref_t<Value>, std::remove_cvref_t<decltype(SumSq)>>)
        ReportEscape(v, SumSq(z, i));
      return EscapeIndex(f, i);
    }
    z = next;
  }
  return f.colourCount - 1;
}

// A row of engine/formula_rows.h, whose step is shared with the lane loops.
template <class Row>
int RunRow(const Fractal& f, double cx, double cy) {
  const Complex c{cx, cy};
  const Complex p = Row::StepPoint(f, c);
  const auto step = Row::Step(f);
  if constexpr (Row::kRandom) {
    FormulaRandom rng(f.randomSeed);
    auto draw = [&](int) { return rng.Next(); };
    return Iterate<Row::kTest>(f, Row::Start(f, c),
                               [&](Complex z, int i) -> Complex { return step(z, p, i, draw); },
                               Row::Value(f));
  } else if constexpr (Row::kState) {
    Complex state = Row::State(f, c);
    auto stateStep = [&](Complex z, int i) -> Complex { return step(z, p, i, state); };
    if constexpr (Row::kValueOfState)
      return Iterate<Row::kTest>(f, Row::Start(f, c), stateStep,
                                 [&](Complex, int) { return state.re; });
    else
      return Iterate<Row::kTest>(f, Row::Start(f, c), stateStep, Row::Value(f));
  } else {
    return Iterate<Row::kTest>(f, Row::Start(f, c),
                               [&](Complex z, int i) -> Complex { return step(z, p, i); },
                               Row::Value(f));
  }
}

// ---- Steps shared by several rows ---------------------------------------------------------



// ---- 1 … 25 --------------------------------------------------------------------------------

// The Mandelbrot benchmark and the reference of the vectorised batch path, which must match
// it bit for bit. With xx = x*x and yy = y*y carried from the previous test, each step is
//   X  = ((M1*xx) + cx) - (M1*yy)
//   Y  = ((M2*x) * y) + cy
//   xx = X*X, yy = Y*Y, escape when !(xx + yy < bailout)
// starting from (x, y) = (M3, M4); xx and yy are recomputed after an injection.
// One orbit of formula 1, shared by the per-point loop and the interleaved loop of overlay
// pictures. Method is the overlay calc method (overlay_detail::kNone: no injection), fixed
// at compile time so that the injected step has no test of the method.
struct Formula1Orbit {
  double x = 0, y = 0, xx = 0, yy = 0;
  Formula1Orbit() = default;
  Formula1Orbit(double x0, double y0) : x(x0), y(y0), xx(x0 * x0), yy(y0 * y0) {}

  // Iteration i; true when the point escapes.
  template <int Method>
  [[gnu::always_inline]] bool Step(double M1, double M2, double b, double cx, double cy, int i,
                                   int first, const overlay_detail::Sampler& overlay) {
    if (Method != overlay_detail::kNone && i >= first) {
      overlay.Inject<Method>(x, y);
      xx = x * x;
      yy = y * y;
    }
    const double X = M1 * xx + cx - M1 * yy;
    const double Y = M2 * x * y + cy;
    xx = X * X;
    yy = Y * Y;
    if (!(xx + yy < b)) return true;
    x = X;
    y = Y;
    return false;
  }
};

template <int Method>
int Formula1Loop(const Fractal& f, double cx, double cy) {
  const double M1 = f.modifier1, M2 = f.modifier2, b = f.bailout;
  const int n = f.iterations;
  const int first = f.overlayInjection;
  const overlay_detail::Sampler overlay(f);
  Formula1Orbit orbit(f.modifier3, f.modifier4);
  for (int i = 0; i < n; ++i) {
    if (GiveUp(f, i)) return f.colourCount - 1;
    const double previous = orbit.xx + orbit.yy;
    if (orbit.Step<Method>(M1, M2, b, cx, cy, i, first, overlay)) {
      ReportEscape(orbit.xx + orbit.yy, previous);
      return EscapeIndex(f, i);
    }
  }
  return f.colourCount - 1;
}

int Formula1(const Fractal& f, double cx, double cy) {
  return WithOverlayMethod(
      f, [&](auto method) { return Formula1Loop<decltype(method)::value>(f, cx, cy); });
}

// Formula 1 with an image injected for n points: a step of the injection waits on the
// one before it (a product, a conversion, a remainder, two table reads), so a single orbit
// leaves the processor idle. Several orbits advance side by side instead, each exactly as
// Formula1Loop computes it; a lane whose point ends takes the next point.
template <int Method>
void Formula1Lanes(const Fractal& f, const double* xs, const double* ys, int n, int* out) {
  constexpr int kLanes = 8;
  const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
  const double b = f.bailout;
  const int iterations = f.iterations;
  const int first = f.overlayInjection;
  const int never = f.colourCount - 1;
  const overlay_detail::Sampler overlay(f);
  if (iterations <= 0) {
    for (int k = 0; k < n; ++k) out[k] = never;
    return;
  }
  Formula1Orbit orbit[kLanes];
  double cx[kLanes], cy[kLanes];
  int step[kLanes], point[kLanes];
  int next = 0;
  auto start = [&](int l) {
    if (next < n) {
      orbit[l] = Formula1Orbit(M3, M4);
      cx[l] = xs[next];
      cy[l] = ys[next];
      step[l] = 0;
      point[l] = next++;
    } else {
      point[l] = -1;
    }
  };
  for (int l = 0; l < kLanes; ++l) start(l);
  for (long long pass = 0, running = 1; running; ++pass) {
    if (GiveUp(f, pass)) return;
    running = 0;
#pragma GCC unroll 8
    for (int l = 0; l < kLanes; ++l) {
      if (point[l] < 0) continue;
      running = 1;
      const int i = step[l];
      if (orbit[l].Step<Method>(M1, M2, b, cx[l], cy[l], i, first, overlay)) {
        out[point[l]] = EscapeIndex(f, i);
        start(l);
      } else if (i + 1 == iterations) {
        out[point[l]] = never;
        start(l);
      } else {
        step[l] = i + 1;
      }
    }
  }
}

int Formula2(const Fractal& f, double x, double y) { return RunRow<Row2>(f, x, y); }
int Formula3(const Fractal& f, double x, double y) { return RunRow<Row3>(f, x, y); }
int Formula4(const Fractal& f, double x, double y) { return RunRow<Row4>(f, x, y); }

int Formula5(const Fractal& f, double x, double y) { return RunRow<Row5>(f, x, y); }

int Formula6(const Fractal& f, double x, double y) { return RunRow<Row6>(f, x, y); }

int Formula7(const Fractal& f, double x, double y) { return RunRow<Row7>(f, x, y); }

int Formula8(const Fractal& f, double x, double y) { return RunRow<Row8>(f, x, y); }

int Formula9(const Fractal& f, double x, double y) { return RunRow<Row9>(f, x, y); }

int Formula10(const Fractal& f, double x, double y) { return RunRow<Row10>(f, x, y); }

int Formula11(const Fractal& f, double x, double y) { return RunRow<Row11>(f, x, y); }

int Formula12(const Fractal& f, double x, double y) { return RunRow<Row12>(f, x, y); }
int Formula13(const Fractal& f, double x, double y) { return RunRow<Row13>(f, x, y); }

int Formula14(const Fractal& f, double x, double y) { return RunRow<Row14>(f, x, y); }

int Formula15(const Fractal& f, double x, double y) { return RunRow<Row15>(f, x, y); }

int Formula16(const Fractal& f, double x, double y) { return RunRow<Row16>(f, x, y); }

int Formula17(const Fractal& f, double x, double y) { return RunRow<Row17>(f, x, y); }

int Formula18(const Fractal& f, double x, double y) { return RunRow<Row18>(f, x, y); }

int Formula19(const Fractal& f, double x, double y) { return RunRow<Row19>(f, x, y); }

int Formula20(const Fractal& f, double x, double y) { return RunRow<Row20>(f, x, y); }

// Colours by an orbit sum instead of the escape iteration. A negative M3 (or a sum that is
// not a number) would give an index outside the palette, so the remainder is taken
// non-negative and the conversion never overflows.
int Formula21(const Fractal& f, double cx, double cy) {
  const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
  const double b = f.bailout;
  const int n = f.iterations;
  Complex z{cx, cy};
  double sum = 0.0, previous = 0.0;
  for (int i = 0; i < n; ++i) {
    if (GiveUp(f, i)) return f.colourCount - 1;
    Inject(f, i, z);
    double a = std::fabs(z.re), c = std::fabs(z.im);
    if (a > 1.0) a = M4 - a;
    if (c > 1.0) c = M4 - c;
    const double h = a * a + c * c;
    const double X = a / h + M1;
    const double Y = c / h + M2;
    sum = sum + dmath::exp(-1.0 / std::fabs(previous - h));
    previous = h;
    if (X * X + Y * Y < b) {
      const int count = f.colourCount;
      if (count <= 0) return 0;
      const int r = TruncToInt(sum * M3) % count;
      return r < 0 ? r + count : r;
    }
    z = {X, Y};
  }
  return f.colourCount - 1;
}

int Formula22(const Fractal& f, double x, double y) { return RunRow<Row22>(f, x, y); }

int Formula23(const Fractal& f, double x, double y) { return RunRow<Row23>(f, x, y); }

int Formula24(const Fractal& f, double x, double y) { return RunRow<Row24>(f, x, y); }

int Formula25(const Fractal& f, double x, double y) { return RunRow<Row25>(f, x, y); }

// ---- 100 … 138 -----------------------------------------------------------------------------

int Formula100(const Fractal& f, double x, double y) { return RunRow<Row100>(f, x, y); }

int Formula101(const Fractal& f, double x, double y) { return RunRow<Row101>(f, x, y); }

int Formula102(const Fractal& f, double x, double y) { return RunRow<Row102>(f, x, y); }

int Formula103(const Fractal& f, double x, double y) { return RunRow<Row103>(f, x, y); }

int Formula104(const Fractal& f, double x, double y) { return RunRow<Row104>(f, x, y); }

int Formula105(const Fractal& f, double x, double y) { return RunRow<Row105>(f, x, y); }

int Formula106(const Fractal& f, double x, double y) { return RunRow<Row106>(f, x, y); }

int Formula107(const Fractal& f, double x, double y) { return RunRow<Row107>(f, x, y); }

int Formula108(const Fractal& f, double x, double y) { return RunRow<Row108>(f, x, y); }

int Formula109(const Fractal& f, double x, double y) { return RunRow<Row109>(f, x, y); }

int Formula110(const Fractal& f, double x, double y) { return RunRow<Row110>(f, x, y); }

int Formula111(const Fractal& f, double x, double y) { return RunRow<Row111>(f, x, y); }

int Formula112(const Fractal& f, double x, double y) { return RunRow<Row112>(f, x, y); }

int Formula113(const Fractal& f, double x, double y) { return RunRow<Row113>(f, x, y); }

int Formula114(const Fractal& f, double x, double y) { return RunRow<Row114>(f, x, y); }

int Formula115(const Fractal& f, double x, double y) { return RunRow<Row115>(f, x, y); }

int Formula116(const Fractal& f, double x, double y) { return RunRow<Row116>(f, x, y); }

int Formula117(const Fractal& f, double x, double y) { return RunRow<Row117>(f, x, y); }

// Newton's method for z³ = 1, coloured by how many steps it takes to reach a root.
int Formula118(const Fractal& f, double cx, double cy) {
  const double M1 = f.modifier1, M2 = f.modifier2;
  const double s = dmath::sin(2.0943951023933334);
  const Complex roots[3] = {{1.0, 0.0}, {-0.5, s}, {-0.5, -s}};
  const int last = f.iterations - 1;
  Complex z{cx, cy};
  int i = 0;
  for (; i < last; ++i) {
    if (GiveUp(f, i)) return f.colourCount - 1;
    bool reached = false;
    for (const Complex& root : roots) {
      const double d = abs(z - root);
      if (d < M2 || std::isnan(d)) {
        reached = true;
        break;
      }
    }
    if (reached) break;
    Inject(f, i, z);
    const Complex z2 = z * z;
    const Complex z3 = z2 * z;
    z = z - (z3 - 1.0) / (z2 * M1);
  }
  return EscapeIndex(f, i);
}

int Formula119(const Fractal& f, double x, double y) { return RunRow<Row119>(f, x, y); }

// The randomness is all in the test value: four draws per iteration after the step.
int Formula120(const Fractal& f, double cx, double cy) {
  const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
  FormulaRandom rng(f.randomSeed);
  return Iterate<Test::A>(f, {0.0, 0.0}, [=](Complex z, int) -> Complex {
    const double x = z.re, y = z.im;
    return {M3 * (x * x - y * y) + cx, M4 * x * y + cy};
  }, [&](Complex z, int) {
    const double X = z.re, Y = z.im;
    const double r1 = rng.Next(), r2 = rng.Next(), r3 = rng.Next(), r4 = rng.Next();
    const double a = r1 * (2.0 * M1) * X - M1;
    const double b = r2 * (2.0 * M2) * Y - M2;
    const double d = r3 * (2.0 * M1) * Y - M1;
    const double e = r4 * (2.0 * M2) * X - M2;
    return a / b + d / e;
  });
}

int Formula121(const Fractal& f, double x, double y) { return RunRow<Row121>(f, x, y); }

int Formula122(const Fractal& f, double x, double y) { return RunRow<Row122>(f, x, y); }

int Formula123(const Fractal& f, double x, double y) { return RunRow<Row123>(f, x, y); }

int Formula124(const Fractal& f, double x, double y) { return RunRow<Row124>(f, x, y); }

int Formula125(const Fractal& f, double x, double y) { return RunRow<Row125>(f, x, y); }

int Formula126(const Fractal& f, double x, double y) { return RunRow<Row126>(f, x, y); }

int Formula127(const Fractal& f, double x, double y) { return RunRow<Row127>(f, x, y); }

int Formula128(const Fractal& f, double x, double y) { return RunRow<Row128>(f, x, y); }

int Formula129(const Fractal& f, double x, double y) { return RunRow<Row129>(f, x, y); }

int Formula130(const Fractal& f, double x, double y) { return RunRow<Row130>(f, x, y); }

// The fractal's custom text switches the constant shift on and off, one character per
// iteration, cycling through the text.
int Formula131(const Fractal& f, double cx, double cy) {
  const double M1 = f.modifier1, M2 = f.modifier2, b = f.bailout;
  const std::string& text = f.record.customString1;
  const size_t length = text.size();
  const int n = f.iterations;
  Complex z{cx, cy};
  size_t j = 0;
  for (int i = 0; i < n; ++i) {
    if (GiveUp(f, i)) return f.colourCount - 1;
    if (j >= length) j = 0;
    Inject(f, i, z);
    double X = z.re * z.re - z.im * z.im + cx;
    double Y = 2.0 * z.re * z.im + cy;
    // An empty text reads its terminating 0, which is even.
    const unsigned char k = j < length ? static_cast<unsigned char>(text[j]) : 0;
    if (k % 2 == 0) {
      X = X + M1;
      Y = Y + M2;
    }
    if (!(X * X + Y * Y < b)) return EscapeIndex(f, i);
    ++j;
    z = {X, Y};
  }
  return f.colourCount - 1;
}


int Formula132(const Fractal& f, double x, double y) { return RunRow<Row132>(f, x, y); }
int Formula133(const Fractal& f, double x, double y) { return RunRow<Row133>(f, x, y); }

int Formula134(const Fractal& f, double x, double y) { return RunRow<Row134>(f, x, y); }

int Formula135(const Fractal& f, double x, double y) { return RunRow<Row135>(f, x, y); }

// The smallest square of a value known to lie in [lo, hi] (neither NaN): lo above 0, -hi
// above 0, or else 0 is the smallest magnitude. Without branches, which would guess badly.
inline double SmallestSquare(double lo, double hi) {
  const double m = std::max(0.0, std::max(lo, -hi));
  return m * m;
}

// cos(0 - cos(M3 * 0)) = cos(-1) for every finite M3: the first step's inner cosine. Taken
// from the library at run time (never folded by the compiler), as every other step gets it.
double CosOfMinusOne() {
  static const double value = [] {
    volatile double minusOne = -1.0;
    return dmath::cos(minusOne);
  }();
  return value;
}

int Formula136(const Fractal& f, double cx, double cy) {
  const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
  const double b = f.bailout;
  // Four calls of sine and cosine make a step expensive, and most points leave within a few
  // steps. A step moves x to within |M1| of x + cx and y to within |M2| of y + cy (the sine
  // and cosine lie in [-1, 1], and rounding is monotonic, so the same sums of bounds hold in
  // doubles): from a known point, boxes bound where the orbit can be a few steps on. The
  // colour index is coarser than the step, so once every point of the box of a step lies
  // beyond the bailout, the orbit escapes by then, and when all those steps give one index,
  // that index is the answer without the calls. The same once X is known, with Y's band.
  // The bounds are exact only while nothing can overflow or become NaN: with an image, with
  // huge modifiers, a huge bailout or a huge point, every step is taken in full.
  const bool shortcut = !overlay_detail::Active(f) && WaveBoundsInRange(f, cx, cy);
  if (!shortcut) {
    return Iterate<Test::B>(f, {0.0, 0.0}, [=](Complex z, int) -> Complex {
      const double x = z.re, y = z.im;
      const double X = x - M1 * dmath::cos(y - dmath::cos(M3 * y)) + cx;
      const double Y = y - M2 * dmath::sin(X - dmath::sin(M4 * X)) + cy;
      return {X, Y};
    }, SumSq);
  }
  // Within these bounds every value stays finite: a point that has not escaped has
  // |x|, |y| below 1e50, and a few steps of boxes stay far below the double range.
  const double r1 = std::fabs(M1), r2 = std::fabs(M2);
  const int n = f.iterations;
  constexpr int kLookAhead = 8;
  // The last step from i on whose escape gives i's index, short of a step that looks at a
  // stop request (whose answer may differ), at most kLookAhead on; the steps found hold for
  // every step up to the last, so they are looked for once in kLookAhead steps.
  int runLast = -1;
  auto lastOfIndex = [&](int i) {
    if (i > runLast) {
      const int index = EscapeIndex(f, i);
      runLast = i;
      while (runLast + 1 < n && runLast - i < kLookAhead &&
             EscapeIndex(f, runLast + 1) == index &&
             ((runLast + 1) & (kStopCheckSteps - 1)) != kStopCheckSteps - 1)
        ++runLast;
    }
    return runLast;
  };
  // True when the orbit, within [xl, xh] x [yl, yh] at step `from`, surely escapes at one of
  // the steps from .. last.
  auto escapesBy = [&](double xl, double xh, double yl, double yh, int from, int last) {
    for (int j = from;; ++j) {
      if (SmallestSquare(xl, xh) + SmallestSquare(yl, yh) >= b) return true;
      if (j == last) return false;
      xl = (xl - r1) + cx;
      xh = (xh + r1) + cx;
      yl = (yl - r2) + cy;
      yh = (yh + r2) + cy;
    }
  };
  double x = 0.0, y = 0.0;
  for (int i = 0; i < n; ++i) {
    if (GiveUp(f, i)) return f.colourCount - 1;
    const int last = lastOfIndex(i);
    const double yl = (y - r2) + cy, yh = (y + r2) + cy;
    double X;
    if (i == 0) {
      X = x - M1 * CosOfMinusOne() + cx;
    } else {
      if (escapesBy((x - r1) + cx, (x + r1) + cx, yl, yh, i, last)) return EscapeIndex(f, i);
      X = x - M1 * dmath::cos(y - dmath::cos(M3 * y)) + cx;
    }
    if (escapesBy(X, X, yl, yh, i, last)) return EscapeIndex(f, i);
    const double Y = y - M2 * dmath::sin(X - dmath::sin(M4 * X)) + cy;
    if (X * X + Y * Y >= b) return EscapeIndex(f, i);
    x = X;
    y = Y;
  }
  return f.colourCount - 1;
}

int Formula137(const Fractal& f, double x, double y) { return RunRow<Row137>(f, x, y); }

// Hybrid: a Mandelbrot step while the point is small, an inversion step once it has grown
// past M4. The test comes before the step, on the norm left by the previous one.
int Formula138(const Fractal& f, double cx, double cy) {
  const double M3 = f.modifier3, M4 = f.modifier4, b = f.bailout;
  const int n = f.iterations;
  Complex z{f.modifier1, f.modifier2};
  double h = 0.0;
  for (int i = 0; i < n; ++i) {
    if (GiveUp(f, i)) return f.colourCount - 1;
    Inject(f, i, z);
    if (!(h < b)) return EscapeIndex(f, i);
    const double x = z.re, y = z.im;
    if (h < M4) {
      z = {x * x + cx - y * y, 2.0 * x * y + cy};
    } else {
      z = {std::fabs(x) / h - M3, std::fabs(y) / h - M3};
    }
    h = z.re * z.re + z.im * z.im;
  }
  return f.colourCount - 1;
}

// ---- 200 … 205, 300 -------------------------------------------------------------------------

int Formula200(const Fractal& f, double x, double y) { return RunRow<Row200>(f, x, y); }

int Formula201(const Fractal& f, double x, double y) { return RunRow<Row201>(f, x, y); }

int Formula202(const Fractal& f, double x, double y) { return RunRow<Row202>(f, x, y); }

int Formula203(const Fractal& f, double x, double y) { return RunRow<Row203>(f, x, y); }

int Formula204(const Fractal& f, double x, double y) { return RunRow<Row204>(f, x, y); }

int Formula205(const Fractal& f, double x, double y) { return RunRow<Row205>(f, x, y); }

int Formula300(const Fractal& f, double x, double y) { return RunRow<Row300>(f, x, y); }

// ---- 400 … 404 -------------------------------------------------------------------------------

// A Julia orbit w drives a Mandelbrot-like orbit z by division (400: z over w, 401: w over z).
template <bool kZOverW>
int CoupledPoints(const Fractal& f, double cx, double cy) {
  const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
  const double b = f.bailout;
  const int n = f.iterations;
  Complex w{cx, cy};
  Complex z{0.0, 0.0};
  for (int i = 0; i < n; ++i) {
    if (GiveUp(f, i)) return f.colourCount - 1;
    if (Injecting(f, i)) {
      if (kZOverW) {
        InjectOverlay(f, z.re, z.im);
        InjectOverlay(f, w.re, w.im);
      } else {
        InjectOverlay(f, w.re, w.im);
        InjectOverlay(f, z.re, z.im);
      }
    }
    const Complex W{w.re * w.re - w.im * w.im - 0.7 + M3, w.im * w.re * M4 + 0.27015 + M3};
    const double x = z.re, y = z.im;
    const double mx = cx + M1 * (x * x) - M1 * (y * y);
    const double my = cy + M2 * x * y;
    const double X = kZOverW ? mx / W.re : W.re / mx;
    const double Y = kZOverW ? my / W.im : W.im / my;
    if (!(X * X + Y * Y < b)) return EscapeIndex(f, i);
    w = W;
    z = {X, Y};
  }
  return f.colourCount - 1;
}

int Formula400(const Fractal& f, double x, double y) { return CoupledPoints<true>(f, x, y); }
int Formula401(const Fractal& f, double x, double y) { return CoupledPoints<false>(f, x, y); }

// A slice through a three-dimensional power-M1 bulb, ray-marched along the axis
// perpendicular to the screen. Single precision throughout, as the bulb's pictures were made.
int Formula402(const Fractal& f, double x, double y) {
  const float n = static_cast<float>(f.modifier1);
  const float halfLength = static_cast<float>(f.modifier2);
  const float stepFactor = static_cast<float>(f.modifier3);
  const float innerLimit = 10.0f * static_cast<float>(f.modifier4);
  const float hit = static_cast<float>(f.bailout) / 1000.0f;
  const float cx = static_cast<float>(x), cy = static_cast<float>(y);
  const int iterations = f.iterations;
  float p = -halfLength;
  int s = 0;
  while (s < iterations && p < halfLength) {
    if (f.StopRequested()) return f.colourCount - 1;  // each march step is long
    float vx = cx, vy = cy, vz = p;
    float r = std::sqrt(vx * vx + vy * vy + vz * vz);
    float dr = 1.0f;
    if (innerLimit > 0.0f) {
      for (int j = 0; r < 4.0f && j < innerLimit; ++j) {
        float phi = dmath::atan2(vy, vx) * n;
        float theta = dmath::asin(vz / r) * n;
        const float power = dmath::pow(r, n);
        if (Injecting(f, j)) {
          double a = phi, b = theta;
          InjectOverlay(f, a, b);
          phi = static_cast<float>(a);
          theta = static_cast<float>(b);
        }
        // (cos θ once: the same value either way, at one call's cost.)
        const float cosTheta = dmath::cos(theta);
        vx = power * cosTheta * dmath::cos(phi) + cx;
        vy = power * cosTheta * dmath::sin(phi) + cy;
        vz = power * dmath::sin(theta) + p;
        dr = dmath::pow(r, n - 1.0f) * n * dr + 1.0f;
        r = std::sqrt(vx * vx + vy * vy + vz * vz);
      }
    }
    const float distance = dmath::log(r) * 0.001f * r / dr;
    // The colour index itself is scaled in double, like every other formula's.
    if (distance < hit) return EscapeIndex(f, s);
    s += 2;
    p = p + r * dmath::log(r) * stepFactor / dr;
  }
  return f.colourCount - 1;
}

int Formula403(const Fractal& f, double cx, double cy) {
  const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
  const double b = f.bailout;
  const Complex c{cx, cy};
  const int n = f.iterations;
  Complex z = c;
  for (int i = 0; i < n; ++i) {
    if (GiveUp(f, i)) return f.colourCount - 1;
    z = {BoxFold(z.re, M4, M3), BoxFold(z.im, M4, M3)};
    const double r = std::sqrt(z.re * z.re + z.im * z.im);
    if (r < M2) {
      z = z * (M1 * M1 / (M2 * M2));
    } else if (r < M1) {
      z = z * (M1 * M1 / (r * r));
    }
    Inject(f, i, z);
    z = z * M3 + c;
    if (z.re * z.re + z.im * z.im > b) return EscapeIndex(f, i);
  }
  return f.colourCount - 1;
}

int Formula404(const Fractal& f, double cx, double cy) {
  const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
  const double b = f.bailout;
  const Complex c{cx, cy};
  const int n = f.iterations;
  Complex z = c;
  for (int i = 0; i < n; ++i) {
    if (GiveUp(f, i)) return f.colourCount - 1;
    z = {BoxFold(z.re, M2, M3), BoxFold(z.im, M4, M3)};
    const double r = std::sqrt(z.re * z.re + z.im * z.im);
    z = z * (M1 * M1 / (r * r));
    Inject(f, i, z);
    z = z * M3 + c;
    if (z.re * z.re + z.im * z.im > b) return EscapeIndex(f, i);
  }
  return f.colourCount - 1;
}

// ---- The table -------------------------------------------------------------------------------

struct FormulaRow {
  int number;
  FormulaFn fn;
  bool random;
};

constexpr bool kRandom = true;
constexpr bool kPlain = false;

// Ascending by number; 999 is an old alias of 138 kept for files that name it.
constexpr FormulaRow kFormulas[] = {
    {1, Formula1, kPlain},
    {2, Formula2, kPlain},
    {3, Formula3, kPlain},
    {4, Formula4, kPlain},
    {5, Formula5, kPlain},
    {6, Formula6, kPlain},
    {7, Formula7, kPlain},
    {8, Formula8, kPlain},
    {9, Formula9, kPlain},
    {10, Formula10, kPlain},
    {11, Formula11, kPlain},
    {12, Formula12, kPlain},
    {13, Formula13, kPlain},
    {14, Formula14, kPlain},
    {15, Formula15, kPlain},
    {16, Formula16, kPlain},
    {17, Formula17, kPlain},
    {18, Formula18, kPlain},
    {19, Formula19, kPlain},
    {20, Formula20, kPlain},
    {21, Formula21, kPlain},
    {22, Formula22, kPlain},
    {23, Formula23, kPlain},
    {24, Formula24, kPlain},
    {25, Formula25, kPlain},
    {100, Formula100, kRandom},
    {101, Formula101, kRandom},
    {102, Formula102, kRandom},
    {103, Formula103, kRandom},
    {104, Formula104, kRandom},
    {105, Formula105, kRandom},
    {106, Formula106, kPlain},
    {107, Formula107, kPlain},
    {108, Formula108, kPlain},
    {109, Formula109, kPlain},
    {110, Formula110, kPlain},
    {111, Formula111, kPlain},
    {112, Formula112, kPlain},
    {113, Formula113, kPlain},
    {114, Formula114, kPlain},
    {115, Formula115, kPlain},
    {116, Formula116, kPlain},
    {117, Formula117, kRandom},
    {118, Formula118, kPlain},
    {119, Formula119, kRandom},
    {120, Formula120, kRandom},
    {121, Formula121, kPlain},
    {122, Formula122, kPlain},
    {123, Formula123, kRandom},
    {124, Formula124, kPlain},
    {125, Formula125, kPlain},
    {126, Formula126, kPlain},
    {127, Formula127, kPlain},
    {128, Formula128, kPlain},
    {129, Formula129, kPlain},
    {130, Formula130, kPlain},
    {131, Formula131, kPlain},
    {132, Formula132, kPlain},
    {133, Formula133, kPlain},
    {134, Formula134, kPlain},
    {135, Formula135, kPlain},
    {136, Formula136, kPlain},
    {137, Formula137, kPlain},
    {138, Formula138, kPlain},
    {200, Formula200, kRandom},
    {201, Formula201, kRandom},
    {202, Formula202, kRandom},
    {203, Formula203, kRandom},
    {204, Formula204, kRandom},
    {205, Formula205, kRandom},  // draws only when M4 != 0
    {300, Formula300, kPlain},
    {400, Formula400, kPlain},
    {401, Formula401, kPlain},
    {402, Formula402, kPlain},
    {403, Formula403, kPlain},
    {404, Formula404, kPlain},
    {999, Formula138, kPlain},
};

const FormulaRow* FindRow(int number) {
  const auto* end = std::end(kFormulas);
  const auto* row = std::lower_bound(std::begin(kFormulas), end, number,
                                     [](const FormulaRow& a, int n) { return a.number < n; });
  return (row != end && row->number == number) ? row : nullptr;
}

}  // namespace

namespace {
template <class Row>
void ScalarStep(const Fractal& f, int n, const double* zr, const double* zi, const double* cr,
                const double* ci, const int* is, double* nr, double* ni, double* v) {
  const auto step = Row::Step(f);
  const auto value = Row::Value(f);
  for (int k = 0; k < n; ++k) {
    const Complex c{cr[k], ci[k]};
    const Complex p = Row::StepPoint(f, c);
    Complex w;
    if constexpr (Row::kRandom) {
      // The draws of step is[k]: the sequence from its start, Draws(f) numbers a step.
      FormulaRandom rng(f.randomSeed);
      for (long long j = 0; j < static_cast<long long>(is[k]) * Row::Draws(f); ++j) rng.Next();
      auto draw = [&](int) { return rng.Next(); };
      w = step(Complex{zr[k], zi[k]}, p, is[k], draw);
      v[k] = value(w, is[k]);
    } else if constexpr (Row::kState) {
      Complex state = Row::State(f, c);
      w = step(Complex{zr[k], zi[k]}, p, is[k], state);
      v[k] = Row::kValueOfState ? state.re : value(w, is[k]);
    } else {
      w = step(Complex{zr[k], zi[k]}, p, is[k]);
      v[k] = value(w, is[k]);
    }
    nr[k] = w.re;
    ni[k] = w.im;
  }
}

template <class... Rows>
RowStepFn FindScalarStep(int number, RowList<Rows...>) {
  RowStepFn found = nullptr;
  ((number == Rows::kNumber ? (found = &ScalarStep<Rows>, true) : false) || ...);
  return found;
}
}  // namespace

RowStepFn ScalarRowStep(int number) { return FindScalarStep(number, LaneRows{}); }

// Not for the remainder: point by point its usual case, |x| below 5e, is a well predicted
// branch after which the orbit goes on without waiting for the image read, and the
// interleaved orbits measured slower.
bool Formula1OverlayBatchApplies(const Fractal& f) {
  return f.formula == FormulaByNumber(1) && WithOverlayMethod(f, [](auto method) {
           constexpr int kMethod = decltype(method)::value;
           return kMethod != overlay_detail::kNone && kMethod != overlay_detail::kRemainder;
         });
}

void Formula1OverlayBatch(const Fractal& f, const double* xs, const double* ys, int n, int* out) {
  WithOverlayMethod(f, [&](auto method) {
    constexpr int kMethod = decltype(method)::value;
    if constexpr (kMethod != overlay_detail::kNone) Formula1Lanes<kMethod>(f, xs, ys, n, out);
  });
}

FormulaFn FormulaByNumber(int number) {
  const FormulaRow* row = FindRow(number);
  return row != nullptr ? row->fn : Formula1;
}

bool IsFormulaNumber(int number) { return FindRow(number) != nullptr; }

const std::vector<int>& FormulaNumbers() {
  static const std::vector<int> numbers = [] {
    std::vector<int> all;
    for (const FormulaRow& row : kFormulas) all.push_back(row.number);
    return all;
  }();
  return numbers;
}

bool IsRandomFormula(int number) {
  const FormulaRow* row = FindRow(number);
  return row != nullptr && row->random;
}
