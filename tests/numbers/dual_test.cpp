// Dual numbers: each operation's value is the double operation's, and its parts are the
// derivatives by each variable.
#include <gtest/gtest.h>

#include <functional>

#include "numbers/dual.h"

namespace {
using D = Dual<2>;
}

TEST(Dual, PartsAreTheDerivativesByEachVariable) {
  struct Case {
    const char* what;
    std::function<D(const D&, const D&)> f;
    double value, byX, byY;  // at x = 3, y = -2
  };
  const Case cases[] = {
      {"x + y", [](const D& x, const D& y) { return x + y; }, 1, 1, 1},
      {"x - y", [](const D& x, const D& y) { return x - y; }, 5, 1, -1},
      {"-x", [](const D& x, const D&) { return -x; }, -3, -1, 0},
      {"x·y", [](const D& x, const D& y) { return x * y; }, -6, -2, 3},
      {"x²·y", [](const D& x, const D& y) { return x * x * y; }, -18, -12, 9},
      {"(x + 0.5)·(x − y)", [](const D& x, const D& y) { return (x + D::Constant(0.5)) * (x - y); },
       17.5, 8.5, -3.5},
      {"constant", [](const D&, const D&) { return D::Constant(7); }, 7, 0, 0},
      // With plain constants on either side, and quotients (exact in binary at this point).
      {"2 − x·0.5 + y", [](const D& x, const D& y) { return 2.0 - x * 0.5 + y; }, -1.5, -0.5, 1},
      {"(0.5 + x − 1)·4", [](const D& x, const D&) { return (0.5 + x - 1.0) * 4.0; }, 10, 4, 0},
      {"x / y", [](const D& x, const D& y) { return x / y; }, -1.5, -0.5, -0.75},
      {"y / 4", [](const D&, const D& y) { return y / 4.0; }, -0.5, 0, 0.25},
      {"6 / y", [](const D&, const D& y) { return 6.0 / y; }, -3, 0, -1.5},
  };
  const D x = D::Variable(3, 0), y = D::Variable(-2, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const D r = c.f(x, y);
    EXPECT_EQ(r.v, c.value);
    EXPECT_EQ(r.d[0], c.byX);
    EXPECT_EQ(r.d[1], c.byY);
  }
  EXPECT_TRUE(D::Constant(1) < D::Variable(2, 0));
  EXPECT_FALSE(D::Variable(2, 1) < D::Constant(2));
  // Orders against a plain number look at the value alone.
  EXPECT_TRUE(x > 2.5 && x >= 3.0 && x <= 3.0 && x < 3.5 && x == 3.0);
  EXPECT_FALSE(y > -2.0 || y < -2.0 || x > y + 5.0);
}
