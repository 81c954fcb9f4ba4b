// The interface atlas: panels, buttons, icons, the two logos, backgrounds and the switch pair.
#pragma once

#include "tools/artgen/Atlas.h"

#include <vector>

namespace artgen {

// Every interface sprite, sized in canvas units of the 750 x 1334 design at pixelsPerUnit pixels
// each. Panels, plates and wide buttons carry nine-slice borders. The caller releases the images.
std::vector<Sprite> paintInterface(int pixelsPerUnit);

}  // namespace artgen
