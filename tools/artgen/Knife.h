// The knife that cuts through the pile: a kitchen knife, blade pointing down.
#pragma once

#include "tools/artgen/Atlas.h"

namespace artgen {

constexpr double kKnifeWidthUnits = 64;    // canvas units
constexpr double kKnifeHeightUnits = 210;

// "knife": wooden handle on top with two rivets, a steel blade below with a bright edge on its
// left and a point at the bottom. The caller releases the image.
Sprite paintKnife(int pixelsPerUnit);

}  // namespace artgen
