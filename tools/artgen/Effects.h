// The effects atlas: white particle sprites, tinted per burst by the particle systems.
#pragma once

#include "tools/artgen/Atlas.h"

#include <vector>

namespace artgen {

// "drop" (a juice droplet, round and glossy), "spark" (a four-pointed twinkle with a glow) and
// "pulp" (a soft splat). The caller releases the images.
std::vector<Sprite> paintEffects();

}  // namespace artgen
