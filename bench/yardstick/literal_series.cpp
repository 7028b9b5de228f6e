// The yardstick of the evaluation's speed: the series evaluated the plain way, each term from
// scratch in the order of the loops, every working value a float where the evaluation names one.
// Nothing here is shared with the program; compiled with -O2 -fno-tree-slp-vectorize, it stores the
// program's very bits (bench_pool checks that by the digest it prints).
//
//   literal_series DIVISIONS TERMS CASE [once]
//
// evaluates load case CASE (1 to 6) of the start-up plate, its load as load entry presets it
// (intensity 3; rectangle 1 by 1 at (3, 3); line 2 long at (2, 2); point at (2, 2)), and prints
// the seconds the evaluation took and an FNV-1a digest of the bits stored in the case's layer,
// grid after grid, i then j. Every term computes its coefficient again, unless `once` is given:
// then each pair's coefficient is computed once, before the grid, and read back for every point
// (the same values, and the same bits stored).

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr double kPi = 3.1415926;
constexpr double kPi2 = 9.86960406437476;
constexpr double kPi4 = 97.4090843875228;

float single(double value) {
  return static_cast<float>(value);
}

struct Plate {
  float a = 9, b = 5, h = 0.15f, young = 2000000, poisson = 0.2f, rigidity = 0;
  float divisions = 8, terms = 10;
};

struct Load {
  int loadCase = 2;
  float q = 3;
  float rectU = 3, rectV = 3, rectC = 1, rectD = 1;
  float lineU = 2, lineV = 2, lineC = 2;
  float pointU = 2, pointV = 2;
  float stepM = 1, stepN = 1;
};

// k mod 2 with k rounded to a whole number first, the remainder taking k's sign.
double oddness(float k) {
  const long whole = std::lrint(k);
  return static_cast<double>(whole % 2) * 2 - 1;
}

float coefficient(const Plate& p, const Load& l, float m, float n) {
  const double a = p.a, b = p.b, dm = m, dn = n;
  switch (l.loadCase) {
    case 1:
      return single(16 * static_cast<double>(l.q) / (dn * dm * kPi2));
    case 2:
      return single(16 * static_cast<double>(l.q) * std::sin(((dm * l.rectU) / a) * kPi) *
                    std::sin(((dn * l.rectV) / b) * kPi) *
                    std::sin(((dm * l.rectC) / (a * 2)) * kPi) *
                    std::sin(((dn * l.rectD) / (b * 2)) * kPi) / (dn * dm * kPi2));
    case 3:
      return single(8 * static_cast<double>(l.q) * std::sin(((dm * l.lineU) / a) * kPi) *
                    std::sin(((dn * l.lineV) / b) * kPi) *
                    std::sin(((dm * l.lineC) / (a * 2)) * kPi) / (dm * b * kPi));
    case 4:
      return single((4 / (a * b)) * l.q * std::sin(((dm * l.pointU) / a) * kPi) *
                    std::sin(((dn * l.pointV) / b) * kPi));
    case 5:
      return single(8 * static_cast<double>(l.q) * oddness(m) / (dn * dm * kPi2));
    case 6:
      return single(8 * static_cast<double>(l.q) * oddness(n) / (dn * dm * kPi2));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool coefficientsOnce = argc == 5 && std::strcmp(argv[4], "once") == 0;
  if (argc != 4 && !coefficientsOnce) {
    std::fprintf(stderr, "usage: literal_series DIVISIONS TERMS CASE [once]\n");
    return 2;
  }
  Plate p;
  Load l;
  p.divisions = single(std::atof(argv[1]));
  p.terms = single(std::atof(argv[2]));
  l.loadCase = std::atoi(argv[3]);
  if (l.loadCase < 1 || l.loadCase > 6 || !(p.divisions >= 1) || p.divisions > 2000) {
    std::fprintf(stderr, "literal_series: a case of 1 to 6 and 1 to 2000 divisions\n");
    return 2;
  }
  const float stepsM[] = {1, 2, 1, 1, 1, 1, 2};
  const float stepsN[] = {1, 2, 1, 1, 1, 2, 1};
  l.stepM = stepsM[l.loadCase];
  l.stepN = stepsN[l.loadCase];
  double rigidity = p.young / ((1.0 - static_cast<double>(p.poisson) * p.poisson) * 12.0);
  rigidity = rigidity * p.h;
  rigidity = rigidity * p.h;
  rigidity = rigidity * p.h;
  p.rigidity = single(rigidity);

  const int points = static_cast<int>(p.divisions) + 1;
  std::vector<float> stored(static_cast<std::size_t>(points) * points * 7);
  const double a = p.a, b = p.b, nu = p.poisson;

  const auto start = std::chrono::steady_clock::now();
  float q = 0;
  std::vector<float> coefficients;
  if (coefficientsOnce) {
    for (float m = 1; m <= p.terms; m = single(static_cast<double>(m) + l.stepM)) {
      for (float n = 1; n <= p.terms; n = single(static_cast<double>(n) + l.stepN)) {
        coefficients.push_back(coefficient(p, l, m, n));
      }
    }
  }
  for (float i = 0; i <= p.divisions; i = single(static_cast<double>(i) + 1)) {
    const float gridX = single(static_cast<double>(i) * a / p.divisions);
    for (float j = 0; j <= p.divisions; j = single(static_cast<double>(j) + 1)) {
      const float gridY = single(static_cast<double>(j) * b / p.divisions);
      float S[7] = {0, 0, 0, 0, 0, 0, 0};
      std::size_t pair = 0;
      for (float m = 1; m <= p.terms; m = single(static_cast<double>(m) + l.stepM)) {
        for (float n = 1; n <= p.terms; n = single(static_cast<double>(n) + l.stepN)) {
          q = coefficientsOnce ? coefficients[pair++] : coefficient(p, l, m, n);
          const double dm = m, dn = n;
          const double alpha = ((dm * gridX) / a) * kPi;
          const double beta = ((dn * gridY) / b) * kPi;
          const float SS = single(std::sin(alpha) * std::sin(beta));
          const float CC = single(std::cos(alpha) * std::cos(beta));
          const float SC = single(std::sin(alpha) * std::cos(beta));
          const float CS = single(std::cos(alpha) * std::sin(beta));
          const float X = single(dm / (a * a) * dm + dn / (b * b) * dn);
          const float Y = single(q / (static_cast<double>(X) * X));
          const double term[7] = {
              (dm / (a * a) * dm + nu / (b * b) * dn * dn) * Y * SS,
              (nu / (a * a) * dm * dm + dn / (b * b) * dn) * Y * SS,
              dm * dn * Y * CC,
              (dm / (X * a)) * q * CS,
              (dn / (X * b)) * q * SC,
              static_cast<double>(Y) * SS,
              static_cast<double>(q) * SS,
          };
          for (int k = 0; k < 7; ++k) S[k] = single(static_cast<double>(S[k]) + single(term[k]));
        }
      }
      const float value[7] = {
          single(-static_cast<double>(S[0]) / kPi2),
          single(-static_cast<double>(S[1]) / kPi2),
          single((1 - nu) * S[2] / (b * a * kPi2)),
          single(-static_cast<double>(S[3]) / kPi),
          single(-static_cast<double>(S[4]) / kPi),
          single(-static_cast<double>(S[5]) / (p.rigidity * kPi4)),
          S[6],
      };
      const auto ii = static_cast<std::size_t>(i), jj = static_cast<std::size_t>(j);
      for (std::size_t g = 0; g < 7; ++g) stored[(g * points + ii) * points + jj] = value[g];
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::uint64_t digest = 14695981039346656037ull;
  for (const float value : stored) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int byte = 0; byte < 4; ++byte) {
      digest = (digest ^ ((bits >> (8 * byte)) & 0xff)) * 1099511628211ull;
    }
  }
  std::printf("%.6f %016llx\n", seconds, static_cast<unsigned long long>(digest));
  return 0;
}
