/*
 * Checks the surface plot at two levels: the pixels and screen state that plotSurface leaves, and
 * the sequence of pen commands that plotSurfaceThrough hands to a callback. Stroke tests record
 * those commands without drawing them and check their order, coordinates and heights, while pixel
 * tests plot into one box over a known background and count colours inside and outside it. The
 * SurfacePlotForms tests tie the two levels together: they draw the commands with penTo and demand
 * the pixels, state and working point that plotSurface gives. The grids have to be rebuilt
 * whenever the divisions change, unless a mismatch is what the test is about.
 */
#include "plot/SurfacePlot.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/SharedRecords.h"
#include "platform/ScreenDevice.h"
#include "platform/Single.h"
#include "plot/IsometricPen.h"
#include "support/ReferencePen.h"
#include "support/SameScreenState.h"

namespace placas {
namespace {

using testing::penTo;
using testing::plotSurfaceThrough;
using testing::projectX;
using testing::projectY;

// The box of the top-left result frame.
constexpr PixelRect kBox{188, 63, 402, 182};

// One pen command as the callback receives it, in plate coordinates before any projection: "ma"
// moves the pen and "da" draws to the point.
struct Stroke {
  std::string command;
  float x, y, z;
};

// Layer 0 of `grid` set from f(i, j); the other layers get a value the plot must never show.
void fillTotal(ResultGrid& grid, const std::function<float(int, int)>& f) {
  for (int i = 0; i < grid.points; ++i) {
    for (int j = 0; j < grid.points; ++j) {
      grid.at(i, j, 0) = f(i, j);
      for (int k = 1; k < kCaseCount; ++k) grid.at(i, j, k) = 1000;
    }
  }
}

class SurfacePlotTest : public ::testing::Test {
 protected:
  void SetUp() override { createResultGrids(records); }

  void setDivisions(float divisions) {
    // The grids take their size from the plate's divisions, so these are set first: 2 divisions
    // give 3 points a side. Tests that need values fill the grids after this call.
    records.plate.divisions = divisions;
    createResultGrids(records);
  }

  // A wavy surface in every grid, well inside the window's margin.
  void fillWavy() {
    for (ResultGrid* grid : records.grids.inOrder()) {
      fillTotal(*grid, [](int i, int j) { return static_cast<float>(std::sin(i + 2.0 * j)); });
    }
  }

  // A fresh screen showing one plot in colour 11 inside kBox over a background of colour 4.
  std::vector<std::uint8_t> render(std::string_view name, float clear = 1) {
    // Opening the screen again makes each picture independent of the one before, so two results
    // can be compared pixel for pixel. The records and the projection do carry over between calls.
    prepareScreen();
    plotSurface(screen, records, projection, name, clear, kBox.left, kBox.top, kBox.right,
                kBox.bottom);
    return screen.pixels;
  }

  void prepareScreen() {
    screen.openScreen();
    screen.fillBox(Point{0, 0}, Point{639, 479}, 4);
    screen.setColor(11);
  }

  // The callback only records and never calls penTo, so none of the strokes reach the screen. The
  // walk still moves records.gridX and gridY, which the height test reads afterwards.
  std::vector<Stroke> strokes(std::string_view name) {
    std::vector<Stroke> seen;
    screen.openScreen();
    plotSurfaceThrough(screen, records, projection, name, 1, kBox,
                       [&](std::string_view command, float x, float y, float z) {
                         // The command arrives as a view, so it is copied into a string that
                         // outlives the callback.
                         seen.push_back({std::string(command), x, y, z});
                       });
    return seen;
  }

  // Counts of each colour inside and outside kBox.
  struct Census {
    // A pixel's colour is the index into these vectors, so every pixel has to be in 0 to 15.
    std::vector<int> inside = std::vector<int>(16, 0);
    std::vector<int> outside = std::vector<int>(16, 0);
  };
  Census census() const {
    Census c;
    for (int y = 0; y < ScreenDevice::kHeight; ++y) {
      for (int x = 0; x < ScreenDevice::kWidth; ++x) {
        (kBox.contains(x, y) ? c.inside : c.outside)[screen.pixel(x, y)]++;
      }
    }
    return c;
  }

  int countInRow(int y, int colour) const {
    int n = 0;
    for (int x = kBox.left; x <= kBox.right; ++x) n += screen.pixel(x, y) == colour;
    return n;
  }

  ScreenDevice screen;
  SharedRecords records;
  IsoProjection projection;
};

TEST_F(SurfacePlotTest, WindowOfTheDefaultPlateIsCentredOnItsProjectedCentre) {
  // Corners off the pixel grid: each rounds to the nearest pixel, halves to even.
  prepareScreen();
  // 187.5 goes up to 188 and 402.5 down to 402, the even neighbours; 62.5 goes down to 62, and
  // 181.6 is simply nearest to 182.
  plotSurface(screen, records, projection, "Mx", 1, 187.5f, 62.5f, 402.5f, 181.6f);
  EXPECT_EQ(projection.isoAngleX, 0.5235988f);
  EXPECT_EQ(projection.isoAngleY, 0.5235988f);
  EXPECT_EQ(screen.state.view.left, 188);
  EXPECT_EQ(screen.state.view.top, 62);
  EXPECT_EQ(screen.state.view.right, 402);
  EXPECT_EQ(screen.state.view.bottom, 182);

  ASSERT_TRUE(screen.state.windowSet);
  EXPECT_NEAR(screen.state.windowLeft, -6.75, 0.005);
  EXPECT_NEAR(screen.state.windowBottom, -2.56, 0.005);
  EXPECT_NEAR(screen.state.windowRight, 10.2, 0.05);
  EXPECT_NEAR(screen.state.windowTop, 9.56, 0.005);
  const double halfSpan = (screen.state.windowTop - screen.state.windowBottom) / 2;
  EXPECT_NEAR(halfSpan, 6.06, 0.005);
  // The width follows from the height: 2.8 * 6.06 is about 16.97, which is the distance from -6.75
  // to 10.2.
  EXPECT_NEAR(screen.state.windowRight - screen.state.windowLeft, 2.8 * halfSpan, 1e-5);

  // The centre of the 9 by 5 plate, at half of each side. Its projection is the middle of the
  // window: (-2.56 + 9.56) / 2 = 3.5 vertically and about 1.73 horizontally.
  const float centreX = projectX(projection, records.plate, 4.5f, 2.5f);
  const float centreY = projectY(projection, records.plate, 4.5f, 2.5f);
  EXPECT_NEAR(centreX, 1.73, 0.005);
  EXPECT_NEAR(centreY, 3.5, 0.005);
  EXPECT_NEAR((screen.state.windowLeft + screen.state.windowRight) / 2, centreX, 4e-6);
  EXPECT_NEAR((screen.state.windowBottom + screen.state.windowTop) / 2, centreY, 4e-6);
}

TEST_F(SurfacePlotTest, ClearFillsTheWholeBoxAndNothingElse) {
  fillWavy();
  Census c;
  // The argument works as a flag: a negative or fractional value clears just as 1 does, and only 0
  // leaves the old contents.
  for (float clear : {1.0f, -1.0f, 0.25f}) {
    SCOPED_TRACE("clear " + std::to_string(clear));
    render("Mx", clear);
    c = census();
    // Both edges belong to the box, so it is 402 - 188 + 1 = 215 pixels wide and 182 - 63 + 1 =
    // 120 high. All other pixels must still have the background colour.
    EXPECT_EQ(c.outside[4], ScreenDevice::kWidth * ScreenDevice::kHeight - 215 * 120);
    EXPECT_EQ(c.inside[7] + c.inside[11], 215 * 120) << "only background and surface in the box";
    // Without a lower bound on the surface colour, a plot that cleared the box and drew nothing
    // would pass.
    EXPECT_GT(c.inside[11], 500);
  }

  render("Mx", 0);
  c = census();
  EXPECT_EQ(c.inside[7], 0) << "without clear the box keeps its contents";
  EXPECT_EQ(c.inside[4] + c.inside[11], 215 * 120);
  EXPECT_GT(c.inside[11], 500);
}

struct StrokeCountCase {
  float divisions;
  std::size_t linePoints;  // grid points the loops visit along each side
};

TEST_F(SurfacePlotTest, PenStrokesFollowTheGrid) {
  // The counters run from 0 while they do not exceed the divisions, so a fraction adds no point of
  // its own: 8.5 visits 0 to 8, which is 9 points, and -0.5 visits none.
  const StrokeCountCase cases[] = {{-1, 0}, {-0.5f, 0}, {0, 1},    {3, 4},
                                   {8, 9},  {8.5f, 9},  {9.5f, 10}};
  for (const StrokeCountCase& c : cases) {
    SCOPED_TRACE("divisions " + std::to_string(c.divisions));
    setDivisions(c.divisions);
    const std::vector<Stroke> seen = strokes("Mx");
    // The outline, then two families of lines, each a move, one stroke per point and a drop.
    const std::size_t p = c.linePoints;
    // A line takes p + 2 strokes and there are p lines in each direction. With 3 divisions p is 4,
    // which gives 5 + 2 * 4 * 6 = 53.
    ASSERT_EQ(seen.size(), 5 + 2 * p * (p + 2));
    const char* outline[] = {"ma", "da", "da", "da", "da"};
    for (int s = 0; s < 5; ++s) EXPECT_EQ(seen[s].command, outline[s]);
    std::size_t moves = 0;
    for (const Stroke& s : seen) moves += s.command == "ma";
    // One move starts the outline and one starts each line. The drop at a line's end is drawn, so
    // it does not count here.
    EXPECT_EQ(moves, 1 + 2 * p);
  }
  setDivisions(8);
  EXPECT_EQ(strokes("w").size(), 203u);
}

TEST_F(SurfacePlotTest, OutlineRunsRoundThePlateBase) {
  const std::vector<Stroke> seen = strokes("Mx");
  const float a = records.plate.sideA, b = records.plate.sideB;
  const float corners[5][2] = {{0, 0}, {a, 0}, {a, b}, {0, b}, {0, 0}};
  for (int s = 0; s < 5; ++s) {
    EXPECT_EQ(seen[s].x, corners[s][0]);
    EXPECT_EQ(seen[s].y, corners[s][1]);
    EXPECT_EQ(seen[s].z, 0);
  }
}

struct HeightCase {
  std::string name;
  ResultGrid ResultGrids::*grid;  // nullptr: the surface stays flat
  // Kept in double so that the product is formed in double and rounded to single once, by
  // toSingle. The entry for "qf" widens 0.6f, because the double 0.6 is a slightly different
  // number and could change the last bit.
  double factor;
};

TEST_F(SurfacePlotTest, HeightsComeFromTheNamedTotalLayer) {
  setDivisions(3);
  // Each grid gets values of its own, so a wrong grid or a wrong layer shows.
  float base = 1.1f;
  for (ResultGrid* grid : records.grids.inOrder()) {
    // The two indices have different slopes, so a transposed read shows too: point (1, 0) holds
    // base + 0.37 but point (0, 1) holds base - 0.21.
    fillTotal(*grid, [base](int i, int j) { return base + 0.37f * i - 0.21f * j; });
    base += 1;
  }
  const HeightCase cases[] = {
      {"Mx", &ResultGrids::Mx, 1},
      {"My", &ResultGrids::My, 1},
      {"Mxy", &ResultGrids::Mxy, 1},
      {"Qx", &ResultGrids::Qx, 1},
      {"Qy", &ResultGrids::Qy, 1},
      {"qf", &ResultGrids::qf, static_cast<double>(0.6f)},
      {"w", &ResultGrids::w, 130},
      {"MX", nullptr, 0},
      {"W", nullptr, 0},
      {"mxy", nullptr, 0},
      {"", nullptr, 0},
      {"Mx ", nullptr, 0},
  };
  // 9 / 3 and 5 / 3, each stored in single.
  const float xs[] = {0, 3, 6, 9};
  const float ys[] = {0, 1.6666666f, 3.3333333f, 5};
  // A line is a move, n + 1 points and a drop, hence n + 3 strokes, here 6.
  constexpr int n = 3, perLine = n + 3;
  for (const HeightCase& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\"");
    const std::vector<Stroke> seen = strokes(c.name);
    ASSERT_EQ(seen.size(), 5u + 2 * (n + 1) * perLine);
    for (int i = 0; i <= n; ++i) {
      for (int j = 0; j <= n; ++j) {
        const float expected =
            c.grid == nullptr ? 0 : toSingle((records.grids.*c.grid).at(i, j, 0) * c.factor);
        // Every grid point is visited twice, once in each family of lines, and both visits must
        // agree. For i = 1, j = 2 the strokes are 5 + 6 + 1 + 2 = 14 and 5 + 24 + 12 + 1 + 1 = 43.
        const Stroke& alongY = seen[5 + i * perLine + 1 + j];  // line of constant x
        const Stroke& alongX = seen[5 + (n + 1) * perLine + j * perLine + 1 + i];
        for (const Stroke* s : {&alongY, &alongX}) {
          EXPECT_EQ(s->command, "da");
          EXPECT_EQ(s->x, xs[i]);
          EXPECT_EQ(s->y, ys[j]);
          EXPECT_EQ(s->z, expected) << "point (" << i << ", " << j << ")";
        }
      }
    }
    // Each line starts and ends on the base, at its first and last point.
    for (int line = 0; line <= n; ++line) {
      const Stroke& startY = seen[5 + line * perLine];
      const Stroke& dropY = seen[5 + line * perLine + perLine - 1];
      EXPECT_EQ(startY.command, "ma");
      EXPECT_EQ(startY.x, xs[line]);
      EXPECT_EQ(startY.y, 0);
      EXPECT_EQ(dropY.command, "da");
      EXPECT_EQ(dropY.x, xs[line]);
      EXPECT_EQ(dropY.y, 5);
      EXPECT_EQ(dropY.z, 0);
      const Stroke& startX = seen[5 + (n + 1) * perLine + line * perLine];
      const Stroke& dropX = seen[5 + (n + 1) * perLine + line * perLine + perLine - 1];
      EXPECT_EQ(startX.command, "ma");
      EXPECT_EQ(startX.x, 0);
      EXPECT_EQ(startX.y, ys[line]);
      EXPECT_EQ(dropX.x, 9);
      EXPECT_EQ(dropX.y, ys[line]);
      EXPECT_EQ(dropX.z, 0);
    }
    // The working point is left on the last grid point drawn.
    EXPECT_EQ(records.gridX, 9);
    EXPECT_EQ(records.gridY, 5);
  }
}

TEST_F(SurfacePlotTest, UnknownNamesDrawTheFlatGrid) {
  // Has to come before fillWavy: with all values at zero a known name draws the flat grid, which
  // then serves as the reference for the unknown names.
  const std::vector<std::uint8_t> flat = render("Mx");  // all grids still 0
  fillWavy();
  for (const char* name : {"MX", "W", "mx", "Q"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(render(name), flat);
  }
  EXPECT_NE(render("Mx"), flat) << "a known key shows the values";
}

TEST_F(SurfacePlotTest, NoGridLinesOutlineOnly) {
  fillWavy();
  // The outline alone: the first five strokes of a full plot.
  prepareScreen();
  // Counts all strokes of the plot but passes only the first five to penTo, so the later ones
  // leave no trace on the screen.
  int stroke = 0;
  plotSurfaceThrough(screen, records, projection, "Mx", 1, kBox,
                     [&](std::string_view command, float x, float y, float z) {
                       if (stroke++ < 5) penTo(screen, projection, records.plate, command, x, y, z);
                     });
  const std::vector<std::uint8_t> outline = screen.pixels;
  EXPECT_GT(census().inside[11], 300);

  // Below 0 the loops are empty; at 0 every grid coordinate is 0 / 0 and nothing of it shows.
  for (float divisions : {-1.0f, -0.4f, 0.0f}) {
    SCOPED_TRACE("divisions " + std::to_string(divisions));
    setDivisions(divisions);
    fillWavy();
    EXPECT_EQ(render("Mx"), outline);
    EXPECT_EQ(render("w"), outline);
  }
  const std::vector<Stroke> seen = strokes("Mx");
  // With 0 divisions the counter 0 is still visited, so there is one line in each direction with
  // one point: 5 + 2 * 1 * 3 = 11.
  ASSERT_EQ(seen.size(), 11u);
  // Stroke 5 is the move that starts the line of constant x, and its x is already not a number.
  // Stroke 6 is that line's first point, where y is not a number either.
  EXPECT_TRUE(std::isnan(seen[5].x));
  EXPECT_TRUE(std::isnan(seen[6].y));
}

TEST_F(SurfacePlotTest, GridsOfAnotherSizeAreNotReadBeyondTheirEnd) {
  // Grids made for 2 divisions, plotted with 4: the points beyond the grid lie on the base.
  setDivisions(2);
  fillTotal(records.grids.Mx, [](int, int) { return 0.5f; });
  // Set directly and not through setDivisions, which would rebuild the grids to match and remove
  // the mismatch under test.
  records.plate.divisions = 4;
  const std::vector<Stroke> seen = strokes("Mx");
  ASSERT_EQ(seen.size(), 5u + 2 * 5 * 7);
  for (int i = 0; i <= 4; ++i) {
    for (int j = 0; j <= 4; ++j) {
      // The grid holds indices 0 to 2 only. Point (2, 2) therefore keeps 0.5, while (0, 3) or (3,
      // 0) must give 0 and not a value from elsewhere in the storage.
      EXPECT_EQ(seen[5 + i * 7 + 1 + j].z, (i <= 2 && j <= 2) ? 0.5f : 0.0f);
    }
  }
}

struct ClipCase {
  float height;
  int edgeRow;  // the viewport row the lines leave through
};

TEST_F(SurfacePlotTest, TallSurfacesAreClippedAtTheViewport) {
  // The heights lie beyond the window's limits of 9.56 and -2.56. Screen rows count downwards, so
  // the positive surface leaves through the top row, 63, and the negative one through the bottom
  // row, 182.
  for (const ClipCase& c : {ClipCase{10, kBox.top}, ClipCase{-10, kBox.bottom}}) {
    SCOPED_TRACE("height " + std::to_string(c.height));
    fillTotal(records.grids.Mx, [&](int, int) { return c.height; });
    render("Mx");
    const Census seen = census();
    EXPECT_EQ(seen.outside[4], ScreenDevice::kWidth * ScreenDevice::kHeight - 215 * 120);
    EXPECT_GT(countInRow(c.edgeRow, 11), 5) << "lines reach the edge of the box";
    // No scaling: the window is the plate's whatever the values.
    EXPECT_NEAR(screen.state.windowTop, 9.56, 0.005);
    EXPECT_NEAR(screen.state.windowBottom, -2.56, 0.005);
  }
}

TEST_F(SurfacePlotTest, DegeneratePlatesDrawOnlyInsideTheBox) {
  fillWavy();
  struct {
    float sideA, sideB;
    bool drawsSomething;
  } plates[] = {{0, 5, true}, {9, 0, true}, {0, 0, false}, {-9, 5, true}};
  for (const auto& p : plates) {
    SCOPED_TRACE("sides " + std::to_string(p.sideA) + " x " + std::to_string(p.sideB));
    // Only the sides change, so the grids filled above stay in use. One zero side still leaves
    // something to draw, while with both at zero no pixel of the surface colour may appear.
    records.plate.sideA = p.sideA;
    records.plate.sideB = p.sideB;
    render("Mx");
    const Census seen = census();
    EXPECT_EQ(seen.outside[4], ScreenDevice::kWidth * ScreenDevice::kHeight - 215 * 120);
    EXPECT_EQ(seen.inside[11] > 0, p.drawsSomething);
  }
}

}  // namespace
}  // namespace placas

namespace placas {
namespace {

// The plot as penTo draws it, stroke by stroke: the general form of what plotSurface draws.
void plotWithPenTo(ScreenDevice& screen, SharedRecords& records, IsoProjection& projection,
                   std::string_view name, float clear, const PixelRect& box) {
  plotSurfaceThrough(screen, records, projection, name, clear, box,
                     [&](std::string_view command, float x, float y, float z) {
                       penTo(screen, projection, records.plate, command, x, y, z);
                     });
}

// Values of every kind a Total can hold: small and large, beyond the single range once scaled,
// infinite and not numbers.
float randomValue(std::mt19937& random) {
  const float inf = std::numeric_limits<float>::infinity();
  // Four of the sixteen outcomes are extreme, so about three quarters of the values stay within 6
  // of zero and the plots still contain ordinary lines.
  switch (std::uniform_int_distribution<int>(0, 15)(random)) {
    case 0:
      return std::numeric_limits<float>::quiet_NaN();
    case 1:
      return std::uniform_int_distribution<int>(0, 1)(random) ? inf : -inf;
    case 2:
      return std::numeric_limits<float>::max();
    case 3:
      return std::uniform_real_distribution<float>(-1e7f, 1e7f)(random);
    default:
      return std::uniform_real_distribution<float>(-6, 6)(random);
  }
}

// Half of the plots use kBox. The others take random corners that may lie off the screen or have
// the right edge left of the left one, and both ways of drawing must agree there as well.
TEST(SurfacePlotForms, DrawTheSamePixelsAndStateAsPenToOnRandomPlates) {
  // The fixed seed repeats the same plots on each run with one standard library. The distributions
  // are left to the implementation, so another library may produce different plots.
  std::mt19937 random(17);
  // Both ends are included, so the upper limits used below are the last indices of the arrays: 9
  // for ten divisions, 6 for seven sides and 7 for eight names.
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const float divisionChoices[] = {0,    -1, 1,  2,   3,
                                   8.5f, 12, 40, 100, std::numeric_limits<float>::quiet_NaN()};
  const float sideChoices[] = {9, 5, 0, -4, 0.001f, 250, 1e30f};
  const char* names[] = {"Mx", "My", "Mxy", "Qx", "Qy", "w", "qf", "nada"};
  ScreenDevice quick, general;
  for (int plot = 0; plot < 300; ++plot) {
    SharedRecords records;
    records.plate.divisions = divisionChoices[pick(0, 9)];
    records.plate.sideA = sideChoices[pick(0, 6)];
    records.plate.sideB = pick(0, 1) ? 5 : sideChoices[pick(0, 6)];
    createResultGrids(records);
    // Sometimes grids made for another size than the plot's.
    if (pick(0, 5) == 0) records.plate.divisions = static_cast<float>(pick(0, 14));
    const bool wild = pick(0, 2) == 0;
    for (ResultGrid* grid : records.grids.inOrder()) {
      fillTotal(*grid, [&](int i, int j) {
        return wild ? randomValue(random) : static_cast<float>(std::sin(i * 0.3 + j * 0.7) * 3);
      });
    }
    // Boxes of the screen's frames, small ones and ones on the screen's edges.
    const PixelRect box =
        pick(0, 1) ? kBox : PixelRect{pick(-10, 630), pick(-10, 470), pick(0, 660), pick(0, 500)};
    const char* name = names[pick(0, 7)];
    const float clear = static_cast<float>(pick(0, 1));
    IsoProjection quickProjection, generalProjection;
    // Copied once the grids are filled and before either plot runs, because a plot writes the
    // working point into its records and each side needs its own to compare.
    SharedRecords generalRecords = records;
    for (ScreenDevice* screen : {&quick, &general}) {
      screen->openScreen();
      screen->fillBox(Point{0, 0}, Point{639, 479}, 4);
      screen->setColor(static_cast<float>(pick(1, 15)));
    }
    // The loop above picked a colour for each screen separately. Copying the state gives both the
    // same current colour and the same starting point.
    general.state = quick.state;
    plotSurface(quick, records, quickProjection, name, clear, static_cast<float>(box.left),
                static_cast<float>(box.top), static_cast<float>(box.right),
                static_cast<float>(box.bottom));
    plotWithPenTo(general, generalRecords, generalProjection, name, clear, box);
    const std::string what = "plot " + std::to_string(plot) + ": " + name + ", divisions " +
                             std::to_string(records.plate.divisions);
    ASSERT_EQ(quick.pixels, general.pixels) << what;
    ASSERT_TRUE(sameScreenState(quick.state, general.state)) << what;
    // Compared as bits because the working point can be not a number, for instance with 0
    // divisions, and such a value never equals itself.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(records.gridX),
              std::bit_cast<std::uint32_t>(generalRecords.gridX))
        << what;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(records.gridY),
              std::bit_cast<std::uint32_t>(generalRecords.gridY))
        << what;
    ASSERT_EQ(quickProjection.isoAngleX, generalProjection.isoAngleX);
  }
}

TEST(SurfacePlotForms, GridsTooFineForTheTableAreDrawnAsPenToDrawsThem) {
  // More counters per side than the plot keeps a table for: each point is drawn as it comes.
  SharedRecords records;
  // Gives 1031 points a side, so the general form runs through 5 + 2 * 1031 * 1033 = 2130051
  // strokes.
  records.plate.divisions = 1030;
  createResultGrids(records);
  fillTotal(records.grids.Qx,
            [](int i, int j) { return static_cast<float>(std::cos(i * 0.01 - j * 0.02)); });
  ScreenDevice quick, general;
  for (ScreenDevice* screen : {&quick, &general}) {
    screen->openScreen();
    screen->setColor(11);
  }
  // Taken before plotSurface moves the working point, so the final positions compared at the end
  // come from two separate runs.
  SharedRecords generalRecords = records;
  IsoProjection projection;
  plotSurface(quick, records, projection, "Qx", 1, static_cast<float>(kBox.left),
              static_cast<float>(kBox.top), static_cast<float>(kBox.right),
              static_cast<float>(kBox.bottom));
  plotWithPenTo(general, generalRecords, projection, "Qx", 1, kBox);
  EXPECT_EQ(quick.pixels, general.pixels);
  EXPECT_TRUE(sameScreenState(quick.state, general.state));
  // The divisions and sides are ordinary numbers here, so the working point can be compared by
  // value.
  EXPECT_EQ(records.gridX, generalRecords.gridX);
  EXPECT_EQ(records.gridY, generalRecords.gridY);
}

}  // namespace
}  // namespace placas
