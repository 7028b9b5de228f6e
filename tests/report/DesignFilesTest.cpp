// The design's files: numbers in the shortest form that reads back, and a file's rows from a
// design, the too thin left empty.

#include "report/DesignFiles.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace placas {
namespace {

TEST(DesignFiles, NumbersInTheShortestFormThatReadsBack) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {20, "20"},
      {0.2952, "0.2952"},
      {6.1628e-4, "0.00061628"},
      {123456.789, "123456.789"},
      {1e20, "1e+20"},
      {1e-7, "1e-07"},
      {-0.0, "0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-2.5, "-2.5"},
      {1e15, "1e+15"},
      {350000, "350000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortestDouble(c.value), c.text) << c.value;
    EXPECT_EQ(std::strtod(shortestDouble(c.value).c_str(), nullptr), c.value + 0.0) << c.value;
  }
  EXPECT_EQ(shortestDouble(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(shortestDouble(-std::numeric_limits<double>::infinity()), "-Inf");
}

// Every build writes the same bytes: the search by printf, which the browser's library leaves as
// the only way, gives the text the library's shortest conversion leads to, over values of every
// size and of every digit count.
TEST(DesignFiles, TheSearchForTheShortestAgreesWithTheLibrarys) {
  unsigned seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFF;
  };
  for (int i = 0; i < 20000; ++i) {
    const double mantissa = 1 + next() / double(0x100000) + next() / 1e12;
    const int exponent = static_cast<int>(next() % 60) - 30;
    const double value = (i % 2 ? -1 : 1) * mantissa * std::pow(10.0, exponent);
    const double rounded = std::round(value * 1000) / 1000;  // few digits too
    for (const double v : {value, rounded}) {
      if (v == 0) continue;
      ASSERT_EQ(shortestGeneralBySearch(v), shortestGeneral(v)) << v;
    }
  }
}

TEST(DesignFiles, RowsOfASmallDesign) {
  SlabDesign design;
  DesignPlace place;
  place.at = {1.5, 0.25};
  place.moment = {30, 12.5, 0, 0};
  place.steel[0].area = 6.16e-4;
  place.steel[1] = SteelArea{};  // too thin: no area
  place.steel[2].area = 0;
  place.steel[3].area = 0;
  design.places.push_back(place);
  EXPECT_EQ(reinforcementCsv(design),
            "x,y,m_x_inf,m_y_inf,m_x_sup,m_y_sup,As_x_inf,As_y_inf,As_x_sup,As_y_sup\r\n"
            "1.5,0.25,30,12.5,0,0,6.16,,0,0\r\n");
  design.depthCheck = {0.125, 0.2952, true};
  design.deflection = {12, 20, true};
  design.slenderness = {49.0196, 18.5, false};
  design.thinPlate = {static_cast<float>(0.15f), 0.5, true};
  PunchingResult punching;
  punching.check.stress = 0.298;
  punching.check.resistance = 0.557;
  design.punching.push_back(punching);
  EXPECT_EQ(checksCsv(design),
            "comprobacion,valor,limite,unidad,cumple\r\n"
            "canto,0.125,0.2952,,si\r\n"
            "flecha,12,20,mm,si\r\n"
            "esbeltez,49.0196,18.5,,no\r\n"
            "punzonamiento 1,0.298,0.557,MPa,si\r\n"
            "esbeltez_placa,0.15,0.5,m,si\r\n");
}

}  // namespace
}  // namespace placas
