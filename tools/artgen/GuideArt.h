// The demonstration and sharing atlas: the first game's hint pictures, the rating stars and the
// share, mail and rate glyphs.
#pragma once

#include "tools/artgen/Atlas.h"

#include <vector>

namespace artgen {

// "hint_steer" (a finger dragging sideways, or the arrow keys), "hint_drop" (the finger let go
// and a fruit falling, or the space bar), "star_on" and "star_off", and the white button glyphs
// "icon_share", "icon_mail" and "icon_star". Sized in canvas units at
// pixelsPerUnit pixels each. The caller releases the images.
std::vector<Sprite> paintGuide(int pixelsPerUnit);

}  // namespace artgen
