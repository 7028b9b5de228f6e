#pragma once
// The six outlined boxes of the main screen in which the result plots are drawn, two columns of
// three. Frame k = 3 * column + row.

#include <array>
#include <string_view>

namespace placas {

struct ResultFrame {
  int left, top;  // top-left corner; the bottom-right one is kFrameWidth right, kFrameHeight down
  std::string_view frameLabel;
};

inline constexpr int kFrameWidth = 220;
inline constexpr int kFrameHeight = 125;

inline constexpr std::array<ResultFrame, 6> resultFrames = {{
    {185, 60, "Mx"},
    {185, 195, "Qx"},
    {185, 330, "Txy"},
    {415, 60, "My"},
    {415, 195, "Qy"},
    {415, 330, "w/q"},
}};

}  // namespace placas
