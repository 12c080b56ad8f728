#pragma once

#include <array>

#include "observer/context.h"

namespace ordavex {

// Reference layout of the main window's picture panels: left, top, width, height in pixels, in
// the order of the frames (Image1 .. Image10, then Image_courbes).
struct PanelGeometry {
  const char* name;
  int left;
  int top;
  int width;
  int height;
};

inline constexpr std::array<PanelGeometry, kFrameCount> kPanelLayout{{
    {"Image1", 24, 16, 321, 321},
    {"Image2", 712, 8, 233, 233},
    {"Image3", 952, 8, 233, 233},
    {"Image4", 24, 352, 321, 321},
    {"Image5", 360, 248, 481, 49},
    {"Image6", 360, 304, 481, 49},
    {"Image7", 360, 360, 481, 49},
    {"Image8", 360, 416, 481, 49},
    {"Image9", 360, 472, 481, 57},
    {"Image10", 472, 8, 289, 289},
    {"Image_courbes", 352, 536, 801, 193},
}};

}  // namespace ordavex
